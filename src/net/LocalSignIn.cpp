/*
 * Answers the game's Facebook and Google sign-in calls from one local identity service. An
 * interactive sign-in opens the sheet and stores the refresh token it returns, one for each kind,
 * in a small text file. Later sign-ins exchange that token in Refresh for a current profile and a
 * new token, without the sheet. Answers known at once still go through Later, so callers get them
 * a frame after the call. Ending a session drops the local data whatever the service replies.
 */
#include "net/LocalSignIn.h"

#include <nlohmann/json.hpp>
#include <sstream>
#include <utility>

#include "core/GameSettings.h"
#include "net/ServerReply.h"
#include "net/ServerRequest.h"
#include "platform/http/HttpForm.h"
#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"
#include "platform/store/Files.h"

namespace QuizController {

using Platform::Files;
using Platform::Log;
using SignInResult = GoogleSignInManager::SignInResult;

namespace {

constexpr const char* Facebook = "facebook";
constexpr const char* Google = "google";

Files::Path TokenPath() {
    return Files::DataDir() / LocalSignIn::TokenFile;
}

// The file holds one "kind token" pair per line, split at whitespace, so neither part may contain
// any. A missing file gives an empty map, and a last kind without its token is dropped.
std::map<std::string, std::string> ReadTokens() {
    std::map<std::string, std::string> tokens;
    const auto text = Files::ReadAll(TokenPath());
    if (!text) return tokens;
    std::istringstream lines(*text);
    std::string kind, token;
    while (lines >> kind >> token) tokens[kind] = token;
    return tokens;
}

void WriteTokens(const std::map<std::string, std::string>& tokens) {
    // With no sign-in left, the file is removed instead of being left empty.
    if (tokens.empty()) {
        Files::Delete(TokenPath());
        return;
    }
    std::string text;
    for (const auto& [kind, token] : tokens) text += kind + " " + token + "\n";
    // Mode 0600 lets only the player's own account read the tokens. A failed write is just logged:
    // the current sign-in goes on, but this change is not remembered.
    if (!Files::WriteAtomic(TokenPath(), text, 0600))
        Log::Error("Sign-in: could not keep the sign-in");
}

// Runs on the next frame, as an SDK's answer arrives later than the call that asked for it.
void Later(const void* owner, std::function<void()> action) {
    // The owner is passed along so that OnDestroy can cancel what is still waiting.
    Platform::Invoke(owner, "SdkResult", 0, std::move(action));
}

}  // namespace

void LocalSignIn::OnDestroy() {
    // Delayed answers and running refreshes hold a pointer to this object, so both kinds are ended
    // before it goes.
    Platform::CancelInvoke(this);
    Platform::StopRoutines(this);
}

std::optional<std::string> LocalSignIn::StoredToken(const std::string& kind) {
    const auto tokens = ReadTokens();
    const auto it = tokens.find(kind);
    if (it == tokens.end()) return std::nullopt;
    return it->second;
}

void LocalSignIn::Store(const std::string& kind, const std::string& refreshToken) {
    // Reads the whole file again and changes one entry, so that the other provider's token
    // survives the rewrite.
    auto tokens = ReadTokens();
    tokens[kind] = refreshToken;
    WriteTokens(tokens);
}

void LocalSignIn::Forget(const std::string& kind) {
    auto tokens = ReadTokens();
    // The file is left untouched when there was nothing to forget.
    if (tokens.erase(kind) > 0) WriteTokens(tokens);
}

void LocalSignIn::EndSession(const std::string& kind) {
    profiles_.erase(kind);
    // The token is read before Forget removes it, since the service needs it to know which sign-in
    // to end.
    if (const auto token = StoredToken(kind)) {
        Platform::HttpForm form;
        form.AddField("refresh_token", *token);
        // The provider forgets it too; no one waits for the answer.
        Platform::HttpClient::Request request = ServerRequest::FormPost(
            QuizCore::GameSettings::Current().identityUrl + "sign_out", form);
        (void)request;
    }
    Forget(kind);
}

// --- Facebook ---

void LocalSignIn::Init(std::function<void()> onInitComplete, std::function<void(bool)> onHide) {
    (void)onHide;
    Later(this, [this, done = std::move(onInitComplete)] {
        // Set before the callback, so code that runs in it already finds the SDK initialized.
        initialized_ = true;
        if (done) done();
    });
}

void LocalSignIn::LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                           std::function<void(const LoginResult&)> result) {
    (void)permissions;  // the local provider always gives the profile and the e-mail address
    if (!sheet) {
        // The first field tells of a cancel, the second carries an error text; a completed sign-in
        // has false and an empty text.
        Later(this, [result] { result({false, "no sign-in sheet"}); });
        return;
    }
    sheet->Open(Facebook, [this, result](const SignInSheet::Outcome& outcome) {
        if (outcome.kind == SignInSheet::Outcome::Kind::Cancelled) {
            result({true, ""});
            return;
        }
        // Kept in memory so that the profile query that follows can be answered without a request
        // to the service.
        profiles_[Facebook] = {outcome.socialId, outcome.name, outcome.email, outcome.idToken};
        Store(Facebook, outcome.refreshToken);
        result({false, ""});
    });
}

bool LocalSignIn::IsLoggedIn() const {
    // A stored token is enough. Whether the service still accepts it shows only at the next
    // refresh, so true here does not promise that a profile can be had.
    return profiles_.count(Facebook) > 0 || StoredToken(Facebook).has_value();
}

void LocalSignIn::GraphRequest(const std::string& query, const std::string& method,
                               const std::map<std::string, std::string>& form,
                               std::function<void(const GraphResult&)> result) {
    (void)method;
    (void)form;
    // The profile query is the one query answered; any other gets an error.
    if (query != FBcontroller::ProfileQuery) {
        Later(this, [result] { result({"unsupported query", {}, ""}); });
        return;
    }
    const auto answer = [result](const Profile& p) {
        result({"", {{"id", p.socialId}, {"name", p.name}, {"email", p.email}}, p.idToken});
    };
    // Fresh from the sheet: its token is minutes from expiry at worst. Otherwise the remembered
    // sign-in gives a fresh one.
    if (const auto it = profiles_.find(Facebook); it != profiles_.end()) {
        // Copied before the erase, which invalidates the iterator. The profile is used once: a
        // first query after the sheet gets it from memory, while a second finds none and goes
        // through Refresh, so an ageing id token is not handed out again.
        const Profile profile = it->second;
        profiles_.erase(it);
        Later(this, [answer, profile] { answer(profile); });
        return;
    }
    const auto token = StoredToken(Facebook);
    if (!token) {
        Later(this, [result] { result({"not logged in", {}, ""}); });
        return;
    }
    Platform::StartRoutine(
        this,
        Refresh(Facebook, *token,
                [answer, result](const Profile* profile, const std::string& error) {
                    if (profile) {
                        answer(*profile);
                    } else {
                        // The error text comes from Refresh and covers both an unreachable service
                        // and a sign-in that has ended.
                        result({error, {}, ""});
                    }
                }),
        "Refresh");
}

void LocalSignIn::LogOut() {
    EndSession(Facebook);
}

// --- Google ---

void LocalSignIn::SetConfiguration(const GoogleSignInManager::Configuration& configuration) {
    (void)configuration;  // one local client: the web client id names nothing here
}

void LocalSignIn::SignIn(std::function<void(const SignInResult&)> done) {
    if (!sheet) {
        Later(this, [done] {
            SignInResult r;
            r.failureText = "no sign-in sheet";
            done(r);
        });
        return;
    }
    sheet->Open(Google, [done](const SignInSheet::Outcome& outcome) {
        SignInResult r;
        if (outcome.kind == SignInSheet::Outcome::Kind::Cancelled) {
            r.status = SignInResult::Status::Cancelled;
        } else {
            // Only the refresh token is kept. The result hands over the whole profile at once, so
            // nothing goes into profiles_ as it does for Facebook.
            Store(Google, outcome.refreshToken);
            r.status = SignInResult::Status::SignedIn;
            r.userId = outcome.socialId;
            r.displayName = outcome.name;
            r.email = outcome.email;
            r.idToken = outcome.idToken;
        }
        done(r);
    });
}

// Never opens the sheet: without a usable stored token it fails, and the caller decides whether to
// ask the player.
void LocalSignIn::SignInSilently(std::function<void(const SignInResult&)> done) {
    const auto token = StoredToken(Google);
    if (!token) {
        Later(this, [done] {
            // The status stays at its default, Failed. With the fields below, GoogleSignInManager
            // shows "Got Error: SIGN_IN_REQUIRED no remembered sign-in".
            SignInResult r;
            r.statusCode = "SIGN_IN_REQUIRED";
            r.hasInnerFailure = true;
            r.innerMessage = "no remembered sign-in";
            done(r);
        });
        return;
    }
    Platform::StartRoutine(this,
                           Refresh(Google, *token,
                                   [done](const Profile* profile, const std::string& error) {
                                       SignInResult r;
                                       // The profile is valid only during this call, so its fields
                                       // are copied into the result.
                                       if (profile) {
                                           r.status = SignInResult::Status::SignedIn;
                                           r.userId = profile->socialId;
                                           r.displayName = profile->name;
                                           r.email = profile->email;
                                           r.idToken = profile->idToken;
                                       } else {
                                           r.statusCode = "SIGN_IN_REQUIRED";
                                           r.hasInnerFailure = true;
                                           r.innerMessage = error;
                                       }
                                       done(r);
                                   }),
                           "Refresh");
}

void LocalSignIn::SignOut() {
    EndSession(Google);
}

void LocalSignIn::Disconnect() {
    // Same as SignOut: this provider has no separate link to the game that could be cut.
    EndSession(Google);
}

// The strings and the callback are taken by value because the coroutine outlives the call that
// starts it; references to the caller's temporaries would dangle after the first wait.
Platform::Routine LocalSignIn::Refresh(
    std::string kind, std::string token,
    std::function<void(const Profile*, const std::string&)> done) {
    Platform::HttpForm form;
    form.AddField("kind", kind).AddField("refresh_token", token);
    // The path is simply appended, so identityUrl has to end with a slash.
    auto request =
        ServerRequest::FormPost(QuizCore::GameSettings::Current().identityUrl + "refresh", form);
    co_await Platform::WaitFor(*request);
    const auto reply = ServerReply::TryParse(request->ResponseBody());
    // Any reply that cannot be parsed counts as a failed connection, not as a refusal, and the
    // stored token is left alone.
    if (!reply) {
        // Unreachable: the sign-in stays remembered for the next try.
        done(nullptr, request->Error().empty() ? "unreadable reply" : request->Error());
        co_return;
    }
    const ServerReply::Json* data = ServerReply::AcceptedData(*reply);
    if (!data) {
        // Ended or revoked: forgotten, so the next tap asks again.
        Forget(kind);
        done(nullptr, reply->value("Message", std::string("the sign-in has ended")));
        co_return;
    }
    // A field that is missing or not a string becomes an empty string instead of throwing. data
    // points into reply, which lives until the coroutine ends.
    const auto text = [data](const char* key) {
        const auto it = data->find(key);
        return it != data->end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    // The token from the reply replaces the one just used, and is stored before the callback so
    // that a new request made there already finds it.
    Store(kind, text("refresh_token"));
    const Profile profile{text("social_id"), text("name"), text("email"), text("id_token")};
    done(&profile, "");
}

}  // namespace QuizController
