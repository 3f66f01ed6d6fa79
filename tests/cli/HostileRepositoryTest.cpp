// Repository folders crafted to attack: each is refused with a clear
// error, and nothing outside the working copy is read or written.

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>

#include "platform/Files.h"
#include "store/ByteStream.h"
#include "store/Zlib.h"
#include "store/uMyFS.h"
#include "support/RunProcess.h"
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
         test::RunProcess({"ln", "-s", wc / "elsewhere", wc / ".Pelto"});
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
  ASSERT_EQ(test::RunProcess({"ln", "-s", outside.Path(), wc / "sub"}).ExitCode, 0);
  // The committed sub\victim.txt looks missing; reverting it would write
  // through the link.
  EXPECT_NE(wc.Fails({"revert", "--yes", "sub/victim.txt"}).find("leads through the link"),
            std::string::npos);
  EXPECT_EQ(outside.Read("victim.txt"), "untouched");
}

// A zlib stream of 1.9 GiB of zeros, 1.9 MB long, made in no time: one
// compressed MiB repeated (each piece starts afresh, so the copies can
// follow each other). Its end is never reached: a reader stops long before.
std::string BombBlock() {
  z_stream z{};
  deflateInit(&z, 9);
  std::string zeros(1 << 20, '\0'), out(1 << 20, '\0');
  auto piece = [&] {
    z.next_in = reinterpret_cast<Bytef*>(zeros.data());
    z.avail_in = static_cast<uInt>(zeros.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FULL_FLUSH);
    return out.substr(0, out.size() - z.avail_out);
  };
  std::string bomb = piece();  // with the stream's header
  const std::string next = piece();
  deflateEnd(&z);
  for (int i = 1; i < 1900; ++i) bomb += next;
  return bomb;
}

TContent Bomb() {
  static const auto blob = [] {
    auto b = std::make_shared<TBlob>();
    b->Data = BombBlock();
    return b;
  }();
  return TContent::FromStored(blob, blob->Data, true);
}

// Two versions (a.txt inherited by the second), a pending rename, an
// ignore list, a staged change, the status cache and the stat cache; a.txt
// is changed, so that a scan needs its committed content from the cache.
void MakeFullRepository(const WorkingCopy& wc) {
  wc.Write("a.txt", "a\n");
  wc.Write("b.txt", "b\n");
  wc.CommitAll("first");
  wc.Write("c.txt", "c\n");
  wc.CommitAll("second");
  wc.Ok({"mv", "b.txt", "d.txt"});
  wc.Ok({"ignore", "x.tmp"});
  wc.Write("c.txt", "c staged\n");
  wc.Ok({"add", "c.txt"});
  wc.Write("a.txt", "a changed\n");
  wc.Ok({"status"});
  for (const char* f : {"History.txt", "Rename.txt", "Ignore.txt", "Index.dat", "Cache.dat",
                        "Objects/1.dat", "Objects/2.dat"})
    ASSERT_TRUE(wc.Exists(std::string(".Pelto/") + f)) << f;
}

// Rewrites a container of the repository through `change`.
void Rewrite(const WorkingCopy& wc, const std::string& rel,
             const std::function<void(TMyContaner&)>& change) {
  TMyContaner c;
  c.LoadFromFile(wc / rel);
  change(c);
  for (TMyFile& f : c.Files) f.ForceContents = rel.find("Cache") != std::string::npos;
  wc.Write(rel, c.SaveToBuffer());
}

// Files of the repository that are not files, files of absurd size and
// content blocks that inflate without end: every verb fails at once with
// the file named (or goes on without it, where the file is only a cache),
// without waiting, and without memory to speak of.
TEST(HostileRepository, FilesThatAreNotFilesAndBombsFailAtOnce) {
  WorkingCopy templ;
  MakeFullRepository(templ);
  struct Case {
    std::string what;
    std::function<void(const WorkingCopy&)> make;
    const char* message;  // a part of status's error; none: status works
    bool verifyFinds;     // verify reports the file
    bool verify = true;   // whether to run verify (a bomb costs a second)
    // Only the status cache: status works without it, and says so.
    bool warns = false;
    // The command that must fail (or work): status, or for a content
    // that status and a patch need not read whole (a bomb is told binary by
    // its first bytes), the diff that counts its size.
    std::vector<std::string> command = {"status"};
  };
  std::vector<Case> cases;
  auto replace = [](const std::string& rel, std::vector<std::string> how) {
    return [rel, how](const WorkingCopy& wc) {
      wc.Remove(rel);
      std::vector<std::string> argv = how;
      argv.push_back(wc / rel);
      ASSERT_EQ(test::RunProcess(argv).ExitCode, 0);
    };
  };
  for (const char* file : {"History.txt", "Rename.txt", "Ignore.txt", "Index.dat", "Cache.dat",
                           "Objects/1.dat", "Objects/2.dat", "Stat.dat"}) {
    const std::string rel = std::string(".Pelto/") + file;
    const bool cacheOnly = std::string(file) == "Stat.dat";
    const bool verifyReads = !cacheOnly && std::string(file) != "Ignore.txt";
    const bool warns = std::string(file) == "Cache.dat";
    cases.push_back({rel + " as a pipe", replace(rel, {"mkfifo"}),
                     cacheOnly ? nullptr : "It is not a regular file", verifyReads, true, warns});
    cases.push_back({rel + " as a link to /dev/zero", replace(rel, {"ln", "-s", "/dev/zero"}),
                     cacheOnly ? nullptr : "It is not a regular file", verifyReads, true, warns});
    // An older version is read only by what looks back (a status reads
    // the newest and the status cache): the log fails at once.
    if (std::string(file) == "Objects/1.dat")
      for (std::size_t k = cases.size() - 2; k < cases.size(); ++k) cases[k].command = {"log"};
  }
  for (const char* file : {"History.txt", "Rename.txt"})
    cases.push_back({std::string(file) + " of 3 GB",
                     replace(std::string(".Pelto/") + file, {"truncate", "-s", "3G"}),
                     "File too large", true});
  cases.push_back({"a bomb in a version",
                   [](const WorkingCopy& wc) {
                     Rewrite(wc, ".Pelto/Objects/1.dat",
                             [](TMyContaner& c) { c.Files.Find("a.txt")->SetContent(Bomb()); });
                     wc.Remove(".Pelto/Cache.dat");
                   },
                   "largest content allowed",
                   true,
                   false,
                   false,
                   {"diff", "--stat", "a.txt"}});
  cases.push_back({"a bomb in the status cache",
                   [](const WorkingCopy& wc) {
                     Rewrite(wc, ".Pelto/Cache.dat",
                             [](TMyContaner& c) { c.Files.Find("a.txt")->SetContent(Bomb()); });
                   },
                   "largest content allowed",
                   true,
                   false,
                   false,
                   {"diff", "--stat", "a.txt"}});
  cases.push_back({"a bomb staged",
                   [](const WorkingCopy& wc) {
                     Rewrite(wc, ".Pelto/Index.dat",
                             [](TMyContaner& c) { c.Files.Find("c.txt")->SetContent(Bomb()); });
                   },
                   "largest content allowed",
                   true,
                   true,
                   false,
                   {"diff", "--staged", "--stat", "c.txt"}});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkingCopy wc;
    ASSERT_EQ(test::RunProcess({"cp", "-a", templ.Path() + "/.", wc.Path()}).ExitCode, 0);
    c.make(wc);
    const std::vector<std::string> within{"timeout", "20"};
    std::vector<std::string> args = {"-C", wc.Path()};
    args.insert(args.end(), c.command.begin(), c.command.end());
    const auto status = test::RunCliThrough(within, args);
    EXPECT_LT(status.PeakMemoryKb, 300 * 1024);
    if (!c.message) {
      EXPECT_EQ(status.Code, 0) << status.Err;
    } else if (c.warns) {
      EXPECT_EQ(status.Code, 0) << status.Err;
      EXPECT_NE(status.Err.find(c.message), std::string::npos) << status.Err;
    } else {
      EXPECT_EQ(status.Code, 1) << status.Err;  // 124: it hung
      EXPECT_NE(status.Err.find(c.message), std::string::npos) << status.Err;
      EXPECT_EQ(status.Err.find('\n'), status.Err.size() - 1) << status.Err;
    }
    if (!c.verify) continue;
    const auto verify = test::RunCliThrough(within, {"-C", wc.Path(), "verify"});
    EXPECT_LT(verify.PeakMemoryKb, 300 * 1024);
    EXPECT_EQ(verify.Code, c.verifyFinds ? 1 : 0) << verify.Out << verify.Err;
  }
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

// Inflating gives back exactly what was compressed, at every ratio (the
// output outgrows the first guess of four times the block), up to the
// limit and not a byte past it, and names the container when a block is
// cut short or damaged.
TEST(HostileRepository, InflatingIsExactAndBounded) {
  std::string text, noise;
  for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i % 97) + "\n";
  for (std::uint32_t x = 1; noise.size() < 300000;)
    noise.push_back(static_cast<char>((x = x * 1103515245u + 12345u) >> 24));
  const std::string zeros(4u << 20, '\0');
  for (const std::string* content :
       std::initializer_list<const std::string*>{&text, &noise, &zeros}) {
    const std::string block = ZlibCompress(*content);
    EXPECT_EQ(ZlibInflate(block, "c"), *content);
    EXPECT_EQ(ZlibInflate(block, "c", content->size()), *content);
    EXPECT_THROW(ZlibInflate(block, "c", content->size() - 1), EDamaged);
  }
  const std::string block = ZlibCompress(zeros);
  auto message = [](const std::string& b) {
    try {
      ZlibInflate(b, "/r/.Pelto/Objects/2.dat");
    } catch (const EDamaged& e) {
      return std::string(e.what());
    }
    return std::string("inflated");
  };
  EXPECT_EQ(message(block.substr(0, block.size() - 6)),
            "Corrupted container \"/r/.Pelto/Objects/2.dat\": a content block is truncated (zlib "
            "stream ends early)");
  std::string damaged = ZlibCompress(noise);
  damaged[damaged.size() / 2] ^= 0x5A;
  EXPECT_NE(message(damaged).find("Corrupted container \"/r/.Pelto/Objects/2.dat\""),
            std::string::npos);
}

}  // namespace
}  // namespace pelto
