// Working copies that are hard to read: folders that cannot be read,
// symbolic links, files written while they are read. What cannot be read
// is never taken for deleted, what lies behind a link is never stored, and
// what is stored is a file as it was at one moment.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "store/uMyFS.h"
#include "support/RunProcess.h"
#include "support/WorkingCopy.h"

namespace pelto {
namespace {

using test::Lines;
using test::WorkingCopy;

// pelto-cli as a user whom permissions bind (see WithoutOverridingPermissions).
struct Bound {
  std::vector<std::string> Prefix;
  test::CliResult Run(const WorkingCopy& wc, std::vector<std::string> args) const {
    args.insert(args.begin(), {"-C", wc.Path()});
    return test::RunCliThrough(Prefix, args);
  }
};

TEST(WorkingFiles, AFolderThatCannotBeReadEndsTheScanAndIsNeverTakenForDeleted) {
  const auto prefix = test::WithoutOverridingPermissions();
  if (!prefix) GTEST_SKIP() << "no way to run without the rights that override permissions";
  const Bound bound{*prefix};
  WorkingCopy wc;
  wc.Write("a.txt", "a\n");
  wc.Write("sub/x.txt", "x\n");
  wc.Write("sub/deeper/y.txt", "y\n");
  wc.CommitAll("base");
  // Neither listed (000) nor entered (444: the names are there, the files
  // are not).
  for (const char* mode : {"000", "444"}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(test::RunProcess({"chmod", mode, wc / "sub"}).ExitCode, 0);
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"status"}, {"add", "-A"}}) {
      const auto r = bound.Run(wc, args);
      EXPECT_EQ(r.Code, 1) << r.Out;
      EXPECT_NE(r.Err.find("Cannot read folder \"" + wc / "sub\". Permission denied"),
                std::string::npos)
          << r.Err;
    }
    EXPECT_FALSE(wc.Exists(".Pelto/Index.dat"));  // nothing was staged as deleted
    ASSERT_EQ(test::RunProcess({"chmod", "755", wc / "sub"}).ExitCode, 0);
    EXPECT_EQ(wc.Status(), Lines{});
  }
}

TEST(WorkingFiles, AFolderThatCannotBeReadAndHoldsNothingTrackedIsSkippedWithAWarning) {
  const auto prefix = test::WithoutOverridingPermissions();
  if (!prefix) GTEST_SKIP() << "no way to run without the rights that override permissions";
  const Bound bound{*prefix};
  WorkingCopy wc;
  wc.Write("a.txt", "a\n");
  wc.CommitAll("base");
  wc.Write("a.txt", "changed\n");
  wc.Write("cache/x.tmp", "x\n");  // another program's folder, never committed
  ASSERT_EQ(test::RunProcess({"chmod", "000", wc / "cache"}).ExitCode, 0);
  const auto status = bound.Run(wc, {"status", "--porcelain"});
  EXPECT_EQ(status.Code, 0) << status.Err;
  EXPECT_EQ(status.Out, "unstaged\tlsModified\ta.txt\n");
  EXPECT_EQ(status.Err, "warning: Cannot read folder \"" + wc / "cache" +
                            "\". Permission denied: skipped, as it holds no committed or "
                            "staged file\n");
  EXPECT_EQ(bound.Run(wc, {"add", "-A"}).Code, 0);
  ASSERT_EQ(test::RunProcess({"chmod", "755", wc / "cache"}).ExitCode, 0);
  EXPECT_EQ(wc.Status(), (Lines{"unstaged | lsNew | cache\\x.tmp", "staged | lsModified | a.txt"}));
}

TEST(WorkingFiles, ARepositoryThatCannotBeWrittenCanBeLookedAtAndRefusesWrites) {
  const auto prefix = test::WithoutOverridingPermissions();
  if (!prefix) GTEST_SKIP() << "no way to run without the rights that override permissions";
  const Bound bound{*prefix};
  WorkingCopy wc;
  wc.Write("a.txt", "a\n");
  wc.CommitAll("first");
  wc.Write("a.txt", "b\n");
  wc.CommitAll("second");
  wc.Write("a.txt", "changed\n");
  // Nothing a look would write is there: no status cache, no stat cache.
  wc.Remove(".Pelto/Cache.dat");
  wc.Remove(".Pelto/Stat.dat");
  ASSERT_EQ(test::RunProcess({"chmod", "-R", "a-w", wc / ".Pelto"}).ExitCode, 0);
  const auto before = test::RunProcess({"ls", "-laR", "--full-time", wc / ".Pelto"}).Out;

  const auto status = bound.Run(wc, {"status", "--porcelain"});
  EXPECT_EQ(status.Code, 0) << status.Err;
  EXPECT_EQ(status.Out, "unstaged\tlsModified\ta.txt\n");
  EXPECT_NE(status.Err.find("cannot be written by this user: it can be looked at"),
            std::string::npos)
      << status.Err;
  for (const std::vector<std::string>& look : std::vector<std::vector<std::string>>{
           {"log"}, {"diff"}, {"show", "1"}, {"cat", "1", "a.txt"}, {"verify"}})
    EXPECT_EQ(bound.Run(wc, look).Code, 0) << look[0];
  for (const std::vector<std::string>& write : std::vector<std::vector<std::string>>{
           {"add", "-A"}, {"revert", "--yes", "a.txt"}, {"ignore", "x"}, {"rebuild-cache"}}) {
    const auto r = bound.Run(wc, write);
    EXPECT_EQ(r.Code, 1) << write[0];
    EXPECT_NE(r.Err.find("pelto-cli: The repository is read-only: " + wc / ".Pelto" +
                         " cannot be written by this user"),
              std::string::npos)
        << r.Err;
  }
  EXPECT_EQ(test::RunProcess({"ls", "-laR", "--full-time", wc / ".Pelto"}).Out, before);
  EXPECT_EQ(wc.Read("a.txt"), "changed\n");
  ASSERT_EQ(test::RunProcess({"chmod", "-R", "u+w", wc / ".Pelto"}).ExitCode, 0);
}

TEST(WorkingFiles, AFolderThatCannotBeReadIsLeftAloneWhereItIsIgnored) {
  const auto prefix = test::WithoutOverridingPermissions();
  if (!prefix) GTEST_SKIP() << "no way to run without the rights that override permissions";
  const Bound bound{*prefix};
  WorkingCopy wc;
  wc.Write("a.txt", "a\n");
  wc.Write("private/key.txt", "k\n");
  wc.Write(".Pelto/Ignore.txt", "private\r\n");
  ASSERT_EQ(test::RunProcess({"chmod", "000", wc / "private"}).ExitCode, 0);
  const auto r = bound.Run(wc, {"status", "--porcelain"});
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(r.Out, "unstaged\tlsNew\ta.txt\n");
  ASSERT_EQ(test::RunProcess({"chmod", "755", wc / "private"}).ExitCode, 0);
}

TEST(WorkingFiles, SymbolicLinksAreSkippedNeverFollowed) {
  WorkingCopy wc;
  test::TempDir outside;
  outside.Write("secret.txt", "outside\n");
  wc.Write("a.txt", "a\n");
  const std::vector<std::pair<std::string, std::string>> links = {
      {outside / "secret.txt", "secret.txt"},  // a file outside the root
      {"a.txt", "same.txt"},                   // a file inside it
      {outside.Path(), "dir"},                 // a folder
      {"/nonexistent/target", "dangling"},     // nothing
  };
  for (const auto& [target, name] : links)
    ASSERT_EQ(test::RunProcess({"ln", "-s", target, wc / name}).ExitCode, 0);
  auto r = test::RunCliIn(wc.Path(), {"status", "--porcelain", "--verbose"});
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(r.Out, "unstaged\tlsNew\ta.txt\n");
  for (const auto& [target, name] : links)
    EXPECT_NE(r.Err.find("Skipped \"" + wc / name + "\": a symbolic link is not followed"),
              std::string::npos)
        << r.Err;
  wc.CommitAll("base");
  EXPECT_EQ(wc.Ok({"show", "1"}).Out.find("secret"), std::string::npos);
  EXPECT_NE(test::RunCliIn(wc.Path(), {"cat", "1", "secret.txt"}).Code, 0);
  // A committed file replaced by a link is not read through it either.
  wc.Remove("a.txt");
  ASSERT_EQ(test::RunProcess({"ln", "-s", outside / "secret.txt", wc / "a.txt"}).ExitCode, 0);
  r = test::RunCliIn(wc.Path(), {"add", "-A"});
  EXPECT_EQ(r.Code, 0) << r.Err;
  wc.Ok({"commit", "-m", "after"});
  EXPECT_NE(wc.Ok({"cat", "1", "a.txt"}).Out, "outside\n");
  EXPECT_NE(test::RunCliIn(wc.Path(), {"cat", "2", "a.txt"}).Out, "outside\n");
  EXPECT_EQ(outside.Read("secret.txt"), "outside\n");
}

TEST(WorkingFiles, WhatAScanSkipsIsOneLineAndListedWithVerbose) {
  WorkingCopy wc;
  wc.Write("a.txt", "a\n");
  wc.Write("odd\\name.txt", "a name the repository cannot store\n");
  wc.Write("sub/b.txt", "b\n");
  wc.Write(".Pelto/Ignore.txt", "ignored-link\r\n");
  for (const char* name : {"l1", "l2", "sub/l3", "ignored-link"})
    ASSERT_EQ(test::RunProcess({"ln", "-s", "a.txt", wc / name}).ExitCode, 0);
  ASSERT_EQ(test::RunProcess({"mkfifo", wc / "pipe"}).ExitCode, 0);
  const std::string summary =
      "warning: 3 symbolic links skipped, 1 special file skipped, 1 name holding '\\' skipped "
      "(--verbose lists them)\n";
  for (const std::vector<std::string>& verb :
       {std::vector<std::string>{"status"}, {"diff"}, {"add", "-A"}, {"reset", "-A"}}) {
    SCOPED_TRACE(verb[0]);
    const auto r = test::RunCliIn(wc.Path(), verb);
    EXPECT_EQ(r.Code, 0) << r.Err;
    EXPECT_EQ(r.Err, summary);
  }
  const auto r = test::RunCliIn(wc.Path(), {"status", "--verbose"});
  EXPECT_EQ(r.Code, 0) << r.Err;
  const std::string quote = "warning: Skipped \"";
  EXPECT_EQ(r.Err, quote + wc / "l1" + "\": a symbolic link is not followed\n" + quote + wc / "l2" +
                       "\": a symbolic link is not followed\n" + quote + wc / "odd\\name.txt" +
                       "\": a name holding '\\' cannot be stored\n" + quote + wc / "pipe" +
                       "\": not a regular file\n" + quote + wc / "sub/l3" +
                       "\": a symbolic link is not followed\n");
}

// A file rewritten again and again, whole and in place, while it is staged:
// what is staged is one of its versions, never a mix of two, or the staging
// fails naming the file. The writer writes as copying programs and editors
// do, a piece at a time: first without a rest (the file is never still),
// then resting now and then. A writer that stalls half way (a busy machine
// may leave it without a processor for a while) leaves the file holding a
// mix for that while, and that mix read then is what the file was: such a
// read is not held against the reader.
TEST(WorkingFiles, AFileRewrittenWhileItIsStagedIsNeverStoredTorn) {
  using Clock = std::chrono::steady_clock;
  WorkingCopy wc;
  const std::size_t size = 2u << 20, piece = 64u << 10;
  wc.Write("big.bin", std::string(size, 'a'));
  std::atomic<bool> stop{false};
  std::atomic<int> restMs{0};
  std::mutex lock;
  // Where the writer stood still half way for longer than a reader waits
  // for a file to be still: the letter it was writing and how far it was.
  std::set<std::pair<char, std::size_t>> stalls;
  std::thread writer([&] {
    const int fd = ::open((wc / "big.bin").c_str(), O_WRONLY | O_CLOEXEC);
    const std::string a(size, 'a'), b(size, 'b');
    for (int i = 0; !stop; ++i) {
      const std::string& next = i % 2 ? a : b;
      auto last = Clock::now();
      for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::pwrite(fd, next.data() + done, std::min(piece, size - done),
                                   static_cast<off_t>(done));
        if (n <= 0) break;
        const auto now = Clock::now();
        // Well under the reader's wait for a file of this size (about
        // 14 ms): the writer's clock is read a little after its pieces
        // land, and a busy machine stretches that.
        if (now - last > std::chrono::milliseconds(10)) {
          std::lock_guard<std::mutex> g(lock);
          stalls.emplace(next[0], done);  // the piece from `done` may be part written
        }
        done += static_cast<std::size_t>(n);
        last = now;
      }
      if (i % 4 == 3 && restMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(restMs));
    }
    ::close(fd);
  });
  int stored = 0, refused = 0, stalledMixes = 0;
  const int attempts = 18;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (attempt == 10) restMs = 50;
    wc.Remove(".Pelto/Index.dat");
    const auto r = test::RunCliIn(wc.Path(), {"add", "big.bin"});
    if (r.Code != 0) {
      ++refused;
      // Refused while it was read, or when it was read again to be stored
      // and no longer matched what the scan had read.
      EXPECT_TRUE(r.Err.find("big.bin\". It kept changing while it was read") !=
                      std::string::npos ||
                  r.Err.find("big.bin\" changed since it was read") != std::string::npos)
          << r.Err;
      continue;
    }
    ++stored;
    TMyContaner index;
    index.LoadFromFile(wc / ".Pelto/Index.dat");
    const TMyFile* f = index.Files.Find("big.bin");
    ASSERT_NE(f, nullptr);
    const std::string_view bytes = f->Content.Bytes();
    ASSERT_EQ(bytes.size(), size);
    const std::size_t cut = bytes.find_first_not_of(bytes[0]);
    if (cut == std::string_view::npos) continue;
    // One version up to `cut`, the other after it, where the writer stood.
    const bool oneCut = bytes.find_first_not_of(bytes[cut], cut) == std::string_view::npos;
    std::lock_guard<std::mutex> g(lock);
    const auto at = stalls.lower_bound({bytes[0], cut >= piece ? cut - piece : 0});
    const bool stalled = oneCut && at != stalls.end() && at->first == bytes[0] && at->second <= cut;
    stalledMixes += stalled;
    EXPECT_TRUE(stalled) << "a mix of two versions was staged (the first " << cut
                         << " bytes of one) while the file kept changing";
  }
  stop = true;
  writer.join();
  EXPECT_EQ(stored + refused, attempts);
  std::printf("staged %d times (%d of them as the writer had left it half way), refused %d\n",
              stored, stalledMixes, refused);
}

}  // namespace
}  // namespace pelto
