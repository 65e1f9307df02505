/*
 * Builds the four small static HTML pages and serves each at its own path. Pages wraps every title
 * and body in the shared shell that Page writes, and AddRoutes turns the resulting list into one
 * GET route per entry. The text is built once, when the routes are added, and a request just sends
 * the finished string. A new entry in Pages therefore gets its route without any other change.
 */
#include "game/InfoPages.h"

#include "http/HttpServer.h"

namespace {

// Joins the fixed head, styles and body around the two strings. The title goes in twice, as the
// browser title and as the heading. Neither string is escaped, so both must already be valid HTML.
std::string Page(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<title>" +
           title +
           " - Marlowen</title><style>body{font-family:sans-serif;max-width:40em;margin:2em auto;"
           "padding:0 "
           "1em;color:#3b2e6e;line-height:1.5}h1{color:#3b2e6e}</style></head><body><h1>" +
           title + "</h1>" + body + "</body></html>\n";
}

}  // namespace

std::vector<std::pair<std::string, std::string>> InfoPages::Pages() {
    return {
        {"/privacy.html",
         Page("Privacy policy",
              "<p>Marlowen keeps what it needs to run your game: a device identifier, your "
              "progress, coins and score, and, when you sign in, your name and e-mail address.</p>"
              "<p>Passwords are stored only as salted argon2id hashes. Nothing is sold or shared "
              "with advertisers; the game's ads are our own.</p><p>Signing out on the settings "
              "screen removes the game's files from your device. To have your account deleted, "
              "write to the support address given in the game.</p>")},
        {"/terms.html",
         Page("Terms of use",
              "<p>Marlowen is a picture-guessing word game offered as it is. Coins have no money "
              "value and cannot be exchanged.</p><p>Play fairly: one account per person, no "
              "automated play. Pictures are Twemoji graphics by Twitter, Inc. and other "
              "contributors, licensed under CC-BY 4.0.</p>")},
        {"/quiz.html",
         Page("Quiz of the day",
              "<p>Every day brings a new picture to guess. Open the game and tap Quiz of the day "
              "on the pack list to play it and win coins.</p>")},
        {"/store.html",
         Page("Marlowen",
              "<p>Marlowen: guess the word behind each picture, pack after pack.</p><p>Enjoying "
              "the game? A rating helps other players find it.</p>")},
    };
}

void InfoPages::AddRoutes(HttpServer& http) {
    for (auto& [path, html] : Pages()) {
        // The handler keeps its own copy of the HTML, because the list that Pages returned is gone
        // once this loop ends. It does no database or file work, so it has nothing to wait for on
        // the I/O thread.
        http.Route("GET", path, HttpServer::Runs::OnIoThread,
                   [text = html](const HttpRequest&, HttpResponse& response) {
                       response.Set(200, text, "text/html; charset=utf-8");
                   });
    }
}
