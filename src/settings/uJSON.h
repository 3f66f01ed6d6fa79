#pragma once
// A small, lenient JSON reader and a compact writer for the settings file.
//
// The document is an ordered list of named members. Strings are kept as
// they stand between their quotes: the reader decodes no escapes, and the
// writer writes every string unchanged, except the few that could not be
// read back that way (one holding a double quote, or ending in a lone
// backslash). Those are written with `\u0022` for `"` and `\u005c` for `\`,
// the only two escapes the reader turns back into characters.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "../platform/Errors.h"
#include "../store/OwningList.h"

namespace pelto {

// A value that cannot be converted to the type asked for.
class EVariantTypeCastError : public EPeltoError {
 public:
  using EPeltoError::EPeltoError;
};

// The kinds of a member's value.
enum : std::uint8_t {
  jkObject = 1,
  jkArray = 2,
  jkString = 3,
  jkNumber = 4,
  jkBoolean = 5,
  jkNull = 6,
};

class TJSON;

// One member: a key with its value. In an array the key is the element's
// position in decimal.
class TObjectJSON {
 public:
  // Text (strings, numbers as written, "true", "false", "null"), an
  // integer (SetInteger), or nothing (objects and arrays).
  using TValue = std::variant<std::monostate, std::string, std::int32_t>;

  TObjectJSON();
  TObjectJSON(std::uint8_t kind, std::string name, TValue value);
  ~TObjectJSON();
  TObjectJSON(const TObjectJSON&) = delete;
  TObjectJSON& operator=(const TObjectJSON&) = delete;

  std::uint8_t Kind = jkString;
  std::string Name;
  TValue Value;

  // The contents of an object or array value, created on first use;
  // creating it makes the member an object.
  TJSON& Nested();
  // The contents when they were created, else null.
  TJSON* NestedIfAny() const { return nested_.get(); }
  // Drops the contents of an object or array value.
  void DropNested();

  // The value as text: an integer in decimal, nothing as "".
  std::string ValueText() const;

 private:
  std::unique_ptr<TJSON> nested_;
};

class TObjectJSONList : public OwningList<TObjectJSON> {};

// One JSON object or array.
class TJSON {
 public:
  TJSON();
  ~TJSON();
  TJSON(const TJSON&) = delete;
  TJSON& operator=(const TJSON&) = delete;

  bool IsArray = false;

  // The members in the order in which they were read or first set.
  TObjectJSONList& Members();
  const TObjectJSONList& Members() const;
  int Count() const { return members_ ? members_->Count() : 0; }

  // Empties the document and reads `text`. Never raises and never reads
  // past the text: at malformed text it stops, keeping what it read.
  void Parse(std::string_view text);
  // The document as one line without spaces; "" when it is empty.
  std::string ToText() const;

  // Replaces the value of the first member named `name` (its kind stays;
  // an object or array becomes a string or number), or appends a string or
  // number member.
  void SetString(std::string_view name, std::string_view text);
  void SetInteger(std::string_view name, std::int32_t number);

  // The first member's value as text; "" when there is none.
  std::string GetString(std::string_view name) const;
  // The first member's value as an integer; 0 when there is none. Raises
  // EVariantTypeCastError when its text is not an integer.
  std::int32_t GetInteger(std::string_view name) const;

  // The first member whose name equals `name` exactly, or null.
  TObjectJSON* Find(std::string_view name) const;

 private:
  std::unique_ptr<TObjectJSONList> members_;
};

// The integer a text stands for: an optional sign and decimal digits in the
// 32-bit range. Raises EVariantTypeCastError otherwise.
std::int32_t VariantTextToInteger(std::string_view text);

}  // namespace pelto
