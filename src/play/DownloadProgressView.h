#pragma once
// The overlay shown while a pack's archive downloads and unpacks: the progress in whole percent
// and a bar filled to the same fraction (or, while the length is unknown, the bytes so far). Shown
// and hidden through its two segues; like every view it takes input once it has fully appeared and
// gives it up as it starts to disappear.
#include <cstdint>
#include <string>

#include "platform/loop/StaticState.h"
#include "ui/UIView.h"

namespace Platform {
class Image;
class Text;
}  // namespace Platform

namespace UIToolkit::UI {
class UISegue;
}

namespace QuizView {

class DownloadProgressView : public UIToolkit::UI::UIView {
  public:
    // The overlay of the scene, set when its object is created; null before and after.
    static DownloadProgressView* instance;

    // Scene values.
    UIToolkit::UI::UISegue* segueDownloadPresent = nullptr;
    UIToolkit::UI::UISegue* segueDownloadDismiss = nullptr;
    Platform::Text* downloadingProgress = nullptr;
    Platform::Image* downloadProgressBar = nullptr;

    void ShowPopUp();
    void DismissPopUp();
    // The label shows PercentText(progress), the bar is filled to `progress` (0 to 1).
    void ShowProgressDownloading(float progress);
    // For an archive sent without its length: the label shows how much has arrived and the bar
    // runs round once every BytesPerTurn, so it moves while bytes come and stands when they stop.
    void ShowBytesDownloading(std::uint64_t bytes);
    static constexpr std::uint64_t BytesPerTurn = 256 * 1024;
    // The whole percent, truncated, and "%": 0.456 gives "45%", 0.999 "99%", 1 "100%".
    static std::string PercentText(float progress);
    // Whole kilobytes below a megabyte ("0 KB", "84 KB"), megabytes with one decimal from there
    // ("1.0 MB", "1.2 MB" for 1258292 bytes); truncated.
    static std::string BytesText(std::uint64_t bytes);

    void ViewCreated() override;
    void OnDestroy() override;

  private:
    static void Reset();
    static const Platform::StaticState::Reset registered;
};

}  // namespace QuizView
