#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "compare/uCompareUtils.h"
#include "platform/Access.h"
#include "platform/Files.h"
#include "settings/FolderCommand.h"
#include "support/RunProcess.h"
#include "support/TestSupport.h"

namespace pelto {
namespace {

// A scratch data home whose name needs quoting everywhere, and a stand-in
// for the program that writes each argument it gets on a line of its log.
class FolderCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dataHome_ = dir_ / "data home 'x' \"y\" $z \\w/";
    exe_ = dir_ / "bin/pelto";
    dir_.Write("bin/pelto", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" +
                                (dir_ / "log") + "'; done\n");
    platform::SetExecutable(exe_);
    files_ = FolderCommandFiles(dataHome_);
  }

  // The log once it has `lines` lines; it is written by a program in the
  // background.
  std::string WaitForLog(int lines) {
    for (int i = 0; i < 500; ++i) {
      if (dir_.Exists("log")) {
        const std::string log = dir_.Read("log");
        if (std::count(log.begin(), log.end(), '\n') >= lines) return log;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return dir_.Exists("log") ? dir_.Read("log") : "";
  }

  // The value of `key` in a key file, unescaped as the file managers read it.
  static std::string KeyValue(const std::string& file, const std::string& key) {
    const std::string text = platform::ReadFile(file);
    const size_t at = text.find("\n" + key + "=");
    if (at == std::string::npos) return {};
    const size_t start = at + key.size() + 2;
    const std::string raw = text.substr(start, text.find('\n', start) - start);
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '\\' || i + 1 == raw.size()) {
        out.push_back(raw[i]);
        continue;
      }
      const char c = raw[++i];
      out.push_back(c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c == 's' ? ' ' : c);
    }
    return out;
  }

  test::TempDir dir_;
  std::string dataHome_, exe_;
  TFolderCommandFiles files_;
};

TEST_F(FolderCommandTest, RegisterWritesAnEntryForEachFileManager) {
  EXPECT_TRUE(RegisterFolderCommand({exe_, dataHome_}).empty());
  EXPECT_EQ(files_.NautilusScript, dataHome_ + "nautilus/scripts/Run Pelto");
  EXPECT_EQ(files_.DolphinMenu, dataHome_ + "kio/servicemenus/pelto-open-folder.desktop");
  EXPECT_EQ(files_.NemoAction, dataHome_ + "nemo/actions/pelto-open-folder.nemo_action");
  EXPECT_TRUE(platform::IsExecutable(files_.NautilusScript));
  EXPECT_TRUE(platform::IsExecutable(files_.Wrapper));
  EXPECT_TRUE(platform::IsExecutable(files_.DolphinMenu));
  EXPECT_TRUE(platform::FileExists(files_.NemoAction));
  EXPECT_EQ(KeyValue(files_.DolphinMenu, "Name"), "Run &Pelto");
  EXPECT_EQ(KeyValue(files_.DolphinMenu, "MimeType"), "inode/directory;");
  EXPECT_EQ(KeyValue(files_.NemoAction, "Name"), "Run _Pelto");
  EXPECT_EQ(KeyValue(files_.NemoAction, "Extensions"), "dir;");
  // Registering again rewrites the same entries.
  const std::string before = platform::ReadFile(files_.DolphinMenu);
  EXPECT_TRUE(RegisterFolderCommand({exe_, dataHome_}).empty());
  EXPECT_EQ(platform::ReadFile(files_.DolphinMenu), before);
}

TEST_F(FolderCommandTest, EveryEntryStartsTheProgramWithTheFolder) {
  ASSERT_TRUE(RegisterFolderCommand({exe_, dataHome_}).empty());
  const std::string folder = dir_ / "my project 'a' \"b\" $HOME";
  platform::CreateDirectories(folder);
  platform::CreateDirectories(dir_ / "other");
  dir_.Write("a file", "x");

  // Nautilus runs the script with the selection as arguments, relative to
  // the folder on show, and without arguments on its background.
  test::RunProcess({files_.NautilusScript, folder, "other", "a file"}, "", {}, dir_.Path());
  // The two start side by side, in either order; a file is no folder.
  std::string log = WaitForLog(2);
  const std::string first = "open=" + folder + "\n", second = "open=" + dir_.Path() + "/other\n";
  EXPECT_TRUE(log == first + second || log == second + first) << log;
  dir_.Remove("log");
  test::RunProcess({files_.NautilusScript}, "", {}, folder);
  EXPECT_EQ(WaitForLog(1), "open=" + folder + "\n");
  dir_.Remove("log");

  // Dolphin splits Exec as a desktop entry's command and puts each chosen
  // folder in place of %F as an argument of its own.
  std::vector<std::string> argv = SplitCommandWords(KeyValue(files_.DolphinMenu, "Exec"));
  ASSERT_EQ(argv.size(), 2u);
  EXPECT_EQ(argv[0], files_.Wrapper);
  EXPECT_EQ(argv[1], "%F");
  argv[1] = folder;
  test::RunProcess(argv);
  EXPECT_EQ(WaitForLog(1), "open=" + folder + "\n");
  dir_.Remove("log");

  // Nemo puts the folder, its quotes escaped, between double quotes in
  // place of %F and splits the line as a shell would.
  std::string exec = KeyValue(files_.NemoAction, "Exec");
  const size_t token = exec.find("%F");
  ASSERT_NE(token, std::string::npos);
  std::string quoted = "\"";
  for (char c : folder) quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
  exec.replace(token, 2, quoted + "\"");
  argv = SplitCommandWords(exec);
  ASSERT_EQ(argv.size(), 2u);
  EXPECT_EQ(argv[0], files_.Wrapper);
  test::RunProcess(argv);
  EXPECT_EQ(WaitForLog(1), "open=" + folder + "\n");
}

TEST_F(FolderCommandTest, UnregisterDeletesOnlyWhatItWrote) {
  ASSERT_TRUE(RegisterFolderCommand({exe_, dataHome_}).empty());
  EXPECT_TRUE(UnregisterFolderCommand(dataHome_).empty());
  for (const std::string* f :
       {&files_.NautilusScript, &files_.Wrapper, &files_.DolphinMenu, &files_.NemoAction})
    EXPECT_FALSE(platform::PathExists(*f)) << *f;
  // Nothing to remove is no failure; a user's own file of the same name stays.
  EXPECT_TRUE(UnregisterFolderCommand(dataHome_).empty());
  platform::WriteFileAtomic(files_.NautilusScript, "#!/bin/sh\necho mine\n");
  EXPECT_TRUE(UnregisterFolderCommand(dataHome_).empty());
  EXPECT_EQ(platform::ReadFile(files_.NautilusScript), "#!/bin/sh\necho mine\n");
}

TEST_F(FolderCommandTest, AnEntryThatCannotBeWrittenIsSkipped) {
  // A file where Nemo's folder would have to be.
  platform::CreateDirectories(dataHome_);
  platform::WriteFileAtomic(dataHome_ + "nemo", "in the way");
  const std::vector<std::string> errors = RegisterFolderCommand({exe_, dataHome_});
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("nemo"), std::string::npos) << errors[0];
  EXPECT_TRUE(platform::FileExists(files_.NautilusScript));
  EXPECT_TRUE(platform::FileExists(files_.DolphinMenu));
  EXPECT_FALSE(platform::FileExists(files_.NemoAction));
}

}  // namespace
}  // namespace pelto
