#include <gtest/gtest.h>

#include "store/uMyFileTypes.h"

namespace pelto {
namespace {

TEST(FileTypes, ClassifiesByLastExtension) {
  struct Case {
    const char* list;  // nullptr: the built-in defaults
    const char* name;
    bool text;
  };
  const Case cases[] = {
      {nullptr, "Unit1.PAS", true},
      {nullptr, "setup.exe", false},
      {nullptr, "notes", false},
      {nullptr, "dir.txt\\readme", false},
      {nullptr, "archive.tar.txt", true},
      {nullptr, "archive.txt.gz", false},
      {"[binary]\r\n.exe\r\n", "a.txt", false},
      {"  [TEXT]  \n .MD \n", "readme.md", true},
      {".md\n[text]\n.c\n", "x.md", false},  // before the first section: ignored
      {".md\n[text]\n.c\n", "x.C", true},
      {"[text]\nmd\n", "x.md", false},  // an entry without its dot never matches
      {"[text]\n.a\n[binary]\n.b\n[TEXT]\n.c\n", "f.c", true},
      {"", "a.txt", false},  // an empty file leaves no text extension
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.list ? c.list : "(defaults)") + " / " + c.name);
    TMyFileTypes types;
    if (c.list) types.LoadFromText(c.list);
    EXPECT_EQ(types.IsText(c.name), c.text);
  }
}

TEST(FileTypes, MissingFileKeepsTheDefaults) {
  TMyFileTypes types;
  types.LoadFromFile("/nonexistent/FileTypes.list");
  EXPECT_EQ(types.TextExtensions.size(), 10u);
  EXPECT_EQ(types.BinaryExtensions.size(), 3u);
}

}  // namespace
}  // namespace pelto
