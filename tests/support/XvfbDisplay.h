#pragma once
// An X server of a test's own: Xvfb on a display number it picks itself (-displayfd, so no number
// is guessed), stopped with the object. A server that does not come up (a number raced for by
// another test's server, say) is started again; what each attempt printed is kept for the failure
// message. It does not reset when its last client leaves, so a display closed and opened again
// is there the second time too.
//
// The server dies with the test process (PR_SET_PDEATHSIG): a test ended by its time-out leaves
// no X server behind.
#include <sys/types.h>

#include <filesystem>
#include <string>

namespace Testing {

class XvfbDisplay {
  public:
    struct Options {
        // Of screen 0, as Xvfb takes it: WIDTHxHEIGHTxDEPTH.
        std::string geometry = "1280x1024x24";
        // Where Xvfb maps its screen as an XWD file (Xvfb_screen0); empty: nowhere.
        std::filesystem::path framebufferDir;
        int attempts = 3;
        // How long one attempt may take to report its display number.
        double startSeconds = 30;
    };

    // The Xvfb program, or "" when none is installed.
    static std::filesystem::path Executable();

    // Throws std::runtime_error, with what every attempt printed, when no server came up.
    explicit XvfbDisplay(const Options& options);
    ~XvfbDisplay();
    XvfbDisplay(XvfbDisplay&& other) noexcept;
    XvfbDisplay& operator=(XvfbDisplay&& other) noexcept;
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    // ":N", for DISPLAY.
    const std::string& name() const { return name_; }
    int number() const { return number_; }
    pid_t pid() const { return pid_; }
    bool running() const { return pid_ > 0; }
    // The XWD file of screen 0; empty without a frame-buffer directory.
    std::filesystem::path framebuffer() const;
    // What the running server has printed so far.
    std::string Output() const;

    // SIGTERM, then SIGKILL if the server has not gone within a few seconds; waits for it.
    void Stop();

  private:
    // One start: true with name_, number_ and pid_ set; false with the server gone and what it
    // printed in `why`.
    bool Start(const Options& options, std::string& why);

    pid_t pid_ = -1;
    int number_ = -1;
    std::string name_;
    // Xvfb's stdout and stderr: a memory file, so nothing is written where tests share a directory.
    int output_ = -1;
    std::filesystem::path framebufferDir_;
};

}  // namespace Testing
