#pragma once
// Benchmarks beside their anchors: after the table, each result's time over its anchor's time, both measured in
// the same run, so that the figures of one machine compare with another's. Times are real time per iteration
// (the median of the repetitions when --benchmark_repetitions is given).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

// The median of the values (the upper one of an even count); `v` holds at least one.
inline double Median(std::vector<double> v)
{
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

struct CBenchRatio {
    std::string name;    // the result's run name as the table prints it ("HatchGlyphs1000", "Walk/0")
    std::string anchor;  // the anchor's run name
    double goal = 0;     // at most this many times the anchor; 0: no goal
};

class CRatioReporter : public benchmark::ConsoleReporter {
public:
    explicit CRatioReporter(std::vector<CBenchRatio> ratios)
        : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None), m_Ratios(std::move(ratios))
    {
    }

    void ReportRuns(const std::vector<Run>& reports) override
    {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0)
                m_Seconds[run.benchmark_name()].push_back(run.real_accumulated_time /
                                                          static_cast<double>(run.iterations));
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const CBenchRatio& r : m_Ratios) {
            const double result = MedianSeconds(r.name), anchor = MedianSeconds(r.anchor);
            if (result <= 0 || anchor <= 0)
                continue;  // left out by the filter
            std::printf("ratio %s / %s %.2fx", r.name.c_str(), r.anchor.c_str(), result / anchor);
            if (r.goal > 0)
                std::printf(" (goal <= %gx)", r.goal);
            std::printf("\n");
        }
        std::fflush(stdout);
    }

private:
    // The median time of the run `name`; 0 when it did not run.
    double MedianSeconds(const std::string& name) const
    {
        auto it = m_Seconds.find(name);
        return it == m_Seconds.end() ? 0 : Median(it->second);
    }

    std::vector<CBenchRatio> m_Ratios;
    std::map<std::string, std::vector<double>> m_Seconds;
};

// The body of main(): runs the benchmarks the command line selects and prints the ratios of those that ran.
inline int RunBenchmarksWithRatios(int argc, char** argv, std::vector<CBenchRatio> ratios)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    CRatioReporter reporter(std::move(ratios));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
