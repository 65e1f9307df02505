// StoreData.json, the queue of answers not yet delivered, read as the start-up reads it. Text
// that is not a JSON object may only stop at a ReadError; a queue that was read must come back the
// same from the file the game writes of it, or answers would be lost or changed on the next start.
#include <string>

#include "Check.h"
#include "core/JsonWriter.h"
#include "core/PostScore.h"
#include "core/ReadError.h"
#include "core/StoreDataReader.h"
#include "platform/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Platform::Log::SetEchoToStderr(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using QuizCore::StoreDataReader;
    std::string stored;
    try {
        const auto report = StoreDataReader::ReadPostScore(Fuzz::Text(data, size));
        Fuzz::Check(report != nullptr, "a queue read gives a record");
        stored = QuizCore::JsonWriter::Write(*report);
    } catch (const QuizCore::ReadError&) {
        return 0;
    }
    try {
        Fuzz::Check(QuizCore::JsonWriter::Write(*StoreDataReader::ReadPostScore(stored)) == stored,
                    "StoreData.json reads back as the queue it was written of");
    } catch (const QuizCore::ReadError& e) {
        std::fprintf(stderr, "%s\n%s\n", stored.c_str(), e.what());
        Fuzz::Check(false, "StoreData.json written of a queue can be read");
    }
    return 0;
}
