// What our readers and writer cost on top of nlohmann itself, for a catalogue of 1,000 packs (the
// shipped ones, under new ids) and a question list of 500 questions. Each of ours is measured
// beside a bare nlohmann run over the same text in the same process; the ratios ours/bare are
// printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "RatioReporter.h"
#include "core/JsonReader.h"
#include "core/JsonWriter.h"
#include "core/PackageListData.h"
#include "core/PackageQuestion.h"
#include "core/PackageReader.h"
#include "core/QuestionReader.h"
#include "core/QuizPack.h"
#include "core/QuizPackQuestions.h"
#include "platform/store/Files.h"
#include "support/CatalogueReply.h"

namespace {

using QuizCore::JsonReader;

// Assembles the reply as plain text, so no JSON library takes part in making the input. Questions
// differ in their number alone: i = 7 gives question_id "7" and the image name "7.jpg".
std::string QuestionList(int questions) {
    std::string list;
    for (int i = 0; i < questions; ++i) {
        const std::string n = std::to_string(i);
        // The list is empty just before the first question, so commas fall between entries and
        // zero questions still give a valid empty array.
        if (!list.empty()) list += ",";
        // "RED BUS" has six letters without its space, hence six entries each in sequence,
        // correct_answer and sequence_fit. The 16 randomize_character letters include those six.
        // Keep these counts in step when changing the answer.
        list += R"({"question_id":")" + n + R"(","question_image":"http://127.0.0.1:8080/q/)" + n +
                R"(.jpg","question_image_name":")" + n +
                R"(.jpg","answer":"RED BUS","sequence":["","","","","",""],)"
                R"("correct_answer":["R","E","D","B","U","S"],"randomize_character":)"
                R"(["S","R","X","E","B","D","U","Q","K","L","M","N","O","P","A","C"],)"
                R"("reveal_part":["0","0","0","0"],"sequence_fit":["0","1","2","3","4","5"]})";
    }
    return R"({"ResultCode":1,"Message":"ok","questions":[)" + list + "]}";
}

// Built on the first call and kept until the program ends, so the returned reference stays valid
// and the parse and write benchmarks share one text.
const std::string& CatalogueText() {
    // The shipped packs over and over under new ids, as the server would list them.
    static const std::string text = Testing::CatalogueReply(
        {.contentDir = Platform::Files::DefaultAssetsDir().parent_path() / "content" / "build",
         .origin = "http://127.0.0.1:8080",
         .count = 1000,
         .firstId = 0,
         .progressStep = 1,
         .hintCoins = true});
    return text;
}

const std::string& QuestionText() {
    static const std::string text = QuestionList(500);
    return text;
}

// The caller's text is built before the timed loop begins. The tree lives inside the loop body, so
// freeing it is timed along with parsing it.
void BareParse(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        // The false turns exceptions off: malformed text would give a discarded value here and the
        // run would go on.
        auto tree = nlohmann::json::parse(text, nullptr, false);
        benchmark::DoNotOptimize(tree);
    }
    // Total bytes over all iterations, from which the library reports a throughput that can be
    // compared between texts of different sizes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The game's readers of the two forms, as ResponseTotalPacks and ResponseGetQuestion call them.
void ApplyCatalogue(const std::string& text) {
    // A fresh Catalogue for each call, so nothing read in one iteration carries over in it to the
    // next.
    QuizCore::PackageReader::Catalogue read;
    QuizCore::PackageReader::ReadCatalogue(JsonReader::Parse(text), read);
    QuizCore::PackageReader::ReplaceLists(read);
}

void ApplyQuestions(const std::string& text) {
    // The target is the shared static list, which WriteQuestions_Ours reads back after calling
    // this.
    QuizCore::QuestionReader::ReadList(JsonReader::Parse(text),
                                       QuizCore::PackageQuestion::packageQuestionList);
}

void Catalogue_Bare(benchmark::State& state) {
    BareParse(state, CatalogueText());
}
void Catalogue_Ours(benchmark::State& state) {
    for (auto _ : state) ApplyCatalogue(CatalogueText());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * CatalogueText().size()));
}

void Questions_Bare(benchmark::State& state) {
    BareParse(state, QuestionText());
}
void Questions_Ours(benchmark::State& state) {
    for (auto _ : state) ApplyQuestions(QuestionText());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * QuestionText().size()));
}

// Writing: our records through the writer against nlohmann dumping the already-parsed tree.
void WriteCatalogue_Bare(benchmark::State& state) {
    // ordered_json keeps the keys in the order of the text, where plain json would sort them.
    // Parsing sits outside the loop, so the dump alone is timed.
    const auto tree = nlohmann::ordered_json::parse(CatalogueText());
    for (auto _ : state) benchmark::DoNotOptimize(tree.dump());
}
void WriteCatalogue_Ours(benchmark::State& state) {
    // Fills the PackageListData lists read below, so this benchmark also works when a filter
    // leaves Catalogue_Ours out.
    ApplyCatalogue(CatalogueText());
    QuizPack file;
    file.packages = QuizCore::PackageListData::allPackageList;
    file.your_packages = QuizCore::PackageListData::yourPackageList;
    file.completed_packages = QuizCore::PackageListData::completePackageList;
    // The record is put together once above; an iteration covers just the writing and the release
    // of its result.
    for (auto _ : state) benchmark::DoNotOptimize(QuizCore::JsonWriter::Write(file));
}

void WriteQuestions_Bare(benchmark::State& state) {
    const auto tree = nlohmann::ordered_json::parse(QuestionText());
    for (auto _ : state) benchmark::DoNotOptimize(tree.dump());
}
void WriteQuestions_Ours(benchmark::State& state) {
    // As in WriteCatalogue_Ours, the shared list is filled first and untimed, without relying on
    // an earlier benchmark.
    ApplyQuestions(QuestionText());
    QuizPackQuestions file;
    file.questions = QuizCore::PackageQuestion::packageQuestionList;
    for (auto _ : state) benchmark::DoNotOptimize(QuizCore::JsonWriter::Write(file));
}

// The function names become the benchmark names that main pairs up as strings, so a renamed
// function needs its entry there changed too.
BENCHMARK(Catalogue_Bare)->Unit(benchmark::kMillisecond);
BENCHMARK(Catalogue_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(Questions_Bare)->Unit(benchmark::kMillisecond);
BENCHMARK(Questions_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteCatalogue_Bare)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteCatalogue_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteQuestions_Bare)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteQuestions_Ours)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has already taken out the flags it knows; an argument still left is reported and
    // ends the run before anything is measured.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Each entry holds a label, then the benchmark to divide, then the one to divide by. With 30
    // ms for ours and 20 ms for the bare run, the ratio is 1.5.
    RatioReporter reporter({
        {"catalogue of 1,000 packs, parse and apply / bare parse", "Catalogue_Ours",
         "Catalogue_Bare"},
        {"question list of 500, parse and apply / bare parse", "Questions_Ours", "Questions_Bare"},
        {"catalogue written / bare dump", "WriteCatalogue_Ours", "WriteCatalogue_Bare"},
        {"question list written / bare dump", "WriteQuestions_Ours", "WriteQuestions_Bare"},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
