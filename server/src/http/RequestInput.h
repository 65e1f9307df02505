#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

struct HttpRequest;

// The fields of one request, whether they came as a URL-encoded form or as a JSON object, read by
// the game's own rules: an int may be a JSON number or a text of digits with blanks around it, an
// id is a text of digits. Every reader throws InputError naming the field and what is wrong.
class RequestInput {
  public:
    // Largest JSON body accepted; the answer queue resent at start-up is the biggest the game
    // sends, about 150 bytes per answer.
    static constexpr std::size_t MaxBodyBytes = 1 << 20;
    // Largest URL-encoded form; the game's biggest, the social login, is well under 1 KiB.
    static constexpr std::size_t MaxFormBytes = 8 << 10;

    // The fields of an application/x-www-form-urlencoded body; any other body gives none.
    static RequestInput FromForm(const HttpRequest& request);
    static RequestInput FromJson(std::string_view body);

    RequestInput(nlohmann::json object, std::string path);

    // Whether the request carries the field at all (null counts as missing, as for the readers).
    bool Has(const char* key) const;
    std::int64_t Int(const char* key, std::int64_t min, std::int64_t max) const;
    // A user id as the game sends it; 0 (the game's value before registration) is refused.
    std::int64_t UserId() const;
    // A server id: 1 to 18 decimal digits.
    std::string Id(const char* key) const;
    // An opaque machine text (device id, push token, social id): letters, digits and ._:@+/=-
    std::string Token(const char* key, std::size_t maxBytes, bool allowEmpty) const;
    // Free text (names, e-mail, addresses): valid UTF-8 without control characters.
    std::string Text(const char* key, std::size_t maxBytes) const;
    // The game's timestamp form yyyy-MM-ddTHH:mm:ss.
    std::string Timestamp(const char* key) const;
    // "0" or "1".
    bool Flag(const char* key) const;
    // A non-negative decimal number such as "45" or "45.0" (a float written as text).
    double Decimal(const char* key, double max) const;
    std::vector<RequestInput> Objects(const char* key, std::size_t minCount,
                                      std::size_t maxCount) const;

  private:
    const nlohmann::json& Value(const char* key) const;
    // The value's text: a string gives itself, an integer its digits; anything else is refused.
    std::string ValueText(const char* key) const;
    std::string Name(const char* key) const;

    nlohmann::json object_;
    std::string path_;
};
