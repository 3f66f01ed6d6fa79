// Whole commands on a whole tree: a clean status against reading and
// hashing every file (one thread) and against git status after touching
// every file; the first commit and a ten-file commit against git; the peak
// memory of each. Every figure is a median of whole-process runs made in
// this run, and each is reported as a ratio to its peer.
//
//   workflow_bench PELTO_CLI HASH_TREE [generated|DIR] [runs]

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "SourceGen.h"
#include "platform/Files.h"
#include "support/RunProcess.h"

namespace {

using pelto::test::ProcessResult;
using pelto::test::RunProcess;

std::string pelto_cli, hash_tree;

ProcessResult Run(const std::vector<std::string>& argv, const std::string& dir = {}) {
  ProcessResult r = RunProcess(argv, {}, {{"TZ", "UTC"}}, dir);
  if (r.ExitCode != 0) {
    std::fprintf(stderr, "failed (%d): %s\n%s\n", r.ExitCode, argv[0].c_str(), r.Err.c_str());
    std::exit(1);
  }
  return r;
}

void Sh(const std::string& command, const std::string& dir = {}) {
  Run({"sh", "-c", command}, dir);
}

const std::vector<std::string> kGit = {
    "git", "-c", "user.name=Bench", "-c", "user.email=bench@example.org", "-c", "gc.auto=0"};
std::vector<std::string> Git(std::vector<std::string> args, std::vector<std::string> extra = {}) {
  std::vector<std::string> argv = kGit;
  argv.insert(argv.end(), extra.begin(), extra.end());
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

struct Sample {
  std::vector<double> Seconds;
  long PeakKb = 0;
  void Add(double s, long kb) {
    Seconds.push_back(s);
    PeakKb = std::max(PeakKb, kb);
  }
  double Median() const {
    auto v = Seconds;
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
  }
};

void Report(const char* label, const Sample& a, const Sample& b, double target) {
  const double ratio = a.Median() / b.Median();
  std::printf("%-58s %7.3fs / %7.3fs = %6.3fx  (target %.2fx)%s\n", label, a.Median(), b.Median(),
              ratio, target, ratio > target ? "  OVER" : "");
}

std::uint64_t TreeBytes(const std::string& root, std::uint64_t* largest, int* files) {
  const ProcessResult r =
      Run({"sh", "-c",
           "find . -path ./.Pelto -prune -o -path ./.git -prune -o -type f -printf '%s\\n'"},
          root);
  std::uint64_t total = 0;
  *largest = 0;
  *files = 0;
  std::size_t start = 0;
  while (start < r.Out.size()) {
    const auto end = r.Out.find('\n', start);
    const std::uint64_t v = std::stoull(r.Out.substr(start, end - start));
    total += v;
    *largest = std::max(*largest, v);
    ++*files;
    start = end + 1;
  }
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: workflow_bench PELTO_CLI HASH_TREE [generated|DIR] [runs]\n");
    return 2;
  }
  pelto_cli = argv[1];
  hash_tree = argv[2];
  const std::string source = argc > 3 ? argv[3] : "generated";
  const int runs = argc > 4 ? std::atoi(argv[4]) : 5;

  const std::string work = pelto::platform::MakeTempDirectory("pelto-workflow");
  const std::string tree = work + "/tree";
  if (source == "generated") {
    pelto::bench::GenerateSourceTree(tree);
  } else {
    Sh("cp -R '" + source + "' '" + tree + "'");
  }
  std::uint64_t largest = 0;
  int files = 0;
  const std::uint64_t bytes = TreeBytes(tree, &largest, &files);
  std::printf("tree: %s, %d files, %.1f MB, largest %.1f KB, %d runs each\n\n", source.c_str(),
              files, static_cast<double>(bytes) / 1048576.0, static_cast<double>(largest) / 1024.0,
              runs);

  const std::string pdir = work + "/pelto", gdir = work + "/git", g9dir = work + "/git9";
  Sample peltoFirst, gitFirst, git9First, peltoTen, gitTen, peltoSteady, gitSteady;
  long peltoAddKb = 0, peltoCommitKb = 0;
  for (int i = 0; i < runs; ++i) {
    for (const auto& d : {pdir, gdir, g9dir}) {
      Sh("rm -rf '" + d + "' && cp -R '" + tree + "' '" + d + "'");
    }
    Sh("sync");
    Run(Git({"init", "-q"}), gdir);
    Run(Git({"init", "-q"}), g9dir);

    ProcessResult a = Run({pelto_cli, "add", "-A"}, pdir);
    ProcessResult c = Run({pelto_cli, "commit", "-m", "first"}, pdir);
    peltoFirst.Add(a.WallSeconds + c.WallSeconds, std::max(a.PeakMemoryKb, c.PeakMemoryKb));
    peltoAddKb = std::max(peltoAddKb, a.PeakMemoryKb);
    peltoCommitKb = std::max(peltoCommitKb, c.PeakMemoryKb);

    a = Run(Git({"add", "-A"}), gdir);
    c = Run(Git({"commit", "-q", "-m", "first"}), gdir);
    gitFirst.Add(a.WallSeconds + c.WallSeconds, std::max(a.PeakMemoryKb, c.PeakMemoryKb));

    const std::vector<std::string> level9 = {"-c", "core.looseCompression=9"};
    a = Run(Git({"add", "-A"}, level9), g9dir);
    c = Run(Git({"commit", "-q", "-m", "first"}, level9), g9dir);
    git9First.Add(a.WallSeconds + c.WallSeconds, std::max(a.PeakMemoryKb, c.PeakMemoryKb));

    // Ten files changed: right after the first commit (which Pelto's
    // previous container then is, whole), and then twice more, as commits
    // follow one another.
    for (int k = 0; k < 3; ++k) {
      const std::string edit =
          "for f in $(find . -path ./.git -prune -o -path ./.Pelto -prune -o -type f -print | "
          "sort | awk 'NR % 97 == " +
          std::to_string(1 + k) +
          "' | head -10); do "
          "echo '// changed " +
          std::to_string(i) + "' >> $f; done";
      Sh(edit, pdir);
      Sh(edit, gdir);
      a = Run({pelto_cli, "add", "-A"}, pdir);
      c = Run({pelto_cli, "commit", "-m", "ten"}, pdir);
      (k == 0 ? peltoTen : peltoSteady)
          .Add(a.WallSeconds + c.WallSeconds, std::max(a.PeakMemoryKb, c.PeakMemoryKb));
      a = Run(Git({"add", "-A"}), gdir);
      c = Run(Git({"commit", "-q", "-m", "ten"}), gdir);
      (k == 0 ? gitTen : gitSteady)
          .Add(a.WallSeconds + c.WallSeconds, std::max(a.PeakMemoryKb, c.PeakMemoryKb));
    }
  }

  // Clean scans of the committed copies.
  Run({pelto_cli, "status"}, pdir);  // builds the status cache
  Sample hash, scan, gitStatus;
  long scanKb = 0;
  for (int i = 0; i < runs; ++i) {
    // Both programs read every file: nothing they kept of the files' times
    // can tell them the contents are unchanged.
    Sh("find . -path ./.Pelto -prune -o -type f -exec touch {} +", pdir);
    ProcessResult h = Run({hash_tree, pdir});
    hash.Add(h.WallSeconds, h.PeakMemoryKb);
    ProcessResult s = Run({pelto_cli, "status", "--porcelain"}, pdir);
    if (!s.Out.empty()) {
      std::fprintf(stderr, "the scan is not clean:\n%s", s.Out.c_str());
      return 1;
    }
    scan.Add(s.WallSeconds, s.PeakMemoryKb);
    scanKb = std::max(scanKb, s.PeakMemoryKb);
    Sh("find . -path ./.git -prune -o -type f -exec touch {} +", gdir);
    ProcessResult g = Run(Git({"status", "--porcelain"}), gdir);
    gitStatus.Add(g.WallSeconds, g.PeakMemoryKb);
  }

  std::printf("speed (medians)\n");
  Report("clean status / read+SHA-256 every file, one thread", scan, hash, 1.3);
  Report("clean status / git status after touching every file", scan, gitStatus, 0.6);
  Report("first commit (add -A, commit) / git default", peltoFirst, gitFirst, 1.3);
  Report("first commit / git with core.looseCompression=9", peltoFirst, git9First, 0.7);
  Report("ten-file commit after the first / git add -A && commit", peltoTen, gitTen, 1.5);
  Report("ten-file commits that follow / git add -A && commit", peltoSteady, gitSteady, 1.5);

  // Memory: what a clean scan may hold, and what the first commit may.
  std::uint64_t lastContainer = 0, cache = 0;
  {
    int n = 0;
    std::uint64_t big = 0;
    lastContainer = TreeBytes(pdir + "/.Pelto/Objects", &big, &n);
    lastContainer = big;  // the newest container is the largest here
    cache = pelto::platform::StatPath(pdir + "/.Pelto/Cache.dat")->Size;
  }
  const ProcessResult idle = Run({pelto_cli, "--help"});
  const double perFileKb = 1.0;
  const double scanBoundKb = static_cast<double>(idle.PeakMemoryKb) +
                             static_cast<double>(largest + lastContainer + cache) / 1024.0 +
                             perFileKb * files;
  std::printf("\nmemory (peak resident set)\n");
  std::printf("%-58s %8ld KB / %8.0f KB = %6.3fx  (target 1.00x)\n",
              "clean status / largest file + newest container + cache", scanKb, scanBoundKb,
              static_cast<double>(scanKb) / scanBoundKb);
  std::printf(
      "   (bound = idle process %ld KB + largest %.0f KB + container %.0f KB + cache %.0f KB + "
      "%.0f KB per file)\n",
      idle.PeakMemoryKb, static_cast<double>(largest) / 1024.0,
      static_cast<double>(lastContainer) / 1024.0, static_cast<double>(cache) / 1024.0, perFileKb);
  const double treeKb = static_cast<double>(bytes) / 1024.0;
  std::printf("%-58s %8ld KB / %8.0f KB = %6.3fx  (target 1.50x)\n",
              "first commit: add -A / tree size", peltoAddKb, treeKb,
              static_cast<double>(peltoAddKb) / treeKb);
  std::printf("%-58s %8ld KB / %8.0f KB = %6.3fx  (target 1.50x)\n",
              "first commit: commit / tree size", peltoCommitKb, treeKb,
              static_cast<double>(peltoCommitKb) / treeKb);

  pelto::platform::RemoveTree(work);
  return 0;
}
