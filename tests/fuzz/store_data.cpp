// StoreData.json, the queue of answers not yet delivered, read as the start-up reads it. Text
// that is not a JSON object may only stop at a ReadError; a queue that was read must come back the
// same from the file the game writes of it, or answers would be lost or changed on the next start.
#include <optional>
#include <string>
#include <string_view>

#include "Check.h"
#include "core/JsonWriter.h"
#include "core/PostScore.h"
#include "core/ReadError.h"
#include "core/StoreDataReader.h"
#include "platform/loop/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Platform::Log::SetEchoToStderr(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fuzz::CheckRoundTrip(
        Fuzz::Text(data, size),
        [](std::string_view text) -> std::optional<std::string> {
            try {
                const auto report = QuizCore::StoreDataReader::ReadPostScore(text);
                Fuzz::Check(report != nullptr, "a queue read gives a record");
                return QuizCore::JsonWriter::Write(*report);
            } catch (const QuizCore::ReadError&) {
                return std::nullopt;
            }
        },
        "StoreData.json");
    return 0;
}
