#pragma once
// The fields of a form post, kept in the order they are added and sent URL-encoded
// (application/x-www-form-urlencoded): letters, digits and "*-._" as they are, a blank as "+",
// every other byte (UTF-8 included) as %XX with upper-case hex digits.
#include <concepts>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Platform {

class HttpForm {
  public:
    HttpForm& AddField(std::string name, std::string value);
    // Numbers go as their decimal text ("-12").
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) HttpForm& AddField(std::string name,
                                                                                  T value) {
        return AddField(std::move(name), std::to_string(value));
    }

    const std::vector<std::pair<std::string, std::string>>& Fields() const { return fields_; }
    // "name=value&name=value", in the order added.
    std::string Encode() const;
    static std::string EncodeComponent(std::string_view text);

  private:
    std::vector<std::pair<std::string, std::string>> fields_;
};

}  // namespace Platform
