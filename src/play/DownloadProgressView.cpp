/*
 * Shows a download's progress as a text and a filled bar, and opens and closes its popup through
 * two segues. Callers report either a fraction or, say when no total is known, a byte count. Every
 * linked object is checked for null before use, so a view lacking some still works.
 */
#include "play/DownloadProgressView.h"

#include <algorithm>
#include <cmath>

#include "platform/loop/StaticState.h"
#include "platform/scene/Image.h"
#include "platform/scene/Text.h"
#include "ui/UISegue.h"

namespace QuizView {

DownloadProgressView* DownloadProgressView::instance = nullptr;

const Platform::StaticState::Reset DownloadProgressView::registered{&DownloadProgressView::Reset};

void DownloadProgressView::Reset() {
    instance = nullptr;
}

void DownloadProgressView::ViewCreated() {
    Platform::StaticState::Claim(instance, this);
}

void DownloadProgressView::OnDestroy() {
    Platform::StaticState::Release(instance, this);
}

void DownloadProgressView::ShowPopUp() {
    if (segueDownloadPresent) segueDownloadPresent->Perform();
}

void DownloadProgressView::DismissPopUp() {
    if (segueDownloadDismiss) segueDownloadDismiss->Perform();
}

void DownloadProgressView::ShowProgressDownloading(float progress) {
    if (downloadingProgress) downloadingProgress->text = PercentText(progress);
    if (downloadProgressBar) downloadProgressBar->fillAmount = std::clamp(progress, 0.0f, 1.0f);
}

void DownloadProgressView::ShowBytesDownloading(std::uint64_t bytes) {
    if (downloadingProgress) downloadingProgress->text = BytesText(bytes);
    if (downloadProgressBar) {
        // The bar refills from empty every BytesPerTurn bytes, showing movement without a total.
        downloadProgressBar->fillAmount =
            static_cast<float>(bytes % BytesPerTurn) / static_cast<float>(BytesPerTurn);
    }
}

std::string DownloadProgressView::BytesText(std::uint64_t bytes) {
    if (bytes < 1024 * 1024) return std::to_string(bytes / 1024) + " KB";
    // Integer tenths, cut off rather than rounded: 1,572,864 bytes give 15, shown as 1.5 MB.
    const std::uint64_t tenths = bytes * 10 / (1024 * 1024);
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MB";
}

// Truncates so that 100% is not shown early: 0.999 reads 99%. Values outside 0 to 1 are clamped to
// 0% or 100%.
std::string DownloadProgressView::PercentText(float progress) {
    // A hair added before truncating, so that a float such as 0.57f (56.99999...) still reads 57.
    const double percent = std::floor(static_cast<double>(progress) * 100.0 + 1e-4);
    return std::to_string(static_cast<int>(std::clamp(percent, 0.0, 100.0))) + "%";
}

}  // namespace QuizView
