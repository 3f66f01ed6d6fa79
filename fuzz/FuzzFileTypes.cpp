// FileTypes.list from any bytes: the sections give trimmed, lower-case
// extensions, and every plain extension of the text section makes a name
// with it a text file.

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
      FUZZ_CHECK(types.IsText("Sub\\name" + UpperCase(ext)), Printable(ext));
      FUZZ_CHECK(types.IsText("dir.d/name" + ext), Printable(ext));
    }
    types.IsText(ext);
  }
  FUZZ_CHECK(!types.IsText("no-extension"), "a name without extension is text");
  FUZZ_CHECK(!types.IsText("dir.txt\\name"), "a folder's extension counts");
}

}  // namespace pelto::fuzz
