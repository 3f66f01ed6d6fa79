// Repository folders crafted to attack: each is refused with a clear
// error, and nothing outside the working copy is read or written.

#include <gtest/gtest.h>

#include <functional>

#include "platform/Files.h"
#include "platform/Process.h"
#include "store/ByteStream.h"
#include "store/Zlib.h"
#include "store/uMyFS.h"
#include "support/WorkingCopy.h"

namespace pelto {
namespace {

using test::WorkingCopy;

// Version 1 holding `name` (written by the program's own writer, then
// changed as the case says).
void WriteVersion(const WorkingCopy& wc, const std::function<void(TMyContaner&)>& shape,
                  const std::function<void(std::string&)>& damage = {}) {
  TMyContaner c;
  c.Version = 1;
  TMyFile& f = c.Files.Add();
  f.SetFileName("a.txt");
  f.LinkVersion = 1;
  f.SetContent(TContent("a\n"));
  f.CalcDigest();
  shape(c);
  std::string bytes = c.SaveToBuffer();
  if (damage) damage(bytes);
  wc.Write(".Pelto/Objects/1.dat", bytes);
  wc.Write(".Pelto/History.txt", "1.dat\r\n");
}

TEST(HostileRepository, RefusedWithAClearError) {
  struct Case {
    const char* what;
    std::function<void(const WorkingCopy&)> make;
    const char* message;  // a part of the one-line error
  };
  auto named = [](const char* name) {
    return [name](const WorkingCopy& wc) {
      WriteVersion(wc, [&](TMyContaner& c) { c.Files[0].SetFileName(name); });
    };
  };
  const Case cases[] = {
      {"parent folder", named("..\\outside.txt"), "outside the working copy"},
      {"deep parent", named("a\\..\\..\\outside.txt"), "outside the working copy"},
      {"absolute", named("/etc/passwd"), "outside the working copy"},
      {"absolute with backslash", named("\\etc\\passwd"), "outside the working copy"},
      {"drive letter", named("C:\\Windows\\x.txt"), "outside the working copy"},
      {"empty component", named("a\\\\b.txt"), "outside the working copy"},
      {"trailing backslash", named("a\\"), "outside the working copy"},
      {"empty name", named(""), "outside the working copy"},
      {"renamed to outside",
       [](const WorkingCopy& wc) {
         WriteVersion(wc, [](TMyContaner& c) {
           c.Files[0].Renamed = true;
           c.Files[0].LinkedFileName = "../../x";
         });
       },
       "outside the working copy"},
      {"link above its version",
       [](const WorkingCopy& wc) {
         WriteVersion(wc, [](TMyContaner& c) { c.Files[0].LinkVersion = 5; });
       },
       "links to version 5"},
      {"link to no version",
       [](const WorkingCopy& wc) {
         WriteVersion(wc, [](TMyContaner& c) { c.Files[0].LinkVersion = -3; });
       },
       "links to version -3"},
      {"huge record count",
       [](const WorkingCopy& wc) {
         WriteVersion(
             wc, [](TMyContaner&) {},
             [](std::string& b) {
               b[45] = b[46] = b[47] = '\xff';  // the record count, after a 45-byte header
               b[48] = '\x7f';
             });
       },
       "record count is larger"},
      {"huge name length",
       [](const WorkingCopy& wc) {
         WriteVersion(
             wc, [](TMyContaner&) {},
             [](std::string& b) {
               // The first record's name count follows the header and the
               // record count.
               b[50] = b[51] = '\xff';
               b[52] = '\x7f';
             });
       },
       "ends early"},
      {"index naming a file outside",
       [](const WorkingCopy& wc) {
         TMyContaner index;
         index.Files.Add().SetFileName("..\\..\\evil.txt");
         wc.Write(".Pelto/Index.dat", index.SaveToBuffer());
       },
       "outside the working copy"},
      {"cache naming a file outside",
       [](const WorkingCopy& wc) {
         WriteVersion(wc, [](TMyContaner&) {});
         TMyContaner cache;
         cache.Version = 1;
         TMyFile& f = cache.Files.Add();
         f.SetFileName("..\\evil.txt");
         f.LinkVersion = 1;
         wc.Write(".Pelto/Cache.dat", cache.SaveToBuffer());
       },
       "outside the working copy"},
      {"pending rename from outside",
       [](const WorkingCopy& wc) {
         WriteVersion(wc, [](TMyContaner&) {});
         wc.Write(".Pelto/Rename.txt", "\"../../etc/passwd\"->\"a.txt\"\r\n");
       },
       "Unsafe file name"},
      {"pending rename to an absolute path",
       [](const WorkingCopy& wc) {
         WriteVersion(wc, [](TMyContaner&) {});
         wc.Write(".Pelto/Rename.txt", "\"a.txt\"->\"/tmp/x\"\r\n");
       },
       "Unsafe file name"},
      {"repository folder is a link",
       [](const WorkingCopy& wc) {
         platform::CreateDirectories(wc / "elsewhere/Objects");
         platform::RunProcess({"ln", "-s", wc / "elsewhere", wc / ".Pelto"});
       },
       "is a link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir outside;
    outside.Write("victim.txt", "untouched");
    WorkingCopy wc;
    c.make(wc);
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"status"}, {"add", "-A"}, {"revert", "--yes", "a.txt"}, {"commit", "-m", "x"}}) {
      const auto r = test::RunCliIn(wc.Path(), args);
      if (r.Code == 0) continue;  // e.g. nothing staged to commit
      EXPECT_EQ(r.Code, 1);
      EXPECT_EQ(r.Err.find('\n'), r.Err.size() - 1) << r.Err;
      if (args[0] == "status") {
        EXPECT_NE(r.Err.find(c.message), std::string::npos) << r.Err;
      }
    }
    EXPECT_EQ(outside.Read("victim.txt"), "untouched");
    EXPECT_EQ(platform::ListDirectory(outside.Path()).size(), 1u);
  }
}

TEST(HostileRepository, LinksInTheWorkingCopyAreNotFollowed) {
  WorkingCopy wc;
  test::TempDir outside;
  outside.Write("victim.txt", "untouched");
  wc.Write("a.txt", "a\n");
  wc.Write("sub/victim.txt", "committed\n");
  wc.CommitAll("base");
  wc.Remove("sub");
  ASSERT_EQ(platform::RunProcess({"ln", "-s", outside.Path(), wc / "sub"}).ExitCode, 0);
  // The committed sub\victim.txt looks missing; reverting it would write
  // through the link.
  EXPECT_NE(wc.Fails({"revert", "--yes", "sub/victim.txt"}).find("leads through the link"),
            std::string::npos);
  EXPECT_EQ(outside.Read("victim.txt"), "untouched");
}

TEST(HostileRepository, AnInflationBombIsRefused) {
  const std::string bomb = ZlibCompress(std::string(64u << 20, '\0'));
  EXPECT_LT(bomb.size(), 100000u);
  try {
    ZlibInflate(bomb, "/r/.Pelto/Objects/3.dat", 1u << 20);
    FAIL();
  } catch (const EPeltoError& e) {
    EXPECT_NE(std::string(e.what()).find("largest content allowed"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("3.dat"), std::string::npos);
  }
  EXPECT_EQ(ZlibInflate(bomb, "x").size(), 64u << 20);  // under the real limit it is a content
}

}  // namespace
}  // namespace pelto
