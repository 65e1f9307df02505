#pragma once
// Reading JSON "way 1", the tree walk used for every server reply and every local file but
// StoreData.json. Every value is first turned into its text (a string gives itself, a number its
// decimal digits, a whole number written with a fraction such as 45.0 gives 45); an int is that
// text parsed as a decimal 32-bit signed integer, blanks around the digits allowed. Every fault
// throws ReadError naming the key, so the handler stops exactly where the fault is.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/ReadError.h"

namespace QuizCore {

class JsonReader {
  public:
    using Json = nlohmann::json;

    JsonReader() = delete;

    // Parses a whole reply or file; text that is not JSON is a ReadError.
    static Json Parse(std::string_view text);

    // The value-to-text rule; `key` only names the value in the fault.
    static std::string ValueText(const Json& value, std::string_view key);
    // The int rule applied to a text.
    static int ParseInt(std::string_view text, std::string_view key);

    static bool Has(const Json& parent, std::string_view key);
    // The value under a required key: parent must be an object holding the key, not null.
    static const Json& Required(const Json& parent, std::string_view key);
    static const Json& Object(const Json& parent, std::string_view key);
    static const Json& Array(const Json& parent, std::string_view key);

    static std::string Text(const Json& parent, std::string_view key);
    static int Int(const Json& parent, std::string_view key);
    // Absent keys give "" and 0; a key that is present is read like a required one.
    static std::string OptionalText(const Json& parent, std::string_view key);
    static int OptionalInt(const Json& parent, std::string_view key);

    // Arrays read element by element, in order.
    static std::vector<std::string> Texts(const Json& parent, std::string_view key);
    static std::vector<int> Ints(const Json& parent, std::string_view key);

    // The reply envelope: ResultCode as a number or a digit text; 1 means success.
    static int ResultCode(const Json& reply) { return Int(reply, "ResultCode"); }
    static std::string Message(const Json& reply) { return Text(reply, "Message"); }

    // Calls fn(element) for every element of the array under key, in order; each element must be
    // an object. A fault inside fn is re-thrown with the element's place in front of it, so the
    // log says "packages[3]: key ..." rather than only the key. What fn did for the elements
    // before the fault stays done.
    template <class Fn>
    static void ForEachObject(const Json& parent, std::string_view key, Fn&& fn) {
        const Json& array = Array(parent, key);
        for (std::size_t i = 0; i < array.size(); ++i) {
            const Json& element = array[i];
            if (!element.is_object()) {
                throw ReadError(ElementPlace(key, i) + " is " + KindName(element) +
                                ", not an object");
            }
            try {
                fn(element);
            } catch (const ReadError& e) {
                throw ReadError(ElementPlace(key, i) + ": " + e.what());
            }
        }
    }

    static std::string KindName(const Json& value);

  private:
    // "key" + index as faults name an array element: "packages"[3].
    static std::string ElementPlace(std::string_view key, std::size_t index);
    // The rules with the value's name already written out, so elements can be named too.
    static std::string ValueTextAt(const Json& value, const std::string& label);
    static int ParseIntAt(std::string_view text, const std::string& label);
};

}  // namespace QuizCore
