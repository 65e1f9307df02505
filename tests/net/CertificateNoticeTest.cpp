// The once-per-run notice of a refused server certificate: which failures open it, when in the
// frame, that it never overwrites another message, and the whole way from a real TLS refusal.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/CertificateNotice.h"
#include "platform/http/HttpClient.h"
#include "platform/http/HttpCurlTransport.h"
#include "platform/scene/Text.h"
#include "platform/testing/HttpScriptedTransport.h"
#include "support/TlsServer.h"
#include "ui/ModalView.h"
#include "ui/UISegue.h"
#include "ui/UiSceneTest.h"

using namespace Platform;
using namespace UIToolkit::UI;
using QuizView::ModalView;
using Reply = HttpScriptedTransport::Reply;

namespace {

const std::string Url = "https://server.test/brennick_admin/api_v1_0/Packages/packages";
// Serves both as the error of the scripted reply and as the text expected in the log.
const std::string Refused = "SSL certificate problem: self-signed certificate";

// Builds a modal dialog with its two fades and a CertificateNotice beside it, with requests
// answered from a script. Cases make a request, step the loop and compare the dialog through
// Shown().
class CertificateNoticeTest : public Testing::UiSceneTest {
  protected:
    void SetUp() override {
        UiSceneTest::SetUp();
        HttpClient::SetTransport(net);
        // Lasts until SetUp returns, so the dialog and the notice are completely set up before a
        // case steps the loop.
        Scene::BuildScope build(scene());
        GameObject& object = MakeSkeleton(nullptr, "Modal", 50);
        modal = &object.AddComponent<ModalView>();
        GameObject& area = *modal->safeArea();
        modal->txtDescription = &area.AddChild("Description").AddComponent<Text>();
        cancelButton = &MakeButton(*modal, "CancelButton");
        modal->txtAction =
            &MakeButton(*modal, "ActionButton").AddChild("Label").AddComponent<Text>();
        modal->txtCancel = &cancelButton->AddChild("Label").AddComponent<Text>();
        UISegue& present = object.AddChild("SeguePerform").AddComponent<UISegue>();
        present.transitionType = TransitionType::presentOnTop;
        present.targetView = modal;
        present.animatedTransition = true;
        present.animatedTransitionType = AnimatedTransitionType::fade;
        UISegue& dismiss = object.AddChild("SegueDismiss").AddComponent<UISegue>();
        dismiss.transitionType = TransitionType::dismiss;
        dismiss.animatedTransition = true;
        dismiss.animatedTransitionType = AnimatedTransitionType::fade;
        modal->segueModalViewPerform = &present;
        modal->segueModalViewDismiss = &dismiss;
        modal->SetVisible(false);
        scene().CreateObject("CertificateNotice").AddComponent<CertificateNotice>();
    }

    // Puts the whole dialog into one string: a question with two buttons reads "Sure? [Yes] [No]",
    // and the second bracket is left out when the cancel button is inactive. An invisible dialog
    // gives "(hidden)" whatever text it still holds.
    std::string Shown() const {
        if (!modal->IsVisible()) return "(hidden)";
        return modal->txtDescription->text + " [" + modal->txtAction->text + "]" +
               (cancelButton->activeSelf() ? " [" + modal->txtCancel->text + "]" : "");
    }
    // Adds the frame count and the clock's step, so "(hidden)@2.3" means hidden at frame 2, step
    // 3. This lets a case check the order inside a frame.
    std::string Stamp(const std::string& what) {
        return what + "@" + std::to_string(loop().FrameCount()) + "." +
               std::to_string(loop().Clock().step);
    }
    // The second of loop time lets the dismissing fade end before visibility is checked.
    void Close() {
        modal->ActionClickEvent();
        loop().RunFor(1.0);
        ASSERT_FALSE(modal->IsVisible());
    }

    std::shared_ptr<HttpScriptedTransport> net = std::make_shared<HttpScriptedTransport>();
    ModalView* modal = nullptr;
    GameObject* cancelButton = nullptr;
};

// What Shown() returns for the notice. The single bracket also states that no cancel button is
// offered.
const std::string Notice = "The server's certificate could not be verified. [Okay]";

TEST_F(CertificateNoticeTest, TheFirstRefusalOpensTheDialogAfterItsOwnHandlingAndLaterOnesDoNot) {
    net->On(Url, Reply::Fail(Refused, HttpFailure::Certificate).AfterFrames(2));
    std::vector<std::string> trace;
    HttpClient::Get(Url)->OnComplete([&](HttpRequest&) { trace.push_back(Stamp(Shown())); });
    // Opened (its text set) in the frame after the failure; visible once its fade has begun.
    for (int frame = 1; frame <= 3; ++frame) {
        // The completion callback runs inside Step, so its entry lands in the trace before the
        // line of the same frame. The text is read directly because it is set before the dialog
        // becomes visible, when Shown() would still say "(hidden)".
        loop().Step();
        trace.push_back("'" + modal->txtDescription->text + "' after frame " +
                        std::to_string(frame));
    }
    // The request fails in frame 2, yet the text is still empty when that frame ends: the
    // request's own handler has had its turn before the notice touches the dialog.
    EXPECT_EQ(trace, (std::vector<std::string>{
                         "'' after frame 1", "(hidden)@2.3", "'' after frame 2",
                         "'The server's certificate could not be verified.' after frame 3"}));
    loop().RunFor(0.5);
    EXPECT_EQ(Shown(), Notice);
    EXPECT_TRUE(CertificateNotice::shown);
    EXPECT_TRUE(log_->Contains("Certificate refused: " + Refused));
    Close();

    // The scripted refusal still answers this address. Requiring each request to be done makes
    // "(hidden)" mean that the refusal was ignored, not that it has yet to arrive.
    for (int i = 0; i < 3; ++i) {
        auto again = HttpClient::Get(Url);
        loop().RunFor(1.0);
        ASSERT_TRUE(again->IsDone());
        EXPECT_EQ(Shown(), "(hidden)") << "once per run";
    }
}

TEST_F(CertificateNoticeTest, NoOtherFailureOpensIt) {
    // Covers a failure without a stated kind, a network failure, an error status, a refused
    // redirect, a body one byte over the page limit, and a plain success.
    const std::vector<Reply> replies = {
        Reply::Fail("Could not resolve host: server.test"),
        Reply::Fail("Failed to connect to server.test port 443", HttpFailure::Network),
        Reply::Status(503),
        Reply::Fail("Refused a redirect from https to http: http://server.test/",
                    HttpFailure::Redirect),
        Reply::Ok(std::string(HttpRequest::PageLimit + 1, 'x')),
        Reply::Ok("{}"),
    };
    for (const Reply& reply : replies) {
        net->Next(reply);
        auto req = HttpClient::Get(Url);
        loop().RunFor(0.5);
        ASSERT_TRUE(req->IsDone()) << req->Error();
        EXPECT_EQ(Shown(), "(hidden)") << FailureName(req->Failure());
    }
    // The flag must stay unset too, or one of these failures would use up the only notice of the
    // run.
    EXPECT_FALSE(CertificateNotice::shown);
}

TEST_F(CertificateNoticeTest, ADialogAlreadyShowingIsReadAndClosedFirst) {
    // A download refused by the certificate shows its own failure first.
    net->On(Url, Reply::Fail(Refused, HttpFailure::Certificate));
    // This handler opens its own dialog as the request fails, so the notice finds the modal taken
    // and has to wait.
    HttpClient::Get(Url)->OnComplete([&](HttpRequest&) {
        modal->DisplayModalView("Download failed\nPlease check your internet connections", "Okay",
                                "", nullptr);
    });
    HttpClient::Get(Url);  // a second refusal in the same frame changes nothing
    // Three seconds without a tap: the first message must stay, however long the player takes to
    // read it.
    loop().RunFor(3.0);
    EXPECT_EQ(Shown(), "Download failed\nPlease check your internet connections [Okay]");
    modal->ActionClickEvent();
    std::vector<std::string> seen;
    // Only changes are recorded, so a state lasting many frames gives one entry. A notice that
    // vanished and came back would be counted twice, and one that did not stay would not be the
    // last entry.
    for (int i = 0; i < 90; ++i) {
        loop().Step();
        if (seen.empty() || seen.back() != Shown()) seen.push_back(Shown());
    }
    EXPECT_EQ(seen.back(), Notice);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), Notice), 1);
    Close();
    EXPECT_EQ(Shown(), "(hidden)");
}

TEST_F(CertificateNoticeTest, ARealSelfSignedServerOpensIt) {
    Testing::TlsServer tls(Testing::TlsServer::Mode::Www);
    ASSERT_EQ(tls.Error(), "");
    // Replaces the scripted transport from SetUp, so the refusal comes from a real handshake with
    // the local server.
    HttpClient::SetTransport(std::make_shared<HttpCurlTransport>());
    auto req = HttpClient::Get(tls.Url("/brennick_admin/api_v1_0/Packages/packages"));
    // The handshake takes real time, which the loop's frames do not measure, hence a deadline on
    // the steady clock. The loop ends as soon as the notice shows; after five seconds the
    // expectations below fail instead of the test hanging.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Shown() != Notice && std::chrono::steady_clock::now() < end) {
        loop().Step();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    EXPECT_EQ(Shown(), Notice);
    EXPECT_EQ(req->Failure(), HttpFailure::Certificate) << req->Error();
    // The transport is shared by all of HttpClient, so the one set by this case is taken out again
    // before the test ends.
    HttpClient::SetTransport(nullptr);
}

}  // namespace
