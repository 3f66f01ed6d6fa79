// FileTypes.list from any bytes: the sections give trimmed, lower-case
// extensions, and every plain extension of the text section makes a name
// with it a text file whatever it holds.

#include "FuzzSupport.h"
#include "store/Names.h"
#include "store/uMyFileTypes.h"

namespace pelto::fuzz {

void FuzzFileTypes(std::string_view data) {
  TMyFileTypes types;
  types.LoadFromText(data);
  for (const auto* list : {&types.TextExtensions, &types.BinaryExtensions}) {
    for (const std::string& ext : *list) {
      FUZZ_CHECK(!ext.empty(), "an empty extension");
      FUZZ_CHECK(ext == std::string(TrimControls(ext)), Printable(ext));
      FUZZ_CHECK(ext == LowerCase(ext), Printable(ext));
      FUZZ_CHECK(ext != "[text]" && ext != "[binary]", Printable(ext));
    }
  }
  for (const std::string& ext : types.TextExtensions) {
    const bool plain =
        ext.size() > 1 && ext[0] == '.' && ext.find_first_of(".\\/:", 1) == std::string::npos;
    if (plain) {
      FUZZ_CHECK(types.IsText("Sub\\name" + UpperCase(ext), {data}), Printable(ext));
      FUZZ_CHECK(types.IsText("dir.d/name" + ext, {data}), Printable(ext));
    }
    types.IsText(ext, {data});
  }
  const bool nul = data.substr(0, kTextSniffSize).find('\0') != std::string_view::npos;
  FUZZ_CHECK(types.IsText("no-extension", {data}) == !nul, "a name without extension");
  FUZZ_CHECK(types.IsText("dir.txt\\name", {data}) == !nul, "a folder's extension counts");
}

}  // namespace pelto::fuzz
