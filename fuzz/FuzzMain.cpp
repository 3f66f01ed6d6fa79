// The libFuzzer entry of one target; PELTO_FUZZ_TARGET names it.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "FuzzSupport.h"

namespace {

// The lookup runs once per process and the result is kept. An unknown target name aborts on the
// first input.
pelto::fuzz::TargetFn TheTarget() {
  static const pelto::fuzz::Target* target = pelto::fuzz::FindTarget(PELTO_FUZZ_TARGET);
  if (!target) {
    std::fprintf(stderr, "no fuzz target named %s\n", PELTO_FUZZ_TARGET);
    std::abort();
  }
  return target->Run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The fuzzer's bytes are viewed in place as text. Returning 0 tells libFuzzer to keep running.
  TheTarget()(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
