#pragma once
// The JSON writer: a record becomes one compact object with every field in declaration order
// (nlohmann's ordered_json, filled by each record's hand-written to_json). Strings that are not
// valid UTF-8 are written with U+FFFD in place of the bad bytes rather than stopping the write.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace QuizCore {

class JsonWriter {
  public:
    using Json = nlohmann::ordered_json;

    JsonWriter() = delete;

    template <class Record>
    static std::string Write(const Record& record) {
        return Text(Json(record));
    }
    static std::string Text(const Json& tree) {
        return tree.dump(-1, ' ', false, Json::error_handler_t::replace);
    }

    // A shared record, or null where nothing is held.
    template <class Record>
    static Json Shared(const std::shared_ptr<Record>& record) {
        return record ? Json(*record) : Json(nullptr);
    }
    template <class Record>
    static Json List(const std::vector<std::shared_ptr<Record>>& list) {
        Json array = Json::array();
        for (const auto& record : list) array.push_back(Shared(record));
        return array;
    }
};

}  // namespace QuizCore
