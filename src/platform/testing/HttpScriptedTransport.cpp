/*
 * Plays scripted HTTP replies against requests, measured by the current loop's frame count and
 * time. Start records a request and pairs it with whatever Take finds in the script; Poll then
 * runs Advance on each active transfer, which feeds body bytes into the request and finishes it
 * when its reply is due. A transfer without a reply stays active until Answer supplies one or
 * Cancel drops it. Fetch uses the same script but settles the request within the call, ignoring
 * the reply's timing.
 */
#include "platform/testing/HttpScriptedTransport.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/loop/Loop.h"

namespace Platform {

namespace {

// With no current loop the frame is always 0, so Advance never sees a later frame and Poll
// finishes nothing.
std::int64_t FrameNow() {
    return Loop::HasCurrent() ? Loop::Current().FrameCount() : 0;
}
double TimeNow() {
    return Loop::HasCurrent() ? Loop::Current().Time() : 0.0;
}

}  // namespace

HttpScriptedTransport::Reply HttpScriptedTransport::Reply::Ok(std::string body) {
    Reply r;
    r.body = std::move(body);
    return r;
}

HttpScriptedTransport::Reply HttpScriptedTransport::Reply::Status(long status, std::string body) {
    Reply r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

HttpScriptedTransport::Reply HttpScriptedTransport::Reply::Fail(std::string error,
                                                                HttpFailure kind) {
    Reply r;
    r.status = 0;
    r.error = std::move(error);
    r.failure = kind;
    return r;
}

// Clears any seconds set before, because Advance prefers seconds over frames. The count is at
// least 1, which also keeps the division in Advance away from zero.
HttpScriptedTransport::Reply& HttpScriptedTransport::Reply::AfterFrames(int count) {
    frames = std::max(count, 1);
    seconds.reset();
    return *this;
}

HttpScriptedTransport::Reply& HttpScriptedTransport::Reply::AfterSeconds(double s) {
    seconds = std::max(s, 0.0);
    return *this;
}

HttpScriptedTransport::Reply& HttpScriptedTransport::Reply::Spread() {
    spread = true;
    return *this;
}

HttpScriptedTransport::Reply& HttpScriptedTransport::Reply::UnknownLength() {
    lengthKnown = false;
    return *this;
}

HttpScriptedTransport::Reply& HttpScriptedTransport::Reply::StallAfter(std::size_t bytes) {
    stallAfter = bytes;
    return *this;
}

void HttpScriptedTransport::On(const std::string& url, Reply reply) {
    byUrl_[url].push_back(std::move(reply));
}

void HttpScriptedTransport::Next(Reply reply) {
    queue_.push_back(std::move(reply));
}

// The index stays valid for the transport's life because recorded_ only grows. A transfer that
// already holds a reply is not overwritten.
bool HttpScriptedTransport::Answer(std::size_t index, Reply reply) {
    for (Transfer& t : active_) {
        if (t.index != index || t.reply) continue;
        t.reply = std::move(reply);
        t.startFrame = FrameNow();
        t.startTime = TimeNow();
        return true;
    }
    return false;
}

std::vector<HttpScriptedTransport::Recorded> HttpScriptedTransport::RequestsTo(
    const std::string& url) const {
    std::vector<Recorded> out;
    for (const Recorded& r : recorded_) {
        if (r.url == url) out.push_back(r);
    }
    return out;
}

std::optional<HttpScriptedTransport::Reply> HttpScriptedTransport::Take(const std::string& url) {
    if (auto it = byUrl_.find(url); it != byUrl_.end() && !it->second.empty()) {
        // Copied rather than moved, since the last reply of an address stays in its deque. With A
        // then B scripted, successive requests get A, B, B and so on.
        Reply reply = it->second.front();
        if (it->second.size() > 1) it->second.pop_front();
        return reply;
    }
    if (!queue_.empty()) {
        Reply reply = std::move(queue_.front());
        queue_.pop_front();
        return reply;
    }
    return std::nullopt;
}

void HttpScriptedTransport::Record(const HttpRequest& request, bool sync) {
    recorded_.push_back(Recorded{sync, request.Method(), request.Url(), request.Headers(),
                                 request.Body(), request.Target(), request.MaxBytes()});
}

void HttpScriptedTransport::Start(HttpRequest& request) {
    Record(request, false);
    // Record must run first, so that size() - 1 is this request's own index. The transfer keeps a
    // bare pointer, so the request must stay alive until Poll reports it or Cancel removes it.
    active_.push_back(
        Transfer{&request, recorded_.size() - 1, Take(request.Url()), FrameNow(), TimeNow(), 0});
}

void HttpScriptedTransport::Cancel(HttpRequest& request) {
    std::erase_if(active_, [&](const Transfer& t) { return t.request == &request; });
}

bool HttpScriptedTransport::Advance(Transfer& t, std::int64_t frame, double time) {
    // Nothing arrives in the frame the transfer started, even with a delay of zero seconds.
    if (!t.reply || frame <= t.startFrame) return false;
    const Reply& r = *t.reply;
    double fraction = 0;
    if (r.seconds) {
        // A zero delay counts as complete at once, which avoids dividing by zero.
        fraction = *r.seconds <= 0 ? 1.0 : (time - t.startTime) / *r.seconds;
    } else {
        fraction = static_cast<double>(frame - t.startFrame) / static_cast<double>(r.frames);
    }
    // Loop time is a whole number of ticks; a hair of rounding must not hold a reply back a frame.
    const bool due = fraction >= 1.0 - 1e-9;
    t.request->SetExpectedLength(r.lengthKnown ? static_cast<std::int64_t>(r.body.size()) : -1);
    std::size_t target = 0;
    if (due) {
        target = r.body.size();
    } else if (r.spread) {
        // With a 1000-byte body over 4 frames, the totals due are 250, 500, 750 and then 1000
        // bytes.
        target =
            static_cast<std::size_t>(std::floor(static_cast<double>(r.body.size()) * fraction));
    }
    if (r.stallAfter) target = std::min(target, *r.stallAfter);
    target = std::min(target, r.body.size());
    // The target is a running total, so only the bytes beyond those already delivered are sent.
    if (target > t.delivered) {
        const bool taken = t.request->AppendResponse(
            std::string_view(r.body).substr(t.delivered, target - t.delivered));
        t.delivered = target;
        if (!taken) {
            // Like curl after a refused write: the transfer ends at once, with the request's
            // own reason.
            t.request->Finish(r.status, {});
            return true;
        }
    }
    // A stalling reply never finishes here, even once due; it stays active until cancelled.
    if (!due || r.stallAfter) return false;
    t.request->Finish(r.status, r.error, {}, r.failure);
    return true;
}

void HttpScriptedTransport::Poll(std::vector<HttpRequest*>& finished) {
    const std::int64_t frame = FrameNow();
    const double time = TimeNow();
    for (auto it = active_.begin(); it != active_.end();) {
        if (Advance(*it, frame, time)) {
            // The pointer is taken before erase, which destroys the transfer and yields the next
            // one to visit.
            finished.push_back(it->request);
            it = active_.erase(it);
        } else {
            ++it;
        }
    }
}

void HttpScriptedTransport::Fetch(HttpRequest& request, double timeoutSeconds) {
    Record(request, true);
    std::optional<Reply> reply = Take(request.Url());
    // Having no reply and having one that stalls both end in the timeout error, but a stalling
    // reply first delivers its bytes up to the stall point. A timeout of 2.5 seconds reads as 2500
    // milliseconds.
    if (!reply || reply->stallAfter) {
        if (reply) {
            request.AppendResponse(
                std::string_view(reply->body)
                    .substr(0, std::min(*reply->stallAfter, reply->body.size())));
        }
        request.Finish(0, "Operation timed out after " +
                              std::to_string(std::lround(timeoutSeconds * 1000.0)) +
                              " milliseconds");
        return;
    }
    request.SetExpectedLength(reply->lengthKnown ? static_cast<std::int64_t>(reply->body.size())
                                                 : -1);
    request.AppendResponse(reply->body);
    request.Finish(reply->status, reply->error, {}, reply->failure);
}

}  // namespace Platform
