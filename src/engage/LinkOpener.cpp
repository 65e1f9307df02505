/*
 * Returns at once when a handler starts. Otherwise the address is copied before the dialog claims
 * it is on the clipboard, and log and copy happen even without a dialog.
 */
#include "engage/LinkOpener.h"

#include "core/Translations.h"
#include "platform/loop/Log.h"
#include "platform/sdk/Device.h"
#include "ui/ModalView.h"

namespace QuizView {

bool LinkOpener::Open(const std::string& address) {
    if (Platform::Device::OpenURL(address)) return true;
    Platform::Log::Error("no handler opened " + address);
    Platform::Device::CopyToClipboard(address);
    if (ModalView* modal = ModalView::instance) {
        modal->DisplayModalView(QuizCore::Tr(NoHandlerMessage) + address, "Okay", "", nullptr);
    }
    return false;
}

}  // namespace QuizView
