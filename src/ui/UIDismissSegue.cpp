/*
 * Defines Start and Update as empty, so running the component changes nothing.
 */
#include "ui/UIDismissSegue.h"

namespace UIToolkit::UI {

void UIDismissSegue::Start() {}

void UIDismissSegue::Update() {}

}  // namespace UIToolkit::UI
