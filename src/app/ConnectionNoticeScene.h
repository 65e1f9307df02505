#pragma once
// The connection notice: a card over a veil, shown when the device must register while offline,
// with one button that tries again once the connection is back.
namespace Platform {
class Scene;
}

class InternetPopUp;

namespace App {

class ConnectionNoticeScene {
  public:
    // Above the screens and the dialog whatever their depths (a camera layer of its own), below
    // the busy indicator.
    static constexpr int Layer = 1;
    static constexpr float Depth = 90;

    // Starts hidden (the notice hides itself when it wakes).
    static InternetPopUp& Build(Platform::Scene& scene);
};

}  // namespace App
