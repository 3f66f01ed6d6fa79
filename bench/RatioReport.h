#pragma once
// Shared pieces of the benchmarks: a count of the bytes allocated on the
// heap, and a reporter that prints each benchmark's time as a ratio against
// its peer measured in the same run.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace pelto::bench {

// Heap bytes in use now, and the most in use since the last ResetPeak.
std::size_t HeapInUse();
std::size_t HeapPeak();
void ResetPeak();

struct Ratio {
  std::string Label;
  std::string Ours;  // benchmark names as Google Benchmark prints them
  std::string Peer;
};

// Runs the benchmarks selected on the command line, then prints one line
// per ratio whose two benchmarks both ran.
int RunWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios);

}  // namespace pelto::bench
