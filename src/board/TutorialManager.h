#pragma once
// Holds the content of the first-run tutorial, which the scene fills in: the header shown while it
// runs and its questions (entries 0, 1 and 2 are played).
#include <string>
#include <vector>

#include "board/TutorialManage.h"
#include "platform/render/Picture.h"
#include "platform/scene/Behaviour.h"

namespace QuizView {

class TutorialManager : public Platform::Behaviour {
  public:
    TutorialManager() = default;
    TutorialManager(const TutorialManager&) = delete;
    ~TutorialManager() override;

    // The holder of the scene, set when its object is created; null before and after.
    static TutorialManager* instance;

    std::string packTitle = "Marlowen";
    Platform::Picture packImage;
    std::vector<TutorialManage> tutorialQuestionList;

    void Awake() override;
    void OnDestroy() override;
};

}  // namespace QuizView
