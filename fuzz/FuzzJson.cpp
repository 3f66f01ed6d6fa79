// The JSON reader from any text: it never raises, the writer's text reads
// back to the same document, and values set by the program read back as
// they were set.

#include "FuzzSupport.h"
#include "settings/uJSON.h"

namespace pelto::fuzz {

namespace {

// Asks every member of a document for its value, as the options code does.
void ReadMembers(const TJSON& doc, int depth) {
  for (const TObjectJSON& m : doc.Members()) {
    FUZZ_CHECK(m.Kind >= jkObject && m.Kind <= jkNull, "member kind");
    doc.GetString(m.Name);
    try {
      doc.GetInteger(m.Name);
    } catch (const EVariantTypeCastError&) {
    }
    FUZZ_CHECK(doc.Find(m.Name) != nullptr, Printable(m.Name));
    if (const TJSON* nested = m.NestedIfAny(); nested && depth < 8) ReadMembers(*nested, depth + 1);
  }
}

}  // namespace

void FuzzJson(std::string_view data) {
  TJSON first;
  first.Parse(data);
  ReadMembers(first, 0);
  const std::string written = first.ToText();
  TJSON second;
  second.Parse(written);
  FUZZ_CHECK(second.Count() == first.Count(), "members lost: " + Printable(written));
  FUZZ_CHECK(second.ToText() == written,
             "the written text reads back otherwise: " + Printable(written));

  // Any text set as a string or number of a fresh key reads back as it was
  // set (numbers as integers).
  const auto cut = data.find('\n');
  const std::string_view key = data.substr(0, std::min<std::size_t>(cut, 64));
  const std::string_view value = cut == std::string_view::npos ? "" : data.substr(cut + 1);
  TJSON doc;
  doc.SetString(key, value);
  doc.SetInteger(std::string(key) + "#n", static_cast<std::int32_t>(data.size()) - 1000);
  TJSON back;
  back.Parse(doc.ToText());
  FUZZ_CHECK(back.Count() == 2, "set members lost: " + Printable(doc.ToText()));
  FUZZ_CHECK(back.GetString(key) == value,
             "a set string reads back otherwise: " + Printable(value));
  FUZZ_CHECK(
      back.GetInteger(std::string(key) + "#n") == static_cast<std::int32_t>(data.size()) - 1000,
      "a set integer reads back otherwise");
}

}  // namespace pelto::fuzz
