#include "engage/LinkOpener.h"

#include "core/Translations.h"
#include "platform/Device.h"
#include "platform/Log.h"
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
