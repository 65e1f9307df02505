// The server's reading of a request's fields, as a URL-encoded form and as a JSON body, with
// every reader the endpoints use on the keys they use. Bad input may only be refused with an
// InputError; what a reader lets through must be what it promises, since the endpoints store it
// as it comes (an id of digits, a text without control characters, an int inside its range ...).
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Check.h"
#include "http/HttpServer.h"
#include "http/InputError.h"
#include "http/RequestInput.h"

namespace {

// An empty text counts as all digits here, so the id check below asks for a non-empty id
// separately. Comparing with '0' and '9' keeps the result independent of the locale.
bool AllDigits(std::string_view text) {
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Swallows an InputError and nothing else: any other exception leaves the fuzz target uncaught and
// ends the run as a finding. A failed Check aborts instead of throwing, so it cannot be swallowed
// here. Each field gets its own Try, so one refused field does not keep the next from being read.
template <class Read>
void Try(Read read) {
    try {
        read();
    } catch (const InputError&) {
    }
}

// Puts every reader to work on one object, whether or not the input has the keys, then calls
// itself for the elements of its lists.
void ReadFields(const RequestInput& input, int depth) {
    constexpr std::int64_t MaxInt = std::numeric_limits<std::int32_t>::max();
    for (const char* key : {"coins", "score", "total_question", "hint_coin", "package_price"}) {
        Try([&] {
            const auto value = input.Int(key, 0, MaxInt);
            Fuzz::Check(value >= 0 && value <= MaxInt, "an int lies inside its range");
        });
    }
    Try([&] { Fuzz::Check(input.UserId() > 0, "a user id is positive"); });
    for (const char* key : {"package_id", "question_id", "user_id"}) {
        Try([&] {
            const std::string id = input.Id(key);
            // Eighteen digits at most keep an id inside a signed 64-bit integer, whose largest
            // value has nineteen.
            Fuzz::Check(!id.empty() && id.size() <= 18 && AllDigits(id), "an id is 1 to 18 digits");
        });
    }
    for (const bool allowEmpty : {false, true}) {
        for (const char* key : {"identity_id", "token", "device_type", "social_id"}) {
            Try([&] {
                const std::string token = input.Token(key, 128, allowEmpty);
                Fuzz::Check(token.size() <= 128, "a token keeps its length");
                Fuzz::Check(allowEmpty || !token.empty(), "a token is given");
                // The unsigned type matters: std::isalnum is undefined for a negative char, which
                // a byte from 0x80 up can be.
                for (const unsigned char c : token) {
                    Fuzz::Check(std::isalnum(c) ||
                                    std::string_view("._:@+/=-").find(static_cast<char>(c)) !=
                                        std::string_view::npos,
                                "a token holds only its characters");
                }
            });
        }
    }
    for (const char* key : {"username", "email", "user_answer", "package_slug", "answer"}) {
        Try([&] {
            const std::string text = input.Text(key, 64);
            Fuzz::Check(text.size() <= 64, "a text keeps its length");
            // As unsigned values, bytes from 0x80 up, such as those of UTF-8 letters, pass the
            // lower bound; as signed ones they would be negative and fail it.
            for (const unsigned char c : text) {
                Fuzz::Check(c >= 0x20 && c != 0x7F, "a text holds no control character");
            }
        });
    }
    for (const char* key : {"answered_on", "unlocked_on"}) {
        Try([&] {
            const std::string stamp = input.Timestamp(key);
            // A 'd' stands for any digit and every other character for itself, so
            // 2001-02-03T04:05:06 fits. The length is checked first, which keeps stamp[i] in range
            // in the loop.
            const std::string_view shape = "dddd-dd-ddTdd:dd:dd";
            Fuzz::Check(stamp.size() == shape.size(), "a timestamp has its length");
            for (std::size_t i = 0; i < shape.size(); ++i) {
                Fuzz::Check(shape[i] == 'd'
                                ? std::isdigit(static_cast<unsigned char>(stamp[i])) != 0
                                : stamp[i] == shape[i],
                            "a timestamp has its shape");
            }
        });
    }
    for (const char* key : {"is_skip", "is_attempt"}) Try([&] { (void)input.Flag(key); });
    Try([&] {
        const double percentage = input.Decimal("percentage", 100);
        Fuzz::Check(std::isfinite(percentage) && percentage >= 0 && percentage <= 100,
                    "a decimal lies inside its range");
    });
    // Lists are opened at depths 0 and 1 only. Three keys of up to 50 elements can make 150 calls
    // from one object, so another level would multiply the work again.
    if (depth == 2) return;
    for (const char* key : {"answer_array", "answer", "unlock_packages"}) {
        Try([&] {
            const std::vector<RequestInput> list = input.Objects(key, 1, 50);
            Fuzz::Check(!list.empty() && list.size() <= 50, "a list keeps its count");
            for (const auto& element : list) ReadFields(element, depth + 1);
        });
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = Fuzz::Text(data, size);
    // The outer Try takes the refusal of the whole body, so bytes that are no JSON still go on to
    // be read as a form.
    Try([&] { ReadFields(RequestInput::FromJson(text), 0); });
    HttpRequest request;
    request.method = "POST";
    request.contentType = "application/x-www-form-urlencoded";
    request.body = std::string(text);
    Try([&] { ReadFields(RequestInput::FromForm(request), 0); });
    return 0;
}
