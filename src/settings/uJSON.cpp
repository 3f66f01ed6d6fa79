/*
 * Reads a lenient form of JSON into a tree of TJSON documents made of TObjectJSON members, and
 * writes such a tree back as compact text. The Reader walks the text with one position and appends
 * members to the document it is given as it goes. For an object or array value it descends into
 * the member's Nested() document. Writing mirrors this: WriteDocument and WriteValue call each
 * other down the tree, and every string and key passes through WriteString. The Set and Get
 * methods look up members by name with Find, and GetInteger converts stored text through
 * VariantTextToInteger.
 */
#include "settings/uJSON.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "store/Names.h"

namespace pelto {

namespace {

// Deeper nesting than this is refused rather than risking the stack on a
// hostile file; the program's own files nest one level at most.
constexpr int kMaxDepth = 200;

// The one message used for every failed text-to-integer conversion, whatever the text held.
constexpr const char* kIntegerCastError =
    "Could not convert variant of type (String) into type (Integer)";

bool IsWhitespace(char c) {
  // Vertical tab is not in this set, so the reader stops at one.
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Where a backslash escape starting at `i` ends, by the reader's rule: it
// covers the next character, or "u" and four more. May pass `text`'s end.
size_t EscapeEnd(std::string_view text, size_t i) {
  return (i + 1 < text.size() && text[i + 1] == 'u') ? i + 6 : i + 2;
}

// The one escape the reader decodes at `i`, or 0.
char DecodedEscape(std::string_view text, size_t i) {
  const std::string_view rest = text.substr(i);
  // The hex digits for a quote have no letters, so only the backslash form needs both cases.
  if (rest.starts_with("\\u0022")) return '"';
  if (rest.starts_with("\\u005c") || rest.starts_with("\\u005C")) return '\\';
  return 0;
}

// The value of the raw text between a string's quotes.
std::string DecodeString(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  size_t i = 0;
  while (i < raw.size()) {
    if (raw[i] != '\\') {
      out.push_back(raw[i++]);
      continue;
    }
    // A nonzero result means one of the two six-character escapes matched.
    if (const char c = DecodedEscape(raw, i)) {
      out.push_back(c);
      i += 6;
      continue;
    }
    const size_t end = std::min(EscapeEnd(raw, i), raw.size());
    out.append(raw.substr(i, end - i));
    i = end;
  }
  return out;
}

// Whether `value` written between quotes as it stands reads back as itself.
bool ReadsBackRaw(std::string_view value) {
  size_t i = 0;
  while (i < value.size()) {
    if (value[i] == '"') return false;
    // Skips escapes the same way Reader::String does, so a quote just after a backslash is part of
    // an escape and not the string's end.
    i = value[i] == '\\' ? EscapeEnd(value, i) : i + 1;
  }
  return i == value.size() && DecodeString(value) == value;
}

void WriteString(std::string& out, std::string_view value) {
  out.push_back('"');
  if (ReadsBackRaw(value)) {
    out.append(value);
  } else {
    for (char c : value) {
      if (c == '"')
        out.append("\\u0022");
      else if (c == '\\')
        out.append("\\u005c");
      else
        out.push_back(c);
    }
  }
  out.push_back('"');
}

// Whether `text` is a number as the reader accepts it.
bool IsNumberText(std::string_view text) {
  // Same grammar as Reader::Number, but the whole text must match. "+007.5e-2" passes; ".5", "5."
  // and "1e" fail.
  size_t i = 0;
  auto digits = [&] {
    const size_t start = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    return i > start;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  if (!digits()) return false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == text.size();
}

// `value` with the pattern "0.####": at most four decimals, rounded half
// away from zero on its shortest decimal form, without trailing zeros.
std::string FormatNumber(double value) {
  char buf[512];
  // Fixed notation with no precision gives the shortest text that reads back as the same double.
  // 512 bytes hold the longest such text, about 309 integer digits plus decimals.
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  std::string text(buf, res.ptr);
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) text.erase(0, 1);
  const size_t dot = text.find('.');
  std::string intPart = dot == std::string::npos ? text : text.substr(0, dot);
  std::string frac = dot == std::string::npos ? std::string() : text.substr(dot + 1);
  if (frac.size() > 4) {
    // The sign is removed first, so rounding up on the magnitude rounds half away from zero.
    const bool up = frac[4] >= '5';
    frac.resize(4);
    if (up) {
      // Example: 2.34565 gives digits "23456", which becomes "23457", so int "2" and frac "3457".
      // For 9.99996 every digit of "99999" turns to 0, a '1' is put in front, and the result is
      // int "10" with frac "0000".
      std::string digits = intPart + frac;
      int i = static_cast<int>(digits.size()) - 1;
      for (; i >= 0; --i) {
        if (digits[static_cast<size_t>(i)] == '9') {
          digits[static_cast<size_t>(i)] = '0';
        } else {
          ++digits[static_cast<size_t>(i)];
          break;
        }
      }
      if (i < 0) digits.insert(digits.begin(), '1');
      intPart = digits.substr(0, digits.size() - 4);
      frac = digits.substr(digits.size() - 4);
    }
  }
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  std::string out = intPart;
  if (!frac.empty()) out += "." + frac;
  // Catches results that round to zero, such as -0.00001 or -0.0, so "-0" is never written.
  if (out.find_first_not_of("0.") == std::string::npos) return "0";
  return negative ? "-" + out : out;
}

// Declared ahead because WriteValue and WriteDocument call each other.
void WriteDocument(std::string& out, const TJSON& doc);

void WriteValue(std::string& out, const TObjectJSON& member, bool inObject) {
  switch (member.Kind) {
    case jkObject:
    case jkArray: {
      const TJSON* nested = member.NestedIfAny();
      const bool empty = !nested || nested->Count() == 0;
      // An empty object that is a member of an object is written as the empty string "" and not as
      // {}. Inside an array, an empty object still writes {}.
      if (empty && inObject && member.Kind == jkObject) {
        out.append("\"\"");
      } else if (!nested) {
        out.append(member.Kind == jkArray ? "[]" : "{}");
      } else {
        WriteDocument(out, *nested);
      }
      return;
    }
    case jkNumber: {
      // Integers stored by SetInteger are written as decimal with no reformatting.
      if (const auto* n = std::get_if<std::int32_t>(&member.Value)) {
        out.append(std::to_string(*n));
        return;
      }
      const std::string text = member.ValueText();
      // Number text is reformatted: "1e3" becomes "1000" and "0.123456" becomes "0.1235".
      if (IsNumberText(text)) {
        double v = 0;
        // from_chars takes no leading '+', so it is skipped.
        const char* first = text.data() + (text[0] == '+' ? 1 : 0);
        const auto res = std::from_chars(first, text.data() + text.size(), v);
        // Beyond the range of a double the number is kept as it was written.
        if (res.ec == std::errc() && std::isfinite(v))
          out.append(FormatNumber(v));
        else
          out.append(text);
        return;
      }
      // Text that is no number stays a string rather than break the file.
      WriteString(out, text);
      return;
    }
    case jkBoolean: {
      // Comparison ignores case. Any other text on a boolean member is written quoted.
      const std::string text = LowerCase(member.ValueText());
      if (text == "true" || text == "false")
        out.append(text);
      else
        WriteString(out, member.ValueText());
      return;
    }
    case jkNull:
      out.append("null");
      return;
    case jkString:
      WriteString(out, member.ValueText());
      return;
    default:
      // A kind outside the enum is written as null.
      out.append("null");
      return;
  }
}

void WriteDocument(std::string& out, const TJSON& doc) {
  const bool isArray = doc.IsArray;
  out.push_back(isArray ? '[' : '{');
  bool first = true;
  for (const TObjectJSON& member : doc.Members()) {
    if (!first && out.back() != ',') out.push_back(',');
    first = false;
    if (!isArray) {
      // Keys go through WriteString too. Array elements carry no written key, and the reader
      // numbers them again from 0.
      WriteString(out, member.Name);
      out.push_back(':');
    }
    WriteValue(out, member, !isArray);
  }
  out.push_back(isArray ? ']' : '}');
}

// The reader: every step returns false at the first fault, leaving what it
// added in place. Positions never go past the text when characters are read.
class Reader {
 public:
  // Keeps a view only: the text must outlive the Reader.
  explicit Reader(std::string_view text) : s_(text) {}

  bool Document(TJSON& doc) {
    // Only a '[' at the very first character makes an array. With leading whitespace or a '#'
    // line, Object runs instead and fails at the '['.
    if (!s_.empty() && s_[0] == '[') {
      doc.IsArray = true;
      return Array(doc, 0);
    }
    return Object(doc, 0);
  }

 private:
  bool AtEnd() const { return p_ >= s_.size(); }
  char Peek() const { return s_[p_]; }

  // A '#' starts a comment that runs to the end of the line.
  void Skip() {
    while (!AtEnd()) {
      const char c = Peek();
      if (IsWhitespace(c)) {
        ++p_;
      } else if (c == '#') {
        while (!AtEnd() && Peek() != '\n' && Peek() != '\r') ++p_;
      } else {
        break;
      }
    }
  }

  bool Eat(char c) {
    Skip();
    if (AtEnd() || Peek() != c) return false;
    ++p_;
    return true;
  }

  // A string token; `raw` is the text between its quotes.
  bool String(std::string_view& raw) {
    // Skips no whitespace itself; callers skip before calling it.
    if (AtEnd() || Peek() != '"') return false;
    const size_t start = ++p_;
    while (p_ < s_.size()) {
      const char c = s_[p_];
      if (c == '"') {
        raw = s_.substr(start, p_ - start);
        ++p_;
        return true;
      }
      // Running past the end through an escape ends the loop, so an unterminated string returns
      // false.
      p_ = c == '\\' ? EscapeEnd(s_, p_) : p_ + 1;
    }
    return false;
  }

  bool Digits() {
    const size_t start = p_;
    while (!AtEnd() && IsDigit(Peek())) ++p_;
    return p_ > start;
  }

  // Only checks the form and returns the text; no value is computed. "1." and "-" fail.
  bool Number(std::string_view& text) {
    const size_t start = p_;
    if (!AtEnd() && (Peek() == '+' || Peek() == '-')) ++p_;
    if (!Digits()) return false;
    if (!AtEnd() && Peek() == '.') {
      ++p_;
      if (!Digits()) return false;
    }
    if (!AtEnd() && (Peek() == 'e' || Peek() == 'E')) {
      ++p_;
      if (!AtEnd() && (Peek() == '+' || Peek() == '-')) ++p_;
      if (!Digits()) return false;
    }
    text = s_.substr(start, p_ - start);
    return true;
  }

  bool Literal(std::string_view word) {
    // Callers call this only when not at the end, so the subtraction cannot wrap.
    if (s_.size() - p_ < word.size()) return false;
    // Matches regardless of case: "TRUE" and "Null" are accepted, and the stored text is always
    // the lowercase word.
    if (LowerCase(s_.substr(p_, word.size())) != word) return false;
    p_ += word.size();
    return true;
  }

  bool Value(TJSON& doc, std::string name, int depth) {
    Skip();
    if (AtEnd()) return false;
    // Moves `name` into the member, so each path calls it at most once.
    auto add = [&](std::uint8_t kind, TObjectJSON::TValue value) -> TObjectJSON& {
      return doc.Members().Add(
          std::make_unique<TObjectJSON>(kind, std::move(name), std::move(value)));
    };
    const char c = Peek();
    if (c == '"') {
      std::string_view raw;
      if (!String(raw)) return false;
      add(jkString, DecodeString(raw));
      return true;
    }
    if (IsDigit(c) || c == '+' || c == '-') {
      std::string_view text;
      if (!Number(text)) return false;
      add(jkNumber, std::string(text));
      return true;
    }
    if (c == 't' || c == 'T' || c == 'f' || c == 'F' || c == 'n' || c == 'N') {
      const char lower = LowerAscii(c);
      const std::string_view word = lower == 't' ? "true" : lower == 'f' ? "false" : "null";
      if (!Literal(word)) return false;
      add(lower == 'n' ? jkNull : jkBoolean, std::string(word));
      return true;
    }
    if (c == '{' || c == '[') {
      // depth counts containers opened below the top. At kMaxDepth the reader fails rather than
      // adding a member.
      if (depth >= kMaxDepth) return false;
      TObjectJSON& member = add(c == '{' ? jkObject : jkArray, std::monostate{});
      TJSON& nested = member.Nested();
      if (c == '[') {
        // Nested() just set the kind to object when it created the document, so an array's kind
        // has to be put back here.
        member.Kind = jkArray;
        nested.IsArray = true;
        return Array(nested, depth + 1);
      }
      return Object(nested, depth + 1);
    }
    return false;
  }

  // Commas are optional and a trailing comma is accepted: {"a":1 "b":2,} reads. Two commas in a
  // row fail, because the second is read where a key should be.
  bool Object(TJSON& doc, int depth) {
    if (!Eat('{')) return false;
    for (;;) {
      Skip();
      if (AtEnd()) return false;
      if (Peek() == '}') {
        ++p_;
        return true;
      }
      std::string_view key;
      if (!String(key)) return false;
      if (!Eat(':')) return false;
      // Keys are decoded like string values. Duplicate keys are all kept in order, and Find
      // returns the first.
      if (!Value(doc, DecodeString(key), depth)) return false;
      Skip();
      if (!AtEnd() && Peek() == ',') ++p_;
    }
  }

  bool Array(TJSON& doc, int depth) {
    if (!Eat('[')) return false;
    int index = 0;
    for (;;) {
      Skip();
      if (AtEnd()) return false;
      if (Peek() == ']') {
        ++p_;
        return true;
      }
      // Elements are named "0", "1", ... in the order they are read.
      if (!Value(doc, std::to_string(index++), depth)) return false;
      Skip();
      if (!AtEnd() && Peek() == ',') ++p_;
    }
  }

  std::string_view s_;
  size_t p_ = 0;
};

}  // namespace

// ---- TObjectJSON ------------------------------------------------------------

TObjectJSON::TObjectJSON() = default;
TObjectJSON::TObjectJSON(std::uint8_t kind, std::string name, TValue value)
    : Kind(kind), Name(std::move(name)), Value(std::move(value)) {}
TObjectJSON::~TObjectJSON() = default;

TJSON& TObjectJSON::Nested() {
  // The document is created once. Creating it sets Kind to object but leaves Value as it was.
  if (!nested_) {
    nested_ = std::make_unique<TJSON>();
    Kind = jkObject;
  }
  return *nested_;
}

void TObjectJSON::DropNested() {
  // Kind is left unchanged; callers set it.
  nested_.reset();
}

std::string TObjectJSON::ValueText() const {
  if (const auto* s = std::get_if<std::string>(&Value)) return *s;
  if (const auto* n = std::get_if<std::int32_t>(&Value)) return std::to_string(*n);
  return {};
}

// ---- TJSON ------------------------------------------------------------------

TJSON::TJSON() = default;
TJSON::~TJSON() = default;

TObjectJSONList& TJSON::Members() {
  // The list is created on first non-const use. The const overload returns a shared empty list, so
  // reading never allocates.
  if (!members_) members_ = std::make_unique<TObjectJSONList>();
  return *members_;
}

const TObjectJSONList& TJSON::Members() const {
  static const TObjectJSONList kNone;
  return members_ ? *members_ : kNone;
}

void TJSON::Parse(std::string_view text) {
  if (members_) members_->Clear();
  IsArray = false;
  // The success flag is dropped: members read before a fault stay in the document.
  Reader(text).Document(*this);
}

std::string TJSON::ToText() const {
  // An empty document gives "" and not "{}".
  if (Count() == 0) return {};
  std::string out;
  WriteDocument(out, *this);
  return out;
}

TObjectJSON* TJSON::Find(std::string_view name) const {
  // Linear search, exact case, first match.
  for (TObjectJSON& member : Members())
    if (member.Name == name) return &member;
  return nullptr;
}

void TJSON::SetString(std::string_view name, std::string_view text) {
  if (TObjectJSON* member = Find(name)) {
    // Only container kinds change. A number member keeps jkNumber, and WriteValue then writes text
    // such as "x" quoted, because it fails IsNumberText.
    if (member->Kind == jkObject || member->Kind == jkArray) {
      member->DropNested();
      member->Kind = jkString;
    }
    member->Value = std::string(text);
    return;
  }
  Members().Add(std::make_unique<TObjectJSON>(jkString, std::string(name), std::string(text)));
}

void TJSON::SetInteger(std::string_view name, std::int32_t number) {
  if (TObjectJSON* member = Find(name)) {
    if (member->Kind == jkObject || member->Kind == jkArray) {
      member->DropNested();
      member->Kind = jkNumber;
    }
    // A string member given an integer keeps jkString, so 5 is written as "5".
    member->Value = number;
    return;
  }
  Members().Add(std::make_unique<TObjectJSON>(jkNumber, std::string(name), number));
}

std::string TJSON::GetString(std::string_view name) const {
  const TObjectJSON* member = Find(name);
  return member ? member->ValueText() : std::string();
}

std::int32_t TJSON::GetInteger(std::string_view name) const {
  const TObjectJSON* member = Find(name);
  if (!member) return 0;
  if (const auto* n = std::get_if<std::int32_t>(&member->Value)) return *n;
  // Text read from the file: "12" gives 12, while "1.5" or "true" raise.
  if (const auto* s = std::get_if<std::string>(&member->Value)) return VariantTextToInteger(*s);
  return 0;  // an object or array has no value, which converts to 0
}

std::int32_t VariantTextToInteger(std::string_view text) {
  // from_chars takes a '-' but no '+'.
  if (text.empty()) throw EVariantTypeCastError(kIntegerCastError);
  const bool plus = text[0] == '+';
  const std::string_view digits = plus ? text.substr(1) : text;
  const size_t firstDigit = !plus && digits[0] == '-' ? 1 : 0;
  // Without this check, "+-5" would reach from_chars as "-5" and give -5. The check also turns
  // away "-" and " 5".
  if (digits.size() <= firstDigit || !IsDigit(digits[firstDigit]))
    throw EVariantTypeCastError(kIntegerCastError);
  std::int32_t value = 0;
  const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Out of the 32-bit range ("2147483648") or trailing text ("5 ") raises.
  if (res.ec != std::errc() || res.ptr != digits.data() + digits.size())
    throw EVariantTypeCastError(kIntegerCastError);
  return value;
}

}  // namespace pelto
