// Whole commands on a whole tree, each against git on a copy of the same
// tree in the same run: time as a ratio of medians, and the peak resident
// set of every process, Pelto's and git's.
//
//   workflow_bench PELTO_CLI HASH_TREE [options]
//     --files N         a generated tree of N source-like files (default 5000)
//     --source DIR      a copy of DIR instead of a generated tree
//     --runs R          runs of each quick command (default 5)
//     --first-runs R    runs of the first add -A and commit (default 3, 1 from 20,000 files)
//     --log-versions V  a history of V versions for log, log of a file, annotate
//                       and show (default 1000; 0 leaves it out)
//     --git-commits C   a generated git history of C commits brought in and taken out
//                       again (default 1000; 0 leaves it out)
//     --large           the two large files as well (100 MB text, 300 MB random)
//     --no-tree         only the parts that do not need the tree (log, large files)
//     --keep DIR        work in DIR and leave it there (for a closer look)
//
// Each line says what is measured, both figures, the ratio and the target
// it must meet; a line over its target ends with OVER, and the program then
// exits with 1.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "SourceGen.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "support/RunProcess.h"

namespace {

using pelto::test::ProcessResult;
using pelto::test::RunProcess;

std::string pelto_cli, hash_tree;
int over = 0;

ProcessResult Run(const std::vector<std::string>& argv, const std::string& dir = {},
                  const std::string& input = {}) {
  ProcessResult r = RunProcess(argv, input, {{"TZ", "UTC"}}, dir);
  if (r.ExitCode != 0) {
    std::fprintf(stderr, "failed (%d): %s %s\n%s\n", r.ExitCode, argv[0].c_str(),
                 argv.size() > 1 ? argv[1].c_str() : "", r.Err.c_str());
    std::exit(1);
  }
  return r;
}

void Sh(const std::string& command, const std::string& dir = {}) {
  Run({"sh", "-c", command}, dir);
}

std::vector<std::string> Pelto(std::vector<std::string> args) {
  args.insert(args.begin(), pelto_cli);
  return args;
}

const std::vector<std::string> kGit = {
    "git", "-c", "user.name=Bench", "-c", "user.email=bench@example.org", "-c", "gc.auto=0"};
std::vector<std::string> Git(std::vector<std::string> args, std::vector<std::string> extra = {}) {
  std::vector<std::string> argv = kGit;
  argv.insert(argv.end(), extra.begin(), extra.end());
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

// Runs of one piece of work (one or more processes each).
struct Sample {
  std::vector<double> Seconds;
  std::vector<double> Cpu;  // user + system time of each run
  long PeakKb = 0;
  unsigned long long Read = 0, Written = 0;  // of the last run
  void Add(std::initializer_list<ProcessResult> runs) {
    double s = 0, cpu = 0;
    Read = Written = 0;
    for (const ProcessResult& r : runs) {
      cpu += r.CpuSeconds;
      s += r.WallSeconds;
      PeakKb = std::max(PeakKb, r.PeakMemoryKb);
      Read += r.ReadBytes;
      Written += r.WrittenBytes;
    }
    Seconds.push_back(s);
    Cpu.push_back(cpu);
  }
  static double MedianOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
  }
  double Median() const { return MedianOf(Seconds); }
  double CpuMedian() const { return MedianOf(Cpu); }
};

double Mb(double kb) {
  return kb / 1024.0;
}

void Header(const char* title) {
  std::printf("\n%s\n", title);
  std::printf("%-52s %9s %8s | %9s %8s | %8s %7s | %8s %7s\n", "work", "Pelto", "RSS", "git", "RSS",
              "time", "target", "RSS", "target");
}

// A line against git: the time ratio and the ratio of peak resident sets,
// each with its target (0: reported only).
void Versus(const char* label, const Sample& p, const Sample& g, double timeTarget,
            double rssTarget) {
  const double t = p.Median() / g.Median();
  const double m = static_cast<double>(p.PeakKb) / static_cast<double>(std::max(1L, g.PeakKb));
  const bool bad = (timeTarget > 0 && t > timeTarget) || (rssTarget > 0 && m > rssTarget);
  over += bad;
  char tt[16] = "-", mt[16] = "-";
  if (timeTarget > 0) std::snprintf(tt, sizeof tt, "%.2fx", timeTarget);
  if (rssTarget > 0) std::snprintf(mt, sizeof mt, "%.2fx", rssTarget);
  std::printf("%-52s %8.3fs %6.1fMB | %8.3fs %6.1fMB | %7.2fx %7s | %7.2fx %7s%s\n", label,
              p.Median(), Mb(static_cast<double>(p.PeakKb)), g.Median(),
              Mb(static_cast<double>(g.PeakKb)), t, tt, m, mt, bad ? "  OVER" : "");
}

// The processor time (user + system) of a line against git's: on a busy
// machine the wall clock follows it, whatever either does on many cores.
void CpuVersus(const char* label, const Sample& p, const Sample& g) {
  std::printf("%-52s %8.3fs %8s | %8.3fs %8s | %7.2fx\n", label, p.CpuMedian(), "", g.CpuMedian(),
              "", p.CpuMedian() / std::max(1e-9, g.CpuMedian()));
}

// A peak resident set against a bound in KB.
void Bound(const char* label, const Sample& p, double boundKb, const char* bound) {
  const double m = static_cast<double>(p.PeakKb) / boundKb;
  const bool bad = m > 1.0;
  over += bad;
  std::printf("%-52s %8.3fs %6.1fMB | bound %8.1fMB = %s: %5.2fx of it%s\n", label, p.Median(),
              Mb(static_cast<double>(p.PeakKb)), Mb(boundKb), bound, m, bad ? "  OVER" : "");
}

std::vector<std::string> TreeFiles(const std::string& root, std::uint64_t* bytes,
                                   std::uint64_t* largest) {
  const ProcessResult r = Run({"sh", "-c",
                               "find . -path ./.Pelto -prune -o -path ./.git -prune -o -type f "
                               "-printf '%s %P\\n' | sort -k2"},
                              root);
  std::vector<std::string> names;
  *bytes = *largest = 0;
  std::size_t start = 0;
  while (start < r.Out.size()) {
    const auto end = r.Out.find('\n', start);
    const std::string line = r.Out.substr(start, end - start);
    const auto space = line.find(' ');
    const std::uint64_t v = std::stoull(line.substr(0, space));
    *bytes += v;
    *largest = std::max(*largest, v);
    names.push_back(line.substr(space + 1));
    start = end + 1;
  }
  return names;
}

std::uint64_t FileSize(const std::string& path) {
  const auto info = pelto::platform::StatPath(path);
  return info ? info->Size : 0;
}

std::string Quoted(const std::string& s) {
  return "'" + s + "'";
}

void Fresh(const std::string& from, const std::string& to) {
  Sh("rm -rf " + Quoted(to) + " && cp -R " + Quoted(from) + " " + Quoted(to));
}

// ---- the tree ------------------------------------------------------------------------

void TreeWork(const std::string& work, const std::string& source, int files, int runs,
              int firstRuns) {
  const std::string tree = work + "/tree";
  if (source.empty())
    pelto::bench::GenerateSourceTree(tree, files);
  else
    Sh("cp -R " + Quoted(source) + " " + Quoted(tree));
  std::uint64_t bytes = 0, largest = 0;
  const std::vector<std::string> names = TreeFiles(tree, &bytes, &largest);
  std::printf("tree: %s, %zu files, %.1f MB, largest %.1f KB\n",
              source.empty() ? "generated" : source.c_str(), names.size(),
              static_cast<double>(bytes) / 1048576.0, static_cast<double>(largest) / 1024.0);

  const std::string pdir = work + "/pelto", gdir = work + "/git", g9dir = work + "/git9";
  Sample pFirst, gFirst, g9First;
  long pAddKb = 0, pCommitKb = 0;
  for (int i = 0; i < firstRuns; ++i) {
    for (const auto& d : {pdir, gdir, g9dir}) Fresh(tree, d);
    Sh("sync");
    Run(Git({"init", "-q"}), gdir);
    Run(Git({"init", "-q"}), g9dir);
    ProcessResult a = Run(Pelto({"add", "-A"}), pdir);
    ProcessResult c = Run(Pelto({"commit", "-m", "first"}), pdir);
    pFirst.Add({a, c});
    pAddKb = std::max(pAddKb, a.PeakMemoryKb);
    pCommitKb = std::max(pCommitKb, c.PeakMemoryKb);
    gFirst.Add({Run(Git({"add", "-A"}), gdir), Run(Git({"commit", "-q", "-m", "first"}), gdir)});
    const std::vector<std::string> nine = {"-c", "core.compression=9"};
    g9First.Add({Run(Git({"add", "-A"}, nine), g9dir),
                 Run(Git({"commit", "-q", "-m", "first"}, nine), g9dir)});
  }
  Sh("rm -rf " + Quoted(g9dir));
  const std::uint64_t compressed = FileSize(pdir + "/.Pelto/Objects/1.dat");

  // The caches of both are made by a first status, on files old enough to
  // be trusted by their times.
  Sh("sleep 2.5");
  Run(Pelto({"status"}), pdir);
  Run(Git({"status"}), gdir);
  Sample pClean, gClean;
  for (int i = 0; i < runs; ++i) {
    ProcessResult s = Run(Pelto({"status", "--porcelain"}), pdir);
    if (!s.Out.empty()) {
      std::fprintf(stderr, "the scan is not clean:\n%s", s.Out.c_str());
      std::exit(1);
    }
    pClean.Add({s});
    gClean.Add({Run(Git({"status", "--porcelain"}), gdir)});
  }

  // One changed file, staged and committed; the first right after the first
  // commit (whose container the commit rewrites, whole, to link it to the
  // next), the others as commits follow one another.
  Sample pOneFirst, gOneFirst, pAdd, pCommit, gAdd, gCommit, pOne, gOne;
  for (int i = 0; i <= runs; ++i) {
    const std::string& name = names[(static_cast<std::size_t>(i) * 997 + 13) % names.size()];
    const std::string edit = "echo '// changed " + std::to_string(i) + "' >> " + Quoted(name);
    Sh(edit, pdir);
    Sh(edit, gdir);
    ProcessResult a = Run(Pelto({"add", name}), pdir);
    ProcessResult c = Run(Pelto({"commit", "-m", "one"}), pdir);
    ProcessResult ga = Run(Git({"add", name}), gdir);
    ProcessResult gc = Run(Git({"commit", "-q", "-m", "one"}), gdir);
    if (i == 0) {
      pOneFirst.Add({a, c});
      gOneFirst.Add({ga, gc});
      continue;
    }
    pAdd.Add({a});
    pCommit.Add({c});
    gAdd.Add({ga});
    gCommit.Add({gc});
    pOne.Add({a, c});
    gOne.Add({ga, gc});
  }

  // Every file touched: both read and hash every file again.
  Sample pTouch, gTouch, hash;
  for (int i = 0; i < runs; ++i) {
    Sh("find . -path ./.Pelto -prune -o -type f -exec touch {} +", pdir);
    hash.Add({Run({hash_tree, pdir})});
    pTouch.Add({Run(Pelto({"status", "--porcelain"}), pdir)});
    Sh("find . -path ./.git -prune -o -type f -exec touch {} +", gdir);
    gTouch.Add({Run(Git({"status", "--porcelain"}), gdir)});
  }

  // Work put aside and brought back: 100 changed files of the tree, each
  // run changed again; the caches of both trust the rest by their times.
  Sh("sleep 2.5");
  Run(Pelto({"status"}), pdir);
  Run(Git({"status"}), gdir);
  Sample pShelve, gStash, pPop, gPop;
  for (int i = 0; i < runs; ++i) {
    std::string edit;
    for (std::size_t k = 0; k < 100; ++k)
      edit += "echo '// aside " + std::to_string(i) + "' >> " +
              Quoted(names[k * names.size() / 100]) + "; ";
    Sh(edit, pdir);
    Sh(edit, gdir);
    pShelve.Add({Run(Pelto({"shelve", "-m", "aside"}), pdir)});
    gStash.Add({Run(Git({"stash", "push", "-q", "-m", "aside"}), gdir)});
    pPop.Add({Run(Pelto({"shelve", "pop"}), pdir)});
    gPop.Add({Run(Git({"stash", "pop", "-q"}), gdir)});
  }

  Header("the tree, against git on a copy of it");
  Versus("clean status", pClean, gClean, 0.8, 2.0);
  CpuVersus("  (processor time, user + system)", pClean, gClean);
  Versus("status after touching every file", pTouch, gTouch, 0.6, 0);
  Versus("  (against read + SHA-256 of every file, one thread)", pTouch, hash, 0, 0);
  Versus("one changed file: add + commit", pOne, gOne, 1.5, 2.0);
  Versus("  add", pAdd, gAdd, 0, 0);
  Versus("  commit", pCommit, gCommit, 0, 0);
  Versus("  right after the first commit: add + commit", pOneFirst, gOneFirst, 0, 0);
  Versus("first add -A + commit (git default compression)", pFirst, gFirst, 1.3, 0);
  Versus("first add -A + commit (git core.compression=9)", pFirst, g9First, 0.7, 0);
  Versus("shelve of 100 changed files (git stash)", pShelve, gStash, 1.5, 0);
  Versus("shelve pop of them (git stash pop)", pPop, gPop, 1.5, 0);
  const double boundKb = static_cast<double>(compressed) / 1024.0 + 64 * 1024;
  Sample addOnly, commitOnly;
  addOnly.Seconds = commitOnly.Seconds = {0};
  addOnly.PeakKb = pAddKb;
  commitOnly.PeakKb = pCommitKb;
  Bound("first add -A: peak RSS", addOnly, boundKb, "compressed tree + 64 MB");
  Bound("first commit: peak RSS", commitOnly, boundKb, "compressed tree + 64 MB");
  std::printf("   (compressed tree: the first version's container, %.1f MB)\n",
              static_cast<double>(compressed) / 1048576.0);
  std::printf(
      "\nbytes through read and write calls (mapped reads not counted), last run:\n"
      "  add one file:    Pelto %llu read, %llu written; git %llu read, %llu written\n"
      "  commit it:       Pelto %llu read, %llu written; git %llu read, %llu written\n",
      pAdd.Read, pAdd.Written, gAdd.Read, gAdd.Written, pCommit.Read, pCommit.Written, gCommit.Read,
      gCommit.Written);
  std::printf("  repository files: newest container %llu, Cache.dat %llu, Stat.dat %llu bytes\n",
              static_cast<unsigned long long>(
                  FileSize(pdir + "/.Pelto/Objects/" + std::to_string(runs + 2) + ".dat")),
              static_cast<unsigned long long>(FileSize(pdir + "/.Pelto/Cache.dat")),
              static_cast<unsigned long long>(FileSize(pdir + "/.Pelto/Stat.dat")));
}

// ---- history ---------------------------------------------------------------------------

// Writes `lines` as the file `name` of both working copies.
void WriteBoth(const std::string& pdir, const std::string& gdir, const std::string& name,
               const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  pelto::platform::CreateDirectories(pelto::platform::ParentDirectory(pdir + "/" + name));
  pelto::platform::CreateDirectories(pelto::platform::ParentDirectory(gdir + "/" + name));
  pelto::platform::WriteFileAtomic(pdir + "/" + name, text);
  pelto::platform::WriteFileAtomic(gdir + "/" + name, text);
}

// The same history of `versions` versions in Pelto and in git: 120 small
// files and one of 2,000 lines. Each version changes one small file; every
// fifth changes a few lines of the large one instead (200 of 1,000), the
// middle one renames the large one into a folder, and the one at seven
// tenths changes 100 small files. Then log, log of the large file through
// its rename, annotate of it, and show of the version of 100 files.
void HistoryWork(const std::string& work, int versions, int runs) {
  const std::string pdir = work + "/log-pelto", gdir = work + "/log-git";
  pelto::platform::CreateDirectories(pdir);
  pelto::platform::CreateDirectories(gdir);
  Run(Git({"init", "-q"}), gdir);
  pelto::bench::SourceGen gen(7);
  std::vector<std::vector<std::string>> small(120);
  for (std::size_t i = 0; i < small.size(); ++i) {
    for (int l = 0; l < 60; ++l) small[i].push_back(gen.Line());
    WriteBoth(pdir, gdir, "src/f" + std::to_string(i) + ".c", small[i]);
  }
  std::vector<std::string> big;
  for (int l = 0; l < 2000; ++l) big.push_back(gen.Line());
  std::string bigName = "blame.c";
  WriteBoth(pdir, gdir, bigName, big);
  const int renameAt = versions / 2, manyAt = versions * 7 / 10;
  std::string manySha;
  for (int v = 1; v <= versions; ++v) {
    std::vector<std::string> named;  // what Pelto stages; git stages all
    if (v == 1) {
      named = {"."};
    } else if (v == renameAt) {
      Run(Pelto({"mv", bigName, "lib/blame.c"}), pdir);
      pelto::platform::CreateDirectories(gdir + "/lib");  // git mv makes no folder
      Run(Git({"mv", bigName, "lib/blame.c"}), gdir);
      bigName = "lib/blame.c";
      named = {bigName};
    } else if (v == manyAt) {
      for (std::size_t i = 0; i < 100; ++i) {
        small[i].push_back("// version " + std::to_string(v));
        WriteBoth(pdir, gdir, "src/f" + std::to_string(i) + ".c", small[i]);
      }
      named = {"src"};
    } else if (v % 5 == 0) {
      // Three lines changed and one added, spread over the file.
      const std::uint32_t r = gen.Next();
      for (int k = 0; k < 3; ++k)
        big[(r / (k + 1) + static_cast<std::uint32_t>(k) * 677) % big.size()] = gen.Line();
      big.insert(big.begin() + static_cast<long>(r % big.size()), gen.Line());
      WriteBoth(pdir, gdir, bigName, big);
      named = {bigName};
    } else {
      const std::size_t i = static_cast<std::size_t>(v) % small.size();
      small[i].push_back("// version " + std::to_string(v));
      const std::string name = "src/f" + std::to_string(i) + ".c";
      WriteBoth(pdir, gdir, name, small[i]);
      named = {name};
    }
    const std::string comment = "version " + std::to_string(v);
    std::vector<std::string> add = {"add"};
    add.insert(add.end(), named.begin(), named.end());
    Run(Pelto(add), pdir);
    Run(Pelto({"commit", "-m", comment}), pdir);
    Run(Git({"add", "-A"}), gdir);
    Run(Git({"commit", "-q", "-m", comment}), gdir);
    if (v == manyAt) {
      manySha = Run(Git({"rev-parse", "HEAD"}), gdir).Out;
      manySha.resize(manySha.find('\n'));
    }
  }
  Sample pLog, gLog, pFile, gFile, pBlame, gBlame, pShow, gShow;
  for (int i = 0; i < runs; ++i) {
    pLog.Add({Run(Pelto({"log"}), pdir)});
    gLog.Add({Run(Git({"log"}), gdir)});
    pFile.Add({Run(Pelto({"log", "--", bigName}), pdir)});
    gFile.Add({Run(Git({"log", "--follow", "--", bigName}), gdir)});
    pBlame.Add({Run(Pelto({"annotate", bigName}), pdir)});
    gBlame.Add({Run(Git({"blame", bigName}), gdir)});
    pShow.Add({Run(Pelto({"show", "-p", std::to_string(manyAt)}), pdir)});
    gShow.Add({Run(Git({"show", manySha}), gdir)});
  }
  Header("history");
  const std::string all = "log of " + std::to_string(versions) + " versions";
  Versus(all.c_str(), pLog, gLog, 1.5, 0);
  Versus("log -- FILE through a rename (git log --follow)", pFile, gFile, 1.5, 0);
  Versus("annotate of 2,000 lines, 200 changes (git blame)", pBlame, gBlame, 2.0, 0);
  Versus("show -p of 100 changed files (git show)", pShow, gShow, 1.5, 0);
}

// ---- a git history in and out ------------------------------------------------------------

// A fast-import stream of `commits` commits over a few hundred source-like
// files: each changes three files, every seventh renames one (with a line
// more, as git's rename detection still finds it), every twentieth deletes
// one and adds two.
std::string GeneratedHistory(int commits) {
  pelto::bench::SourceGen gen(23);
  std::vector<std::string> names;
  std::vector<std::string> texts;
  int made = 0;
  auto newFile = [&]() {
    names.push_back("src/d" + std::to_string(made % 15) + "/file" + std::to_string(made) + ".c");
    texts.push_back(gen.Text(3000));
    ++made;
  };
  std::string s;
  auto modify = [&](std::size_t i) {
    s += "M 100644 inline " + names[i] + "\ndata " + std::to_string(texts[i].size()) + "\n" +
         texts[i] + "\n";
  };
  for (int i = 0; i < 300; ++i) newFile();
  for (int c = 1; c <= commits; ++c) {
    const std::string message = "Change " + std::to_string(c) + "\n";
    const std::string who =
        "Bench <bench@example.org> " + std::to_string(1600000000 + c * 600) + " +0000\n";
    s += "commit refs/heads/main\nmark :" + std::to_string(c) + "\nauthor " + who + "committer " +
         who + "data " + std::to_string(message.size()) + "\n" + message;
    if (c > 1) s += "from :" + std::to_string(c - 1) + "\n";
    if (c == 1) {
      for (std::size_t i = 0; i < names.size(); ++i) modify(i);
      continue;
    }
    for (int j = 0; j < 3; ++j) {
      const std::size_t i =
          (static_cast<std::size_t>(c) * 7 + static_cast<std::size_t>(j) * 13) % names.size();
      texts[i] += gen.Line() + "\n";
      modify(i);
    }
    if (c % 7 == 0) {
      const std::size_t i = (static_cast<std::size_t>(c) * 11) % names.size();
      const std::string to = "src/moved/renamed" + std::to_string(c) + ".c";
      s += "R " + names[i] + " " + to + "\n";
      names[i] = to;
      texts[i] += gen.Line() + "\n";
      modify(i);
    }
    if (c % 20 == 0) {
      const std::size_t i = (static_cast<std::size_t>(c) * 5) % names.size();
      s += "D " + names[i] + "\n";
      names.erase(names.begin() + static_cast<long>(i));
      texts.erase(texts.begin() + static_cast<long>(i));
      newFile();
      modify(names.size() - 1);
      newFile();
      modify(names.size() - 1);
    }
    s += "\n";
  }
  return s;
}

void GitWork(const std::string& work, int commits, int runs) {
  const std::string original = work + "/git-original", gi = work + "/git-import",
                    pi = work + "/pelto-import";
  pelto::platform::CreateDirectories(original);
  Run(Git({"init", "-q"}), original);
  Run(Git({"fast-import", "--quiet"}), original, GeneratedHistory(commits));
  // The stream import-git reads, as git writes it for import-git.
  const std::string stream = Run(Git({"fast-export", "-M", "--first-parent", "--reencode=yes",
                                      "--signed-tags=strip", "--use-done-feature", "main"}),
                                 original)
                                 .Out;
  Sample pImport, gImport, pExport, gExport;
  for (int i = 0; i < std::max(1, std::min(runs, 3)); ++i) {
    for (const auto& d : {gi, pi}) Sh("rm -rf " + Quoted(d) + " && mkdir -p " + Quoted(d));
    Run(Git({"init", "-q"}), gi);
    Sh("sync");
    gImport.Add({Run(Git({"fast-import", "--quiet"}), gi, stream)});
    pImport.Add({Run(Pelto({"import-git", "--branch", "main", original}), pi)});
  }
  for (int i = 0; i < runs; ++i) {
    pExport.Add({Run(Pelto({"export-git"}), pi)});
    gExport.Add({Run(Git({"fast-export", "-M", "main"}), original)});
  }
  Header(("a generated git history of " + std::to_string(commits) +
          " commits with renames, in and out")
             .c_str());
  Versus("import-git (git fast-import of the same stream)", pImport, gImport, 2.0, 0);
  Versus("export-git (git fast-export -M of the original)", pExport, gExport, 1.5, 0);
}

// ---- large files -----------------------------------------------------------------------

void LargeWork(const std::string& work) {
  const std::string tree = work + "/large";
  pelto::platform::CreateDirectories(tree);
  constexpr std::size_t kText = 100u << 20, kRandom = 300u << 20;
  {
    pelto::bench::SourceGen gen(99);
    pelto::platform::WriteFileAtomic(tree + "/text100.txt", gen.Text(kText));
    pelto::platform::AtomicFile out(tree + "/random300.bin");
    std::mt19937_64 rng(5);
    std::string chunk(1u << 20, '\0');
    for (std::size_t done = 0; done < kRandom; done += chunk.size()) {
      for (std::size_t i = 0; i < chunk.size(); i += 8) {
        const std::uint64_t v = rng();
        std::memcpy(chunk.data() + i, &v, 8);
      }
      out.Write(chunk);
    }
    out.Commit();
  }
  const std::string pdir = work + "/large-pelto", gdir = work + "/large-git";
  Fresh(tree, pdir);
  Fresh(tree, gdir);
  Sh("rm -rf " + Quoted(tree) + " && sync");
  Run(Git({"init", "-q"}), gdir);

  Sample pAddAll, pCommit, gAddAll, gCommit, pStatus0, gStatus0;
  pAddAll.Add({Run(Pelto({"add", "-A"}), pdir)});
  pCommit.Add({Run(Pelto({"commit", "-m", "large"}), pdir)});
  gAddAll.Add({Run(Git({"add", "-A"}), gdir)});
  gCommit.Add({Run(Git({"commit", "-q", "-m", "large"}), gdir)});
  Sh("sleep 2.5");
  pStatus0.Add({Run(Pelto({"status"}), pdir)});
  gStatus0.Add({Run(Git({"status"}), gdir)});

  // One line changed in the middle of the text.
  const std::string edit = "sed -i '1000000s/.*/    changed line;/' text100.txt";
  Sh(edit, pdir);
  Sh(edit, gdir);
  Sample pStatus, gStatus, pAdd, gAdd9, pCommit2, gCommit2;
  pStatus.Add({Run(Pelto({"status"}), pdir)});
  gStatus.Add({Run(Git({"status"}), gdir)});
  pAdd.Add({Run(Pelto({"add", "text100.txt"}), pdir)});
  gAdd9.Add({Run(Git({"add", "text100.txt"}, {"-c", "core.looseCompression=9"}), gdir)});
  pCommit2.Add({Run(Pelto({"commit", "-m", "one line"}), pdir)});
  gCommit2.Add({Run(Git({"commit", "-q", "-m", "one line"}), gdir)});

  Header("two large files: 100 MB text, 300 MB random");
  const double twice = 2.0 * static_cast<double>(kRandom) / 1024.0 + 64 * 1024;
  const double thrice = 3.0 * static_cast<double>(kText) / 1024.0 + 64 * 1024;
  Versus("add -A", pAddAll, gAddAll, 0, 0);
  Bound("  add -A: peak RSS", pAddAll, twice, "2 x largest + 64 MB");
  Versus("commit", pCommit, gCommit, 0, 0);
  Bound("  commit: peak RSS", pCommit, twice, "2 x largest + 64 MB");
  Versus("first status after the commit (builds the cache)", pStatus0, gStatus0, 0, 0);
  Bound("  status: peak RSS", pStatus0, twice, "2 x largest + 64 MB");
  Versus("status after a one-line change of the text", pStatus, gStatus, 0, 0);
  Bound("  status: peak RSS", pStatus, thrice, "3 x the text + 64 MB");
  Versus("add of the changed text (git at looseCompression 9)", pAdd, gAdd9, 0.7, 0);
  Bound("  add: peak RSS", pAdd, twice, "2 x largest + 64 MB");
  Versus("commit of it", pCommit2, gCommit2, 0, 0);
  Bound("  commit: peak RSS", pCommit2, twice, "2 x largest + 64 MB");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: workflow_bench PELTO_CLI HASH_TREE [--files N] [--source DIR] [--runs R] "
                 "[--first-runs R] [--log-versions V] [--git-commits C] [--large] [--no-tree]\n");
    return 2;
  }
  pelto_cli = pelto::platform::AbsolutePath(argv[1]);
  hash_tree = pelto::platform::AbsolutePath(argv[2]);
  int files = 5000, runs = 5, firstRuns = -1, logVersions = 1000, gitCommits = 1000;
  bool large = false, tree = true;
  std::string source, keep;
  for (int i = 3; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--files")
      files = std::atoi(next().c_str());
    else if (a == "--source")
      source = next();
    else if (a == "--runs")
      runs = std::atoi(next().c_str());
    else if (a == "--first-runs")
      firstRuns = std::atoi(next().c_str());
    else if (a == "--log-versions")
      logVersions = std::atoi(next().c_str());
    else if (a == "--git-commits")
      gitCommits = std::atoi(next().c_str());
    else if (a == "--large")
      large = true;
    else if (a == "--no-tree")
      tree = false;
    else if (a == "--keep")
      keep = next();
    else {
      std::fprintf(stderr, "unknown option %s\n", a.c_str());
      return 2;
    }
  }
  if (firstRuns < 0) firstRuns = files >= 20000 ? 1 : 3;

  const std::string work =
      keep.empty() ? pelto::platform::MakeTempDirectory("pelto-workflow") : keep;
  if (!keep.empty()) pelto::platform::CreateDirectories(work);
  std::printf("runs: %d of each quick command, %d of the first commit\n", runs, firstRuns);
  if (tree) TreeWork(work, source, files, runs, firstRuns);
  if (logVersions > 0) HistoryWork(work, logVersions, runs);
  if (gitCommits > 0) GitWork(work, gitCommits, runs);
  if (large) LargeWork(work);
  if (keep.empty()) pelto::platform::RemoveTree(work);
  std::printf("\n%d figure%s over target\n", over, over == 1 ? "" : "s");
  return over > 0 ? 1 : 0;
}
