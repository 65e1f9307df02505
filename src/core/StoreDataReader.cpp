/*
 * Parses the stored answer text into a tree, then walks it from the top: ReadPostScore takes the
 * report, TakeList makes one record per array element, and the Fill functions copy the fields. The
 * Take helpers change a field only when the value has the right kind, so otherwise it keeps what
 * the new record started with.
 */
#include "core/StoreDataReader.h"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "core/ReadError.h"

namespace QuizCore {

namespace {

using Json = nlohmann::json;

// The pointer leads into the tree and is good only while that lives. A JSON null is found, not
// missing; it then fails the callers' kind checks.
const Json* Field(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

void TakeText(const Json& object, const char* key, std::string& field) {
    const Json* value = Field(object, key);
    if (value && value->is_string()) field = value->get<std::string>();
}

void TakeInt(const Json& object, const char* key, int& field) {
    const Json* value = Field(object, key);
    if (!value || !value->is_number_integer()) return;
    // Out of 32 bits is a wrong kind too: keep the default rather than wrap.
    if (value->is_number_unsigned()) {
        // Tested as unsigned: read as int64, 18446744073709551615 would become -1 and pass the
        // range test. 2147483647 is taken, 2147483648 is not.
        const auto number = value->get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
            field = static_cast<int>(number);
        }
        return;
    }
    const auto number = value->get<std::int64_t>();
    if (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max()) {
        field = static_cast<int>(number);
    }
}

// A list element of the wrong kind still takes its place, as a record with its defaults.
template <class Record, class Fill>
void TakeList(const Json& object, const char* key, std::vector<std::shared_ptr<Record>>& list,
              Fill fill) {
    const Json* value = Field(object, key);
    if (!value || !value->is_array()) return;
    // Emptied only once the value is known to be an array: "answer": [] gives an empty list,
    // "answer": 5 leaves the list alone.
    list.clear();
    for (const Json& element : *value) {
        auto record = std::make_shared<Record>();
        if (element.is_object()) fill(element, *record);
        list.push_back(std::move(record));
    }
}

void FillAnswers(const Json& object, Answers& answers) {
    TakeText(object, "question_id", answers.question_id);
    TakeText(object, "user_answer", answers.user_answer);
    TakeText(object, "is_skip", answers.is_skip);
    TakeText(object, "answered_on", answers.answered_on);
    TakeText(object, "is_attempt", answers.is_attempt);
}

void FillAnswerArray(const Json& object, AnswerArray& answers) {
    TakeText(object, "package_id", answers.package_id);
    TakeList(object, "answer", answers.answer, FillAnswers);
}

}  // namespace

std::shared_ptr<PostScore> StoreDataReader::ReadPostScore(std::string_view text) {
    // The last argument turns parse exceptions off, so bad text, the empty text included, comes
    // back as a discarded value and becomes a ReadError below.
    const Json tree = Json::parse(text.begin(), text.end(), nullptr, false);
    if (tree.is_discarded()) throw ReadError("StoreData.json is not valid JSON");
    if (!tree.is_object()) throw ReadError("StoreData.json does not hold an object");
    auto report = std::make_shared<PostScore>();
    TakeInt(tree, "user_id", report->user_id);
    TakeList(tree, "answer_array", report->answer_array, FillAnswerArray);
    return report;
}

}  // namespace QuizCore
