#pragma once
// The comparer kinds: the program's own side-by-side window, or an outside
// comparison program started with the command line its kind prescribes.
// One instance of each kind lives in the registry `Comparers()`; the
// options choose which one `GetComparer` hands out. The engine describes
// what to compare (TComparison, engine/uShowChanges.h); a comparer shows
// it.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "../engine/uShowChanges.h"
#include "../platform/Errors.h"
#include "../store/OwningList.h"

namespace pelto {

class TOptions;

// A comparison that cannot be started; the message says why.
class EComparerError : public EPeltoError {
 public:
  using EPeltoError::EPeltoError;
};

// A comparer holds the comparison it shows (titles, files and read-only
// flags of both sides) and the program that shows it.
class TExternalComparer : public TComparison {
 public:
  virtual ~TExternalComparer() = default;

  std::string ExeFileName;  // the outside program (ComparerFileName)
  std::string Params;       // extra parameters (ComparerParams)

  // Takes the sides of `comparison`, keeping the program.
  void SetComparison(const TComparison& comparison) {
    static_cast<TComparison&>(*this) = comparison;
  }

  virtual std::string GetName() const = 0;
  // The program's own side-by-side view, which the front end shows, rather
  // than an outside program.
  virtual bool Internal() const { return false; }
  // Runs the comparison. Failures stay silent: the result is false when
  // nothing could be started.
  virtual bool Compare() = 0;
  // Runs the comparison, raising EComparerError or EPeltoError with the
  // reason when it cannot be started, for callers that report failures.
  virtual void Launch() = 0;
};

// The side-by-side view. Nothing is started here: the workspace hands the
// comparison to the front end, which shows it in its own view.
class TInternalComparer : public TExternalComparer {
 public:
  std::string GetName() const override { return "Internal"; }
  bool Internal() const override { return true; }
  bool Compare() override;
  void Launch() override;
};

// An outside program, started detached with `ExeFileName` and the words of
// `GetParams()`; the program does not wait for it.
class TOutsideComparer : public TExternalComparer {
 public:
  // The parameter string handed to the program.
  virtual std::string GetParams() const = 0;
  // The program and its arguments: the parameter string split as a POSIX
  // shell splits words.
  std::vector<std::string> CommandLine() const;

  bool Compare() override;
  void Launch() override;
};

// "LeftFile" "RightFile"  Params
class TPlainComparer : public TOutsideComparer {
 public:
  std::string GetParams() const override;
};

// "LeftFile" -title1="LeftTitle" "RightFile" -title2="RightTitle" flags Params
// Beyond Compare on Linux takes its switches with '-'.
class TTitledComparer : public TOutsideComparer {
 public:
  std::string GetParams() const override;
};

class TUserExternalComparer : public TPlainComparer {
 public:
  std::string GetName() const override { return "User"; }
};
class TAraxisComparer : public TPlainComparer {
 public:
  std::string GetName() const override { return "Araxis Merge"; }
};
class TBeyond3Comparer : public TTitledComparer {
 public:
  std::string GetName() const override { return "Beyond Compare 3"; }
};
class TBeyond4Comparer : public TTitledComparer {
 public:
  std::string GetName() const override { return "Beyond Compare 4"; }
};

// One instance of each kind, in the order of the comparer types 0 to 4.
class TComparers : public OwningList<TExternalComparer> {
 public:
  TComparers();
  // The instance for the options' comparer type, reset for a new
  // comparison: titles, file names and read-only flags cleared, program
  // and parameters taken from the options. None without options or for a
  // type that has no kind.
  TExternalComparer* GetComparer(const TOptions* options) const;
};

// The registry for the whole run.
TComparers& Comparers();
TExternalComparer* GetComparer(const TOptions* options);

// Hands `comparison` to `comparer` and runs it as Launch does ("Show
// Changes").
void LaunchComparison(TExternalComparer& comparer, const TComparison& comparison);

// The words of `text` as a POSIX shell splits them, with quotes and
// backslashes removed; nothing is expanded. Raises EComparerError for a
// quote without its end.
std::vector<std::string> SplitCommandWords(std::string_view text);

}  // namespace pelto
