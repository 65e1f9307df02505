/*
 * Switches a letter box between a letter and a gap through its text and image only; the object
 * stays active, and whoever owns the row decides whether it is shown.
 */
#include "catalogue/FillIngBox.h"

#include "platform/scene/CloneMap.h"
#include "platform/scene/Image.h"
#include "platform/scene/Text.h"

namespace QuizView {

void FillIngBox::FillSpace() {
    if (fillTxt) fillTxt->text.clear();
    if (fillBox) fillBox->enabled = false;
}

void FillIngBox::FillChar(const std::string& str) {
    if (fillTxt) fillTxt->text = str;
    if (fillBox) fillBox->enabled = true;
}

void FillIngBox::RemapReferences(const Platform::CloneMap& map) {
    // A cloned box would otherwise go on writing to the text and image of its source.
    fillTxt = map(fillTxt);
    fillBox = map(fillBox);
}

}  // namespace QuizView
