// user.json (and the registration reply, which has its form) read by the start-up's user reader.
// A bad file may only be refused; a user that was taken over must come back the same from the
// user.json the game saves of it, or a later start would lose the user's coins, score or packs.
#include <string>

#include "Check.h"
#include "ControllerScene.h"
#include "core/JsonWriter.h"
#include "core/SaveFile.h"
#include "core/UserData.h"
#include "net/UserController.h"
#include "platform/loop/StaticState.h"
#include "platform/store/Files.h"

namespace {

using Scene = Fuzz::ControllerScene<QuizController::UserController>;

// What user.json keeps of the user, as text.
std::string Kept() {
    using QuizCore::UserData;
    return UserData::id + '\n' + UserData::identity_id + '\n' + std::to_string(UserData::coins) +
           '\n' + std::to_string(UserData::score) + '\n' +
           QuizCore::JsonWriter::Text(QuizCore::JsonWriter::List(UserData::your_packages));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Scene::Get();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Platform::StaticState::ResetAll();
    const std::string text(Fuzz::Text(data, size));
    if (!Scene::Get().ResponseRegisterAccount(0, text, false)) return 0;
    const std::string first = Kept();
    SaveFile::SaveUserData();
    const auto saved = Platform::Files::ReadAll(SaveFile::InDataDir(SaveFile::UserFile));
    Fuzz::Check(saved.has_value(), "the user is saved");
    Platform::StaticState::ResetAll();
    const bool again = Scene::Get().ResponseRegisterAccount(0, *saved, false);
    if (!again) std::fprintf(stderr, "%s\n", saved->c_str());
    Fuzz::Check(again, "a saved user.json is taken as a user");
    Fuzz::Check(Kept() == first, "a saved user.json gives the user it was saved of");
    return 0;
}
