// A pack's question list read as the game reads a reply or a pack's question file. A bad list
// may only stop at a ReadError; a list that was read must come back the same from the question
// file the game writes of it, or a resumed pack would lose its questions or their board state.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "Check.h"
#include "core/JsonReader.h"
#include "core/JsonWriter.h"
#include "core/QuestionReader.h"
#include "core/QuizPackQuestions.h"
#include "core/ReadError.h"
#include "platform/loop/Log.h"

namespace {

// The game's reader of the form; nothing for a list the envelope refuses.
std::optional<QuizPackQuestions> Read(std::string_view text) {
    QuizPackQuestions file;
    if (!QuizCore::QuestionReader::ReadList(QuizCore::JsonReader::Parse(text), file.questions))
        return std::nullopt;
    for (const auto& question : file.questions) {
        Fuzz::Check(question != nullptr, "a question read gives a record");
    }
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Platform::Log::SetEchoToStderr(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = Fuzz::Text(data, size);
    // The quiz of the day's reader takes the same elements with its own keys.
    try {
        const auto reply = QuizCore::JsonReader::Parse(text);
        QuizCore::JsonReader::ForEachObject(reply, "questions", [](const nlohmann::json& q) {
            Fuzz::Check(QuizCore::QuestionReader::ReadQuizOfTheDay(q) != nullptr,
                        "a quiz of the day read gives a record");
        });
    } catch (const QuizCore::ReadError&) {
    }
    Fuzz::CheckRoundTrip(
        text,
        [](std::string_view list) -> std::optional<std::string> {
            try {
                const auto file = Read(list);
                if (!file) return std::nullopt;
                return QuizCore::JsonWriter::Write(*file);
            } catch (const QuizCore::ReadError&) {
                return std::nullopt;
            }
        },
        "a pack's question file");
    return 0;
}
