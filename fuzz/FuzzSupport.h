#pragma once
// What the fuzz targets share: the table that names them, the check that
// stops a run at a broken invariant, and ways to cut one input into parts.
//
// Every target takes arbitrary bytes. A target may end quietly when the code
// under test refuses the input with an EPeltoError (that is the sound
// answer to damaged data); any other exception, a sanitizer report or a
// failed FUZZ_CHECK is a fault.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pelto::fuzz {

using TargetFn = void (*)(std::string_view data);

struct Target {
  const char* Name;  // also the folder of its corpus and regression inputs
  TargetFn Run;
};

// Every target, in the order the scripts run them.
const std::vector<Target>& Targets();
// The target of that name; none when there is no such target.
const Target* FindTarget(std::string_view name);

// A broken invariant, raised instead of ending the process once
// SetThrowOnFailure(true) was called (the regression test does, so that one
// bad input fails one test).
class EInvariant : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};
void SetThrowOnFailure(bool on);
// Reports `what` on standard error and aborts (libFuzzer then keeps the
// input), or raises EInvariant.
[[noreturn]] void Fail(const std::string& what);

#define FUZZ_CHECK(cond, what)                                                   \
  do {                                                                           \
    if (!(cond))                                                                 \
      ::pelto::fuzz::Fail(std::string(__FILE__ ":") + std::to_string(__LINE__) + \
                          ": " #cond " -- " + (what));                           \
  } while (0)

// `data` cut at every `separator`; the last part takes the rest, so at most
// `maxParts` parts come back.
std::vector<std::string_view> SplitParts(std::string_view data, std::string_view separator,
                                         std::size_t maxParts);

// Reads option bytes off the front of an input; past the end it gives 0.
class InputBytes {
 public:
  explicit InputBytes(std::string_view data) : data_(data) {}
  std::uint8_t Byte() {
    if (data_.empty()) return 0;
    const auto b = static_cast<std::uint8_t>(data_.front());
    data_.remove_prefix(1);
    return b;
  }
  std::string_view Rest() const { return data_; }

 private:
  std::string_view data_;
};

// For messages: the bytes with everything outside printable ASCII escaped,
// cut to `max` characters.
std::string Printable(std::string_view bytes, std::size_t max = 200);

// The targets.
void FuzzContainer(std::string_view data);
void FuzzEngineLoad(std::string_view data);
void FuzzHistory(std::string_view data);
void FuzzRename(std::string_view data);
void FuzzIgnore(std::string_view data);
void FuzzFileTypes(std::string_view data);
void FuzzJson(std::string_view data);
void FuzzOptions(std::string_view data);
void FuzzRecentProjects(std::string_view data);
void FuzzCommandLine(std::string_view data);
void FuzzTextComparer(std::string_view data);
void FuzzCharDiff(std::string_view data);
void FuzzGitStream(std::string_view data);

// The engine target's input: the repository files in this order, cut at
// kEngineSeparator. A missing or empty part leaves that file out.
inline constexpr std::string_view kEngineSeparator = "\n|PELTO-FILE|\n";
inline constexpr const char* kEngineFiles[] = {
    ".Pelto/History.txt",
    ".Pelto/Index.dat",
    ".Pelto/Cache.dat",
    ".Pelto/Rename.txt",
    ".Pelto/Ignore.txt",
    ".Pelto/Objects/1.dat",
    ".Pelto/Objects/2.dat",
    ".Pelto/Objects/3.dat",
    "a.txt",
    "Sub/b.pas",
};

}  // namespace pelto::fuzz
