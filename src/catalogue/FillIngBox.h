#pragma once
// One letter box of the pack detail screen's other name: a letter on a box, or an empty gap.
#include <string>

#include "platform/scene/Component.h"

namespace Platform {
class CloneMap;
class Image;
class Text;
}  // namespace Platform

namespace QuizView {

class FillIngBox : public Platform::Component {
  public:
    Platform::Text* fillTxt = nullptr;
    Platform::Image* fillBox = nullptr;

    // A blank of the name: no letter, no box.
    void FillSpace();
    void FillChar(const std::string& str);
    void RemapReferences(const Platform::CloneMap& map) override;
};

}  // namespace QuizView
