#pragma once
// What a segue does with the view it starts from and the view it leads to. Stored with the scene.
namespace UIToolkit::UI {

enum class TransitionType : int {
    swap = 0,          // the source goes, the target comes
    presentOnTop = 1,  // the target comes over the source, which stays
    dismiss = 2,       // the source goes, nothing comes
};

}  // namespace UIToolkit::UI
