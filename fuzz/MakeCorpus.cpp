// Writes the seed corpora of the fuzz targets with the program's own
// writers: containers and repository files from real commits, settings
// files from the settings classes.
//
//   pelto_fuzz_corpus FOLDER     (the checked-in corpora live in fuzz/corpus)
//
// Times and dates are fixed, so that running it again changes no file
// unless a writer changed.

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "engine/uMyHistory.h"
#include "engine/uMyRename.h"
#include "engine/uPeltoEngine.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "settings/uJSON.h"
#include "settings/uOptions.h"
#include "settings/uRecentProjects.h"
#include "store/uMyFS.h"
#include "workspace/GitHistory.h"
#include "workspace/Workspace.h"

namespace pelto::fuzz {
namespace {

// Base of every record time and commit date below. A commit's date is kTime plus its version
// number times the fixed step, so version 2 lies one step after version 1 and the dates keep the
// commit order.
constexpr FileTime kTime = 133500000000000000ULL;  // 2024-01-20

// Set from the command line in main before any seed function runs; every seed path is built from
// it.
std::string corpusRoot;

// Creates the target's subfolder on every call, so no seed function has to prepare it. With
// corpusRoot "out", SeedPath("json", "options") gives "out/json/options".
std::string SeedPath(const std::string& target, const std::string& name) {
  const std::string dir = corpusRoot + "/" + target;
  platform::CreateDirectories(dir);
  return dir + "/" + name;
}

// For seeds that exist as bytes; classes that save themselves are given a SeedPath instead
// (SettingsSeeds).
void WriteSeed(const std::string& target, const std::string& name, std::string_view bytes) {
  platform::WriteFileAtomic(SeedPath(target, name), bytes);
}

// Gives the records of a container file fixed times, so that the seed does
// not depend on when it was made.
void FixTimes(const std::string& path) {
  // A listed file that the repository never wrote is skipped, not created.
  if (!platform::FileExists(path)) return;
  TMyContaner c;
  c.LoadFromFile(path);
  // A zero Date stays zero, so an undated container gets no date. A set one is derived from
  // Version the way StageAll dates commits, so version 2 gets kTime plus two steps.
  if (c.Date) c.Date = kTime + static_cast<FileTime>(c.Version) * 36000000000ULL;
  for (TMyFile& f : c.Files) f.LastWriteTime = f.CreationTime = f.LastAccessTime = kTime;
  // Saved back in place, since Pack and the seed writers read the file from disk.
  c.SaveToFile(path);
}

// A scratch working copy with the two working files the engine target
// knows (a.txt, Sub/b.pas) and others that only the repository holds.
class Repo {
 public:
  // root_ is built from base_, which works because base_ is declared first; its trailing slash
  // lets members append relative names directly.
  Repo() : base_(platform::MakeTempDirectory("pelto-seed")), root_(base_ + "/") {}
  // The scratch tree is removed whenever the Repo leaves scope, also when a seed function throws.
  ~Repo() { platform::RemoveTree(base_); }

  void Write(const std::string& rel, const std::string& text) {
    // Parent folders come first, so a name such as "Sub/old.pas" needs no setup.
    platform::CreateDirectories(platform::ParentDirectory(root_ + rel));
    platform::WriteFileAtomic(root_ + rel, text);
  }
  void Remove(const std::string& rel) { platform::RemoveFile(root_ + rel); }

  // Stages every change and, with a comment, commits it.
  void StageAll(const char* comment, int version) {
    // Each call opens a fresh workspace, so it sees the files as they are on disk now.
    TWorkspace workspace;
    workspace.OpenProject(root_);
    workspace.Stage(workspace.UnstagedRows());
    // With a null comment the changes stay staged only; RepositorySeeds uses this to leave staged,
    // uncommitted changes in the seed.
    if (!comment) return;
    workspace.CommitStaged({comment, "Seed Author", "seed@example.org",
                            kTime + static_cast<FileTime>(version) * 36000000000ULL});
  }

  // This and Rename open with OpenEngine, where StageAll uses OpenProject.
  void AddIgnored(const std::vector<std::string>& names) {
    TWorkspace workspace;
    workspace.OpenEngine(root_);
    workspace.IgnoreNames(names);
  }

  void Rename(const std::string& from, const std::string& to) {
    TWorkspace workspace;
    workspace.OpenEngine(root_);
    workspace.RenameFile(from, to);
  }

  // The engine target's input for the repository as it stands.
  std::string Pack() {
    // Objects/3.dat is listed though no third commit is made; FixTimes skips it while it is
    // missing.
    for (const char* f : {".Pelto/Index.dat", ".Pelto/Cache.dat", ".Pelto/Objects/1.dat",
                          ".Pelto/Objects/2.dat", ".Pelto/Objects/3.dat"})
      FixTimes(root_ + f);
    std::string out;
    bool first = true;
    // A missing file still gets its separator, so later files keep their positions: with three
    // names and the middle one missing, the output is the first file, a separator, nothing, a
    // separator, the third file.
    for (const char* f : kEngineFiles) {
      if (!first) out += kEngineSeparator;
      first = false;
      if (platform::FileExists(root_ + f)) out += platform::ReadFile(root_ + f);
    }
    return out;
  }

  std::string File(const std::string& rel) { return platform::ReadFile(root_ + rel); }
  const std::string& Root() const { return root_; }

 private:
  std::string base_;
  std::string root_;
};

// The end is exclusive and lines end in CRLF: Lines(0, 2, "text") gives "text 0\r\ntext 1\r\n".
std::string Lines(int from, int to, const char* word) {
  std::string s;
  for (int i = from; i < to; ++i) s += std::string(word) + " " + std::to_string(i) + "\r\n";
  return s;
}

// Seeds are taken at two points: after the first commit, and later after a second commit, ignore
// names, a rename, a staged edit and a further working edit.
void RepositorySeeds() {
  Repo repo;
  repo.Write("a.txt", "first line\r\nsecond line\r\nthird line\r\n");
  repo.Write("Sub/old.pas",
             "program B;\r\nbegin\r\n" + Lines(0, 12, "  WriteLn('line');") + "end.\r\n");
  repo.Write("gone.txt", "soon deleted\n");
  // The explicit length keeps the bytes from the leading NUL on, where a char-pointer constructor
  // would stop at it.
  repo.Write("data.bin", std::string("\x00\x01\x02\xff binary", 11));
  repo.StageAll("first commit", 1);
  WriteSeed("engine_load", "one-commit", repo.Pack());
  WriteSeed("container", "commit-1", repo.File(".Pelto/Objects/1.dat"));

  repo.Write("a.txt", "first line\r\nsecond line, changed\r\nthird line\r\nfourth line\r\n");
  repo.Remove("gone.txt");
  repo.StageAll("second commit", 2);
  repo.AddIgnored({"data.bin", "*.obj", "build*", "*tmp*"});
  repo.Rename("Sub\\old.pas", "Sub\\b.pas");
  repo.Write("a.txt", "first line\r\nsecond line, changed again\r\nthird line\r\nfourth line\r\n");
  // Stages the third version of a.txt and the rename without committing. The next line changes the
  // working copy again, so a.txt is held in three versions: committed, staged and working.
  repo.StageAll(nullptr, 3);
  repo.Write("a.txt", "first line\r\nthe working copy moved on\r\n");
  WriteSeed("engine_load", "two-commits-staged", repo.Pack());
  WriteSeed("container", "commit-2", repo.File(".Pelto/Objects/2.dat"));
  WriteSeed("container", "index", repo.File(".Pelto/Index.dat"));
  WriteSeed("container", "cache", repo.File(".Pelto/Cache.dat"));
  WriteSeed("history", "history", repo.File(".Pelto/History.txt"));
  WriteSeed("ignore", "ignore", repo.File(".Pelto/Ignore.txt"));
  WriteSeed("rename", "rename", repo.File(".Pelto/Rename.txt"));
  std::string stream;
  // The callback is handed the stream in parts, which are joined in order.
  ExportGit(repo.Root(), {}, [&](std::string_view bytes) { stream += bytes; });
  WriteSeed("git_stream", "export", stream);

  // A folder with no commits: Pack finds none of the repository files, so the seed holds only the
  // working files between separators.
  Repo empty;
  empty.Write("a.txt", "only a working file\n");
  WriteSeed("engine_load", "no-repository", empty.Pack());
}

void ContainerSeeds() {
  // Records of every kind: renamed, deleted, inherited, compressed.
  TMyContaner c;
  c.Version = 4;
  c.PrevVersion = 3;
  c.NextVersion = 5;
  c.UserName = "Jörg Ä";
  c.EMail = "j@example.org";
  c.Comment = "renames\r\nand deletions";
  c.Date = kTime;
  auto add = [&](const char* name, std::int32_t link, std::string content) -> TMyFile& {
    TMyFile& f = c.Files.Add();
    f.SetFileName(name);
    f.LinkVersion = link;
    f.Revision = 2;
    f.Attributes = 0x20;
    f.LastWriteTime = f.CreationTime = f.LastAccessTime = kTime;
    f.SetContent(TContent(std::move(content)));
    // Computed after SetContent, so the digest matches the bytes just set.
    f.CalcDigest();
    return f;
  };
  TMyFile& renamed = add("Dir\\New.txt", 4, Lines(0, 30, "text"));
  renamed.Renamed = true;
  renamed.LinkedFileName = "Dir\\Old.txt";
  renamed.ChangeKind = ckRenamed;
  add("Dir\\Old.txt", 4, "").Deleted = true;
  add("kept.pas", 2, "").ChangeKind = ckCarried;
  add("small.txt", 4, "small").ChangeKind = ckModified;
  // Puts the records in the container's order before the buffer is written.
  c.SortFiles();
  WriteSeed("container", "kinds", c.SaveToBuffer());
}

void GitStreamSeeds() {
  // What git fast-export writes that an export does not: blobs and marks,
  // quoted and bare paths, a rename whose source holds a space, a copy, a
  // submodule, a link, a note, a tag.
  WriteSeed("git_stream", "fast-export",
            "feature done\nblob\nmark :1\ndata 6\nhello\n\nblob\nmark :2\ndata 5\ntargetreset "
            "refs/heads/main\ncommit refs/heads/main\nmark :3\nauthor J\xc3\xb6rg <j@x> 1600000000 "
            "+0200\ncommitter C <c@x> 1600000077 -0500\ndata 6\nfirst\nM 100644 :1 \"\\303\\244 "
            "x\\t.txt\"\nM 120000 :2 link\nM 160000 0123456789abcdef0123456789abcdef01234567 "
            "module\n\ncommit refs/heads/main\nmark :4\ncommitter C <c@x> 1600000100 +0000\ndata "
            "<<EOT\nsecond\nEOT\nfrom :3\nR \"\\303\\244 x\\t.txt\" \"new name.txt\"\nC link "
            "copy\nM 100755 inline run.sh\ndata 3\nrun\nN inline :3\ndata 4\nnote\nD module\n\ntag "
            "v1\nfrom :4\ntagger T <t@x> 1 +0000\ndata 3\ntagdone\n");
}

void TextSeeds() {
  TMyHistoryData history;
  // The versions have a gap after 3 and include two-digit numbers.
  for (int v : {1, 2, 3, 10, 11}) history.Add(std::to_string(v) + ".dat", v);
  WriteSeed("history", "five", history.SaveToText());

  TMyRenameData renames;
  renames.Add("a.txt", "b.txt");
  renames.Add("Sub\\Folder\\x.pas", "Other\\x.pas");
  renames.Add("name with spaces.txt", "Ünïcode.txt");
  WriteSeed("rename", "three", renames.SaveToText());

  WriteSeed("filetypes", "default",
            "[Text]\r\n.bat\r\n.pas\r\n.dpr\r\n.txt\r\n.json\r\n[Binary]\r\n.exe\r\n.dll\r\n");
  // The path is fixed when the tool is built, so it must run where that source folder exists.
  WriteSeed("filetypes", "shipped", platform::ReadFile(PELTO_SOURCE_DIR "/data/FileTypes.list"));
}

void SettingsSeeds() {
  TOptions options;
  options.UserName = "Maija Meikäläinen";
  options.EMail = "maija@example.fi";
  options.ComparerType = ctBeyondCompare4;
  options.ComparerFileName = "/usr/bin/bcompare";
  options.ComparerParams = "\"%1\" \"%2\"";
  options.SaveToFile(SeedPath("options", "beyond-compare"));
  // The same options file also seeds the json target.
  options.SaveToFile(SeedPath("json", "options"));
  TOptions odd;
  odd.UserName = "ends in \\";
  odd.ComparerType = ctUserDefined;
  // A backslash escape and a '#' inside a string value, beside the lenient seed's '#' comment
  // line.
  odd.ComparerParams = "\\u0022 # not a comment";
  odd.SaveToFile(SeedPath("options", "escapes"));

  TJSON json;
  json.SetString("name", "value");
  json.SetInteger("count", -12);
  // Add returns the new member, which is then named and filled through Nested().
  TObjectJSON& nested = json.Members().Add(std::make_unique<TObjectJSON>());
  nested.Name = "nested";
  nested.Nested().SetString("inner", "x");
  nested.Nested().SetInteger("n", 7);
  TObjectJSON& list = json.Members().Add(std::make_unique<TObjectJSON>());
  list.Name = "list";
  // Both the nested IsArray flag and the member's Kind are set for an array; its items use the
  // keys "0" and "1".
  list.Nested().IsArray = true;
  list.Kind = jkArray;
  list.Nested().SetString("0", "a");
  list.Nested().SetInteger("1", 2);
  WriteSeed("json", "nested", json.ToText());
  // A comment line, a missing comma, a fractional number, an uppercase TRUE, null and a trailing
  // comma, kept as raw text.
  WriteSeed("json", "lenient", "# settings\n{\"a\":\"x\" \"b\":2.50, \"c\":TRUE,\"d\":null,}\n");

  TRecentProjects recent;
  for (const char* dir : {"/home/user/old/", "/srv/projects/web", "/home/user/Pelto Project"})
    recent.Add(dir);
  recent.SaveToFile(SeedPath("recent_projects", "three"));
}

void CommandLineSeeds() {
  // Arguments are joined with NUL separators and none before the first, so {"a", "b"} gives "a",
  // NUL, "b".
  auto join = [](const std::vector<std::string>& args) {
    std::string s;
    for (size_t i = 0; i < args.size(); ++i) s += (i ? std::string(1, '\0') : "") + args[i];
    return s;
  };
  WriteSeed("command_line", "open", join({"open=/home/user/project"}));
  WriteSeed("command_line", "switches", join({"/OPEN = /srv/x", "path=a=b", "Readme"}));
  WriteSeed("command_line", "verb", join({"-m", "comment", "--author=Me", "-A", "--", "3"}));
}

void DiffSeeds() {
  const std::string before =
      "unit A;\ninterface\nuses B, C;\n\nprocedure P;\nbegin\n  X := 1;\n"
      "  Y := 2;\nend;\n\nend.\n";
  const std::string after =
      "unit A;\ninterface\nuses B, C, D;\n\nprocedure P;\nbegin\n"
      "  x := 1;\n  Z  :=  3;\nend;\n\nprocedure Q;\nbegin\nend;\n\nend.\n";
  // The option bits match FuzzTextComparer: 1 ignores case, 2 all spaces, 4 space changes, and 7
  // sets all three.
  for (int options : {0, 1, 2, 4, 7}) {
    // The layout the text comparer target splits: the options byte, then the first text, a NUL and
    // the second text.
    std::string seed(1, static_cast<char>(options));
    seed += before;
    seed += '\0';
    seed += after;
    WriteSeed("text_comparer", "options-" + std::to_string(options), seed);
  }
  // The char_diff seeds use the same NUL-separated pair without an options byte.
  WriteSeed("char_diff", "line", std::string("  Y := 2;") + '\0' + "  Z  :=  3;");
  WriteSeed("char_diff", "words", std::string("The quick brown fox") + '\0' + "A quick red fox!");
  WriteSeed("char_diff", "lines", before + '\0' + after);
}

}  // namespace
}  // namespace pelto::fuzz

int main(int argc, char** argv) {
  // Exit code 2 for a wrong argument count, 1 when a seed function throws, 0 otherwise.
  if (argc != 2) {
    std::cerr << "usage: pelto_fuzz_corpus FOLDER\n";
    return 2;
  }
  try {
    using namespace pelto::fuzz;
    corpusRoot = argv[1];
    // An exception stops the later seed functions; seeds already written stay on disk.
    RepositorySeeds();
    ContainerSeeds();
    TextSeeds();
    SettingsSeeds();
    CommandLineSeeds();
    DiffSeeds();
    GitStreamSeeds();
  } catch (const std::exception& e) {
    std::cerr << "pelto_fuzz_corpus: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
