// What our readers and writer cost on top of nlohmann itself, for a catalogue of 1,000 packs and
// a question list of 500 questions. Each of ours is measured beside a bare nlohmann run over the
// same text in the same process; the ratios ours/bare are printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "RatioReporter.h"
#include "catalogue/QuizPacksController.h"
#include "core/JsonReader.h"
#include "core/JsonWriter.h"
#include "core/PackageListData.h"
#include "core/PackageQuestion.h"
#include "core/QuestionReader.h"
#include "core/QuizPack.h"
#include "core/QuizPackQuestions.h"

namespace {

using QuizCore::JsonReader;

// Ints come both as numbers and as digit texts, as the server mixes them.
std::string PackageText(int i) {
    const std::string n = std::to_string(i);
    // The varying fields stay inside the ranges a real record has: total_attemping runs 0 to 30
    // against a total_question of 30, and percentage runs 0 to 100. Pack 40, for example, gets
    // is_unlocked "0", total_attemping 9 and percentage 40.
    return R"({"package_id":")" + n + R"(","package_name":"Pack )" + n +
           R"(","package_description":"Pictures of everyday things, number )" + n +
           R"(","package_image":"http://127.0.0.1:8080/img/p)" + n +
           R"(.png","package_image_name":"p)" + n +
           R"(.png","zip_path":"http://127.0.0.1:8080/zip/p)" + n +
           R"(.zip","package_slug":"pack-)" + n +
           R"(","package_other_name":"PACK","is_unlocked":")" + std::to_string(i % 2) +
           R"(","package_thumbnail_image":"http://127.0.0.1:8080/thumb/p)" + n +
           R"(.png","package_price":40,"total_question":"30","total_attemping":)" +
           std::to_string(i % 31) + R"(,"percentage":)" + std::to_string(i % 101) +
           R"(,"hint_coin":"2","hint_advertise_coin":5})";
}

// Deals the packs out in turn by i % 3, so 1,000 packs become lists of 334, 333 and 333 and all
// three keys have work to do. ResultCode is a text here but a number in QuestionList, so both
// forms reach the reader.
std::string Catalogue(int packs) {
    std::string lists[3];
    for (int i = 0; i < packs; ++i) {
        std::string& list = lists[i % 3];
        // The comma goes before each element except a list's first, so an empty list still gives
        // valid JSON.
        if (!list.empty()) list += ",";
        list += PackageText(i);
    }
    return R"({"ResultCode":"1","Message":"Packages list","packages":[)" + lists[0] +
           R"(],"your_packages":[)" + lists[1] + R"(],"completed_packages":[)" + lists[2] + "]}";
}

// Only the id and the two image fields change from question to question. The answer always has six
// letters, with six entries in each of sequence, correct_answer and sequence_fit, and sixteen
// letters to choose from, so the cost grows evenly with the count.
std::string QuestionList(int questions) {
    std::string list;
    for (int i = 0; i < questions; ++i) {
        const std::string n = std::to_string(i);
        if (!list.empty()) list += ",";
        list += R"({"question_id":")" + n + R"(","question_image":"http://127.0.0.1:8080/q/)" + n +
                R"(.jpg","question_image_name":")" + n +
                R"(.jpg","answer":"RED BUS","sequence":["","","","","",""],)"
                R"("correct_answer":["R","E","D","B","U","S"],"randomize_character":)"
                R"(["S","R","X","E","B","D","U","Q","K","L","M","N","O","P","A","C"],)"
                R"("reveal_part":["0","0","0","0"],"sequence_fit":["0","1","2","3","4","5"]})";
    }
    return R"({"ResultCode":1,"Message":"ok","questions":[)" + list + "]}";
}

// Built once, on the first call, and then shared by reference, so the bare run and ours read
// identical bytes. In the registration order below Catalogue_Bare makes that first call, before
// its timed loop starts.
const std::string& CatalogueText() {
    static const std::string text = Catalogue(1000);
    return text;
}

const std::string& QuestionText() {
    static const std::string text = QuestionList(500);
    return text;
}

void BareParse(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        // The last argument turns exceptions off: malformed text would give a discarded value
        // instead of a throw. The tree is also destroyed inside the loop, so freeing it is part of
        // the measured time.
        auto tree = nlohmann::json::parse(text, nullptr, false);
        benchmark::DoNotOptimize(tree);
    }
    // Iterations times text length lets the library print a throughput beside the time.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// ResponseTotalPacks' reading steps: envelope, then each list emptied and refilled in order.
void ApplyCatalogue(const std::string& text) {
    using QuizCore::PackageListData;
    const auto tree = JsonReader::Parse(text);
    // Any other code leaves the three lists as they were, because nothing is cleared before this
    // check.
    if (JsonReader::ResultCode(tree) != 1) return;
    // The returned message is not used; the call is here so that its cost is counted.
    JsonReader::Message(tree);
    const std::pair<QuizCore::PackageList*, const char*> lists[] = {
        {&PackageListData::allPackageList, "packages"},
        {&PackageListData::yourPackageList, "your_packages"},
        {&PackageListData::completePackageList, "completed_packages"}};
    for (const auto& entry : lists) {
        QuizCore::PackageList* list = entry.first;
        // The lists are static and still hold the previous iteration's packs. Without the clear
        // they would grow by a whole catalogue each round and the timings would drift.
        list->clear();
        JsonReader::ForEachObject(tree, entry.second, [&](const nlohmann::json& package) {
            list->push_back(QuizController::QuizPacksController::PaserPackageData(package));
        });
    }
}

// Here the message is read before the result code is checked, the other way round from
// ApplyCatalogue. The static list is emptied before AppendQuestions adds to it, so it holds 500
// questions after each iteration, not a growing number.
void ApplyQuestions(const std::string& text) {
    const auto tree = JsonReader::Parse(text);
    JsonReader::Message(tree);
    if (JsonReader::ResultCode(tree) != 1) return;
    auto& list = QuizCore::PackageQuestion::packageQuestionList;
    list.clear();
    QuizCore::QuestionReader::AppendQuestions(tree, list);
}

void Catalogue_Bare(benchmark::State& state) {
    BareParse(state, CatalogueText());
}
// No tree is handed to DoNotOptimize here, since the result ends up in the static lists.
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
    // Parsing happens before the loop, so only dump() is timed.
    const auto tree = nlohmann::ordered_json::parse(CatalogueText());
    for (auto _ : state) benchmark::DoNotOptimize(tree.dump());
}
void WriteCatalogue_Ours(benchmark::State& state) {
    // Fills the static lists through the same reading path as Catalogue_Ours. This and the
    // assignments into the file object below stay outside the loop, which times Write alone.
    ApplyCatalogue(CatalogueText());
    QuizPack file;
    file.packages = QuizCore::PackageListData::allPackageList;
    file.your_packages = QuizCore::PackageListData::yourPackageList;
    file.completed_packages = QuizCore::PackageListData::completePackageList;
    for (auto _ : state) benchmark::DoNotOptimize(QuizCore::JsonWriter::Write(file));
}

void WriteQuestions_Bare(benchmark::State& state) {
    const auto tree = nlohmann::ordered_json::parse(QuestionText());
    for (auto _ : state) benchmark::DoNotOptimize(tree.dump());
}
void WriteQuestions_Ours(benchmark::State& state) {
    // The question list must be filled before it is assigned to the file object, or the writer
    // would be timed on whatever an earlier benchmark left there.
    ApplyQuestions(QuestionText());
    QuizPackQuestions file;
    file.questions = QuizCore::PackageQuestion::packageQuestionList;
    for (auto _ : state) benchmark::DoNotOptimize(QuizCore::JsonWriter::Write(file));
}

// The unit changes only how times are printed. Benchmarks run in the order they are registered,
// each bare run ahead of ours.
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
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Each row is a label, the benchmark whose time is divided, and the benchmark it is divided
    // by. BENCHMARK registers a function under its own name, so renaming one of them means
    // changing the text here too.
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
