#pragma once
// Runs the registered benchmarks and prints, after them, each figure as a
// ratio against its peer from the same run, with the target it must meet.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace pelto::bench {

struct TargetRatio {
  std::string Label;
  std::string Measured;  // benchmark name
  std::string Peer;      // benchmark name
  double Target;         // the ratio must be at most this; 0 for report only
};

class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration || r.aggregate_name == "median")
        seconds_[r.run_name.function_name +
                 (r.run_name.args.empty() ? "" : "/" + r.run_name.args)] =
            r.GetAdjustedRealTime() * (r.time_unit == benchmark::kMillisecond ? 1e-3 : 1e-9);
  }
  double Seconds(const std::string& name) const {
    auto it = seconds_.find(name);
    return it == seconds_.end() ? -1 : it->second;
  }

 private:
  std::map<std::string, double> seconds_;
};

// Returns the number of ratios over their target.
inline int RunWithTargets(int argc, char** argv, const std::vector<TargetRatio>& ratios) {
  benchmark::Initialize(&argc, argv);
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  int over = 0;
  std::printf("\n%-64s %10s %8s\n", "ratio", "measured", "target");
  for (const TargetRatio& r : ratios) {
    const double a = reporter.Seconds(r.Measured), b = reporter.Seconds(r.Peer);
    if (a < 0 || b <= 0) continue;
    const double ratio = a / b;
    const bool bad = r.Target > 0 && ratio > r.Target;
    over += bad;
    if (r.Target > 0)
      std::printf("%-64s %9.3fx %7.2fx%s\n", r.Label.c_str(), ratio, r.Target, bad ? "  OVER" : "");
    else
      std::printf("%-64s %9.3fx %8s\n", r.Label.c_str(), ratio, "report");
  }
  benchmark::Shutdown();
  return over;
}

}  // namespace pelto::bench
