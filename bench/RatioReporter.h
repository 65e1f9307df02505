#pragma once
// The console reporter of our benchmark programs, which also prints each named ratio of two
// benchmarks of the same run (the measured one over its baseline) once every benchmark has run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    struct Ratio {
        std::string what;
        std::string measured;
        std::string baseline;
    };

    explicit RatioReporter(std::vector<Ratio> ratios) : ratios_(std::move(ratios)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const bool mean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
            if ((run.run_type == Run::RT_Iteration || mean) && !run.error_occurred) {
                seconds_[run.run_name.function_name] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const Ratio& r : ratios_) {
            auto m = seconds_.find(r.measured);
            auto b = seconds_.find(r.baseline);
            if (m == seconds_.end() || b == seconds_.end() || b->second <= 0) continue;
            std::printf("ratio  %-56s %8.2f\n", r.what.c_str(), m->second / b->second);
        }
    }

  private:
    std::vector<Ratio> ratios_;
    std::map<std::string, double> seconds_;
};
