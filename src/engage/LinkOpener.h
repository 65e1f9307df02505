#pragma once
// Opens the game's links (pages, the store, mail to us) in the desktop's handler. Where none can
// start, the player is told in the dialog and finds the address on the clipboard, as a share
// leaves its text there, so the link is never lost in silence.
#include <string>

namespace QuizView {

class LinkOpener {
  public:
    LinkOpener() = delete;

    static constexpr const char* NoHandlerMessage =
        "This link could not be opened.\nIts address is on your clipboard:\n";

    // True when a handler was started.
    static bool Open(const std::string& address);
};

}  // namespace QuizView
