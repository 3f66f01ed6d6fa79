/*
 * Builds and starts the comparison that the options choose. A registry holds one instance of each
 * comparer kind. GetComparer finds the instance for the options' type, clears its sides and copies
 * in the program and parameters, and LaunchComparison then gives it the comparison's sides and
 * calls Launch. An outside comparer builds a parameter string with quoted file names and titles,
 * splits it into words the way a shell would, and starts the program detached. The internal kind
 * starts nothing.
 */
#include "compare/uCompareUtils.h"

#include <memory>

#include "platform/Process.h"
#include "settings/uOptions.h"
#include "store/Names.h"

namespace pelto {

namespace {

// A file name or title between double quotes. Names hold no quotes as a
// rule; should one hold a '"', or a '\' that the splitting would take as
// an escape, it is escaped so that the name still arrives as one argument
// and cannot add switches of its own.
std::string Quoted(std::string_view s) {
  std::string out = "\"";
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') {
      out += "\\\"";
    } else if (c == '\\') {
      const bool last = i + 1 == s.size();
      const char next = last ? '\0' : s[i + 1];
      if (last || next == '"' || next == '\\' || next == '$' || next == '`' || next == '\n')
        out += "\\\\";
      else
        out.push_back(c);
    } else {
      out.push_back(c);
    }
  }
  return out + "\"";
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}

}  // namespace

// ---- kinds ------------------------------------------------------------------

bool TInternalComparer::Compare() {
  // Nothing is started here, so the result is false, as it is for any comparer that starts
  // nothing.
  return false;
}

void TInternalComparer::Launch() {
  throw EComparerError("The comparison window is not available here.");
}

std::vector<std::string> TOutsideComparer::CommandLine() const {
  std::vector<std::string> argv{ExeFileName};
  // The parameter string never goes through a shell: SplitCommandWords removes its quotes and
  // backslashes, and an unmatched quote raises EComparerError from here through Launch.
  for (std::string& word : SplitCommandWords(GetParams())) argv.push_back(std::move(word));
  return argv;
}

bool TOutsideComparer::Compare() {
  try {
    Launch();
    return true;
  } catch (const EPeltoError&) {
    // EComparerError derives from EPeltoError, so this also catches a missing program and an
    // unmatched quote, and Compare stays silent.
    return false;
  }
}

void TOutsideComparer::Launch() {
  if (TrimControls(ExeFileName).empty())
    throw EComparerError(
        Format("No program is set for the comparer \"%s\". Choose one in the options.",
               GetName().c_str()));
  platform::SpawnDetached(CommandLine());
}

std::string TPlainComparer::GetParams() const {
  // The double space before Params adds no empty word, because a run of blanks splits as one
  // separator, and an empty Params adds no word at all.
  return Quoted(LeftFileName) + " " + Quoted(RightFileName) + "  " + Params;
}

std::string TTitledComparer::GetParams() const {
  std::string flags;
  if (LeftReadOnly) flags = "-leftreadonly";
  // When only the right side is read-only, flags begins with a space. Splitting collapses that
  // space, and both flags give "-leftreadonly -rightreadonly".
  if (RightReadOnly) flags += " -rightreadonly";
  return Quoted(LeftFileName) + " -title1=" + Quoted(LeftTitle) + " " + Quoted(RightFileName) +
         " -title2=" + Quoted(RightTitle) + " " + flags + " " + Params;
}

// ---- registry ---------------------------------------------------------------

TComparers::TComparers() {
  Add(std::make_unique<TInternalComparer>());
  Add(std::make_unique<TUserExternalComparer>());
  Add(std::make_unique<TAraxisComparer>());
  Add(std::make_unique<TBeyond3Comparer>());
  Add(std::make_unique<TBeyond4Comparer>());
}

TExternalComparer* TComparers::GetComparer(const TOptions* options) const {
  if (!options) return nullptr;
  // A kind is matched by its dynamic type, not by its place in the list. No kind derives from
  // another kind, so each comparer type matches one instance at most.
  const auto isKind = [&](TExternalComparer& c) -> bool {
    switch (options->ComparerType) {
      case ctInternal:
        return dynamic_cast<TInternalComparer*>(&c) != nullptr;
      case ctUserDefined:
        return dynamic_cast<TUserExternalComparer*>(&c) != nullptr;
      case ctAraxisMerge:
        return dynamic_cast<TAraxisComparer*>(&c) != nullptr;
      case ctBeyondCompare3:
        return dynamic_cast<TBeyond3Comparer*>(&c) != nullptr;
      case ctBeyondCompare4:
        return dynamic_cast<TBeyond4Comparer*>(&c) != nullptr;
      default:
        return false;
    }
  };
  for (TExternalComparer& c : *this) {
    if (!isKind(c)) continue;
    // The sides are cleared first so that files and titles from an earlier comparison do not carry
    // over into the next one.
    c.SetComparison({});
    c.ExeFileName = options->ComparerFileName;
    c.Params = options->ComparerParams;
    return &c;
  }
  return nullptr;
}

TComparers& Comparers() {
  // The registry is built on the first call and shared by every later call.
  static TComparers comparers;
  return comparers;
}

TExternalComparer* GetComparer(const TOptions* options) {
  return Comparers().GetComparer(options);
}

void LaunchComparison(TExternalComparer& comparer, const TComparison& comparison) {
  comparer.SetComparison(comparison);
  comparer.Launch();
}

// ---- word splitting -----------------------------------------------------------

std::vector<std::string> SplitCommandWords(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  size_t i = 0;
  // This builds the error and does not throw it; each unmatched quote throws what it returns.
  const auto unmatched = [&] {
    return EComparerError(
        Format("The parameters of the comparison program have a quote without its end: %.*s",
               static_cast<int>(text.size()), text.data()));
  };
  while (i < text.size()) {
    const char c = text[i];
    if (IsBlank(c)) {
      // inWord, not a non-empty word, decides whether a word ends here. This lets a quoted empty
      // word count, so a '' b gives the three words a, an empty word and b.
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
      ++i;
    } else if (c == '\\') {
      // Outside quotes, a backslash followed by a newline joins the two lines and adds nothing to
      // the word.
      if (i + 1 < text.size() && text[i + 1] == '\n') {  // a continued line
        i += 2;
        continue;
      }
      inWord = true;
      // Outside quotes a backslash takes the next character literally, whatever it is. A backslash
      // at the end of the text stays as it is.
      if (i + 1 < text.size()) {
        word.push_back(text[i + 1]);
        i += 2;
      } else {
        word.push_back('\\');
        ++i;
      }
    } else if (c == '\'') {
      // Between single quotes every character is literal, backslashes included, up to the next
      // single quote.
      const size_t end = text.find('\'', i + 1);
      if (end == std::string_view::npos) throw unmatched();
      word.append(text.substr(i + 1, end - i - 1));
      inWord = true;
      i = end + 1;
    } else if (c == '"') {
      inWord = true;
      ++i;
      for (;;) {
        if (i >= text.size()) throw unmatched();
        const char d = text[i];
        if (d == '"') {
          ++i;
          break;
        }
        // Inside double quotes only '"', '\', '$' and '`' are escaped, and a backslash-newline is
        // dropped. Any other backslash stays in the word, which is what Quoted relies on.
        if (d == '\\' && i + 1 < text.size()) {
          const char e = text[i + 1];
          if (e == '"' || e == '\\' || e == '$' || e == '`') {
            word.push_back(e);
            i += 2;
            continue;
          }
          if (e == '\n') {
            i += 2;
            continue;
          }
        }
        word.push_back(d);
        ++i;
      }
    } else {
      word.push_back(c);
      inWord = true;
      ++i;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

}  // namespace pelto
