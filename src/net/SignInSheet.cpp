/*
 * Takes the player from an opened sheet to one outcome for the caller. A set done_ is what makes
 * the sheet open. SubmitClickEvent checks the fields, posts them and starts Send, which either
 * writes a message and leaves the sheet open for another try or ends in Close. Close resets the
 * fields, hides the sheet and answers the caller, for a cancel as for a sign-in. While sending_ is
 * set, a second submit and a change of mode are ignored, but Cancel still works.
 */
#include "net/SignInSheet.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "core/GameSettings.h"
#include "core/Translations.h"
#include "net/ServerReply.h"
#include "net/ServerRequest.h"
#include "platform/http/HttpForm.h"
#include "platform/input/TextField.h"
#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"
#include "platform/scene/Button.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Text.h"

namespace QuizController {

using Platform::Log;

void SignInSheet::Start() {
    // An Open made before Start has already set done_, and its sheet must stay visible.
    if (sheet && !done_) sheet->SetActive(false);
    if (nameField) nameField->onTab.Add([this] { emailField->Focus(); });
    if (emailField) {
        emailField->onTab.Add([this] { passwordField->Focus(); });
        emailField->onSubmit.Add([this] { passwordField->Focus(); });
    }
    if (passwordField) {
        passwordField->onTab.Add([this] {
            // Tab goes round in a ring. The name field belongs to it only while an account is
            // being created, because its row is hidden otherwise.
            if (creating_ && nameField) {
                nameField->Focus();
            } else {
                emailField->Focus();
            }
        });
        passwordField->onSubmit.Add([this] { SubmitClickEvent(); });
    }
    if (nameField) nameField->onSubmit.Add([this] { emailField->Focus(); });
}

void SignInSheet::OnDestroy() {
    Platform::StopRoutines(this);
}

bool SignInSheet::IsOpen() const {
    return static_cast<bool>(done_);
}

void SignInSheet::Open(const std::string& kind, Done done) {
    // Has to come before the new values are stored: Close empties done_ and would use up the new
    // callback instead of the old one.
    if (done_) Close(Outcome{});
    kind_ = kind;
    done_ = std::move(done);
    creating_ = false;
    sending_ = false;
    if (passwordField) passwordField->SetText("");
    QuizCore::Translations::Show(kindLabel, kind == "google" ? "with Google" : "with Facebook");
    Say("");
    ShowMode();
    if (sheet) sheet->SetActive(true);
    if (emailField) {
        emailField->Focus();
        // The last address is offered, and what is typed replaces it.
        emailField->SelectAll();
    }
}

void SignInSheet::ShowMode() {
    QuizCore::Translations::Show(title, creating_ ? CreateTitle : SignInTitle);
    QuizCore::Translations::Show(submitLabel, creating_ ? CreateTitle : SignInTitle);
    QuizCore::Translations::Show(switchLabel, creating_ ? "I have an account" : CreateTitle);
    if (nameRow) nameRow->SetActive(creating_);
}

// "wrong password" becomes "Wrong password.", while "Try again!" stays as it is. Only a to z are
// raised, so a text that starts with any other character keeps it, and an empty text stays empty.
std::string SignInSheet::Sentence(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    if (!text.empty() && text.back() != '.' && text.back() != '!' && text.back() != '?')
        text += '.';
    return text;
}

void SignInSheet::Say(const std::string& text) {
    // The sheet's own sentences are translated; the server's reasons come as it words them.
    QuizCore::Translations::Show(message, text);
}

void SignInSheet::SwitchClickEvent() {
    // During a request a switch would show one mode while the coming reply belongs to the other.
    if (!done_ || sending_) return;
    creating_ = !creating_;
    Say("");
    ShowMode();
    if (creating_ && nameField) nameField->Focus();
}

void SignInSheet::CancelClickEvent() {
    if (!done_) return;
    // Allowed during a request too: Close stops the waiting routine, so a late reply can no longer
    // sign the player in.
    Close(Outcome{});
}

void SignInSheet::SubmitClickEvent() {
    if (!done_ || sending_) return;
    const std::string email = emailField ? emailField->text() : std::string();
    const std::string password = passwordField ? passwordField->text() : std::string();
    const std::string name = nameField ? nameField->text() : std::string();
    if (creating_ && name.empty()) {
        Say(MissingName);
        return;
    }
    if (email.empty() || password.empty()) {
        Say(MissingFields);
        return;
    }
    Platform::HttpForm form;
    form.AddField("kind", kind_);
    // The name field may still hold text from an earlier try at creating an account, so it is sent
    // only in that mode.
    if (creating_) form.AddField("name", name);
    form.AddField("email", email).AddField("password", password);
    // The last part is joined on without a separator, so the setting has to end in its own slash.
    const std::string url =
        QuizCore::GameSettings::Current().identityUrl + (creating_ ? "sign_up" : "sign_in");
    sending_ = true;
    if (submitButton) submitButton->interactable = false;
    Say(creating_ ? "Creating your account..." : "Signing in...");
    Platform::StartRoutine(this, Send(ServerRequest::FormPost(url, form)), "Send");
}

Platform::Routine SignInSheet::Send(Platform::HttpClient::Request request) {
    co_await Platform::WaitFor(*request);
    // Released before the reply is looked at, so that each early return below leaves a sheet that
    // can be submitted again.
    sending_ = false;
    if (submitButton) submitButton->interactable = true;
    // The provider answers a refusal with an error status and its reason in the body.
    const auto reply = ServerReply::TryParse(request->ResponseBody());
    // For that reason the body decides and not the status: a 401 with a ResultCode goes on to the
    // refusal below, and only a body without one is reported as unreachable.
    if (!reply) {
        Log::Error("Sign-in: " +
                   (request->Error().empty() ? std::string("unreadable reply") : request->Error()));
        Say(Unreachable);
        co_return;
    }
    const ServerReply::Json* data = ServerReply::AcceptedData(*reply);
    if (!data) {
        Say(Sentence(reply->value("Message", QuizCore::Tr("The sign-in was refused."))));
        co_return;
    }
    // A missing field and one that is not a string both read as empty, so the test below covers
    // the two cases at once.
    const auto text = [data](const char* key) {
        const auto it = data->find(key);
        return it != data->end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    Outcome outcome;
    outcome.kind = Outcome::Kind::SignedIn;
    outcome.socialId = text("social_id");
    outcome.name = text("name");
    outcome.email = text("email");
    outcome.idToken = text("id_token");
    outcome.refreshToken = text("refresh_token");
    // Only these two are required; a reply without a name, an address or a refresh token still
    // signs the player in.
    if (outcome.socialId.empty() || outcome.idToken.empty()) {
        Say("The sign-in reply was incomplete. Try again.");
        co_return;
    }
    Close(outcome);
}

void SignInSheet::Close(const Outcome& outcome) {
    Platform::StopRoutines(this);
    sending_ = false;
    if (submitButton) submitButton->interactable = true;
    // Nothing typed outlives the sheet.
    if (passwordField) {
        passwordField->SetText("");
        passwordField->Blur();
    }
    if (emailField) emailField->Blur();
    if (nameField) nameField->Blur();
    if (sheet) sheet->SetActive(false);
    // done_ is emptied before the call, so each opening is answered once, and the callback finds
    // the sheet closed and may open it again.
    if (auto done = std::exchange(done_, nullptr)) done(outcome);
}

}  // namespace QuizController
