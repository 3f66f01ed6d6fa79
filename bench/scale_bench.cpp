// Whole commands on large inputs: time and peak resident set of pelto-cli,
// as ratios against a peer measured in the same run (git, or pelto-cli
// itself in another state) or against a fixed bound of memory.
//
//   scale_bench PELTO_CLI [--large] [--runs R] [--only NAME] [--keep DIR]
//
// The parts (--only picks one):
//   text      status after a one-line change in a 100 MB text file
//   staged    status right after add -A of many new files (20,000; 50,000 --large)
//   compare   the scan of 300 texts of 20,000 lines, every 7th line changed,
//             on two cores against one (taskset)
//   binary    cat, verify and diff of a large random file (128 MB; 0.99 GiB --large)
//   renames   status with 40,000 pending renames against status without them
//
// Each line says what is measured, both figures, the ratio and its target;
// a line over its target ends with OVER, and the program then exits with 1.
// Each part takes its room under the temporary folder and gives it back:
// a few hundred MB at the default sizes, about 3.5 GB with --large.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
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

std::string pelto_cli;
int over = 0;
int runs = 5;

ProcessResult Run(const std::vector<std::string>& argv, const std::string& dir = {}) {
  ProcessResult r = RunProcess(argv, {}, {{"TZ", "UTC"}}, dir);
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

std::string Quoted(const std::string& s) {
  return "'" + s + "'";
}

std::vector<std::string> Pelto(std::vector<std::string> args) {
  args.insert(args.begin(), pelto_cli);
  return args;
}

// pelto-cli with its standard output thrown away (the shell becomes it, so
// that the measured process is pelto-cli itself).
std::vector<std::string> PeltoQuiet(const std::string& args) {
  return {"sh", "-c", "exec " + Quoted(pelto_cli) + " " + args + " >/dev/null"};
}

const std::vector<std::string> kGit = {
    "git", "-c", "user.name=Bench", "-c", "user.email=bench@example.org", "-c", "gc.auto=0"};
std::vector<std::string> Git(std::vector<std::string> args) {
  std::vector<std::string> argv = kGit;
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

struct Sample {
  std::vector<double> Seconds;
  long PeakKb = 0;
  void Add(const ProcessResult& r) {
    Seconds.push_back(r.WallSeconds);
    PeakKb = std::max(PeakKb, r.PeakMemoryKb);
  }
  double Median() const {
    auto v = Seconds;
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
  }
};

double Mb(long kb) {
  return static_cast<double>(kb) / 1024.0;
}

void Header(const char* title) {
  std::printf("\n%s\n", title);
  std::printf("%-50s %9s %8s | %9s %8s | %8s %7s | %8s %7s\n", "work", "measured", "RSS", "peer",
              "RSS", "time", "target", "RSS", "target");
}

// Time and peak memory against a peer, each with its target (0: reported
// only).
void Versus(const char* label, const Sample& p, const Sample& g, double timeTarget,
            double rssTarget) {
  const double t = p.Median() / std::max(1e-9, g.Median());
  const double m = static_cast<double>(p.PeakKb) / static_cast<double>(std::max(1L, g.PeakKb));
  const bool bad = (timeTarget > 0 && t > timeTarget) || (rssTarget > 0 && m > rssTarget);
  over += bad;
  char tt[16] = "-", mt[16] = "-";
  if (timeTarget > 0) std::snprintf(tt, sizeof tt, "%.2fx", timeTarget);
  if (rssTarget > 0) std::snprintf(mt, sizeof mt, "%.2fx", rssTarget);
  std::printf("%-50s %8.3fs %6.1fMB | %8.3fs %6.1fMB | %7.2fx %7s | %7.2fx %7s%s\n", label,
              p.Median(), Mb(p.PeakKb), g.Median(), Mb(g.PeakKb), t, tt, m, mt,
              bad ? "  OVER" : "");
  std::fflush(stdout);
}

// Peak memory against a bound.
void Bound(const char* label, const Sample& p, double boundMb) {
  const double m = Mb(p.PeakKb) / boundMb;
  const bool bad = m > 1.0;
  over += bad;
  std::printf("%-50s %8.3fs %6.1fMB | bound %6.1fMB: %5.2fx of it%s\n", label, p.Median(),
              Mb(p.PeakKb), boundMb, m, bad ? "  OVER" : "");
  std::fflush(stdout);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

void Fresh(const std::string& dir) {
  Sh("rm -rf " + Quoted(dir));
  pelto::platform::CreateDirectories(dir);
}

// Files older than the two seconds in which both programs read a file
// again rather than trust its times.
void LetSettle() {
  Sh("sync; sleep 2.5");
}

// ---- status after a one-line change in a 100 MB text -----------------------------------

void TextWork(const std::string& work) {
  const std::string pdir = work + "/text-pelto", gdir = work + "/text-git";
  Fresh(pdir);
  Fresh(gdir);
  {
    // Written a piece at a time: a child inherits this process's peak
    // resident set through fork (the kernel counts it into the child's
    // maximum), so this process never holds the whole text.
    pelto::bench::SourceGen gen(99);
    std::ofstream p(pdir + "/text100.txt", std::ios::binary),
        g(gdir + "/text100.txt", std::ios::binary);
    for (std::size_t done = 0; done < (100u << 20);) {
      const std::string piece = gen.Text(1u << 20);
      p.write(piece.data(), static_cast<std::streamsize>(piece.size()));
      g.write(piece.data(), static_cast<std::streamsize>(piece.size()));
      done += piece.size();
    }
    if (!p || !g) {
      std::fprintf(stderr, "cannot write the 100 MB text\n");
      std::exit(1);
    }
  }
  Run(Git({"init", "-q"}), gdir);
  Run(Pelto({"add", "-A"}), pdir);
  Run(Pelto({"commit", "-m", "text"}), pdir);
  Run(Git({"add", "-A"}), gdir);
  Run(Git({"commit", "-q", "-m", "text"}), gdir);
  Run(Pelto({"status"}), pdir);  // the cache of the first version
  // One line in the middle, the same in both.
  const std::string edit = "sed -i '1500000s/.*/    changed line;/' text100.txt";
  Sh(edit, pdir);
  Sh(edit, gdir);
  LetSettle();
  // The first status after the change reads the text (its lines decide,
  // not its size); the stat cache then knows the answer, as git's index
  // knows the file's new size.
  Sample firstP, firstG, p, g;
  firstP.Add(Run(Pelto({"status"}), pdir));
  firstG.Add(Run(Git({"status"}), gdir));
  for (int i = 0; i < runs; ++i) {
    p.Add(Run(Pelto({"status"}), pdir));
    g.Add(Run(Git({"status"}), gdir));
  }
  Header("status after a one-line change in a 100 MB text file");
  Versus("first status after the change (reads the text)", firstP, firstG, 0, 0);
  Versus("status (against git status)", p, g, 3.0, 0);
  Bound("  first status: peak RSS", firstP, 96);
  Sh("rm -rf " + Quoted(pdir) + " " + Quoted(gdir));
}

// ---- status right after add -A of many new files -----------------------------------------

void StagedWork(const std::string& work, int files) {
  const std::string pdir = work + "/staged-pelto", gdir = work + "/staged-git";
  Fresh(pdir);
  Fresh(gdir);
  pelto::bench::SourceGen gen(7);
  for (int i = 0; i < files; ++i) {
    const std::string folder = "/d" + std::to_string(i / 500);
    if (i % 500 == 0) {
      pelto::platform::CreateDirectories(pdir + folder);
      pelto::platform::CreateDirectories(gdir + folder);
    }
    const std::string name = folder + "/f" + std::to_string(i) + ".c";
    const std::string text = gen.Text(100 + gen.Next() % 400);
    WriteFile(pdir + name, text);
    WriteFile(gdir + name, text);
  }
  Run(Git({"init", "-q"}), gdir);
  LetSettle();
  Run(Pelto({"add", "-A"}), pdir);
  Run(Git({"add", "-A"}), gdir);
  Sample p, g;
  for (int i = 0; i < runs; ++i) {
    p.Add(Run(PeltoQuiet("status"), pdir));
    g.Add(Run(Git({"status"}), gdir));
  }
  char title[96];
  std::snprintf(title, sizeof title, "status right after add -A of %d new files", files);
  Header(title);
  Versus("status (against git status)", p, g, 2.0, 2.0);
  Sh("rm -rf " + Quoted(pdir) + " " + Quoted(gdir));
}

// ---- the comparison-heavy scan on two cores and on one -----------------------------------

void CompareWork(const std::string& work) {
  const std::string dir = work + "/compare";
  Fresh(dir);
  // Each text from a generator of its own, made again for the changed
  // version: the texts are not held (a child would inherit this process's
  // peak resident set through fork).
  auto write = [&](int f, bool changed) {
    pelto::bench::SourceGen gen(static_cast<std::uint32_t>(3 + f));
    std::string text;
    for (int l = 0; l < 20000; ++l) {
      text += gen.Line();
      if (changed && l % 7 == 6) text += " changed";
      text += "\n";
    }
    WriteFile(dir + "/t" + std::to_string(f) + ".txt", text);
  };
  for (int f = 0; f < 300; ++f) write(f, false);
  Run(Pelto({"add", "-A"}), dir);
  Run(Pelto({"commit", "-m", "texts"}), dir);
  Run(Pelto({"status"}), dir);
  for (int f = 0; f < 300; ++f) write(f, true);
  LetSettle();
  // Every run reads, hashes and compares every file: nothing learnt by the
  // run before is kept.
  Sample two, one;
  for (int i = 0; i < runs; ++i) {
    Sh("rm -f .Pelto/Stat.dat", dir);
    two.Add(Run(PeltoQuiet("status"), dir));
    Sh("rm -f .Pelto/Stat.dat", dir);
    std::vector<std::string> pinned = {"taskset", "-c", "0"};
    const std::vector<std::string> quiet = PeltoQuiet("status");
    pinned.insert(pinned.end(), quiet.begin(), quiet.end());
    one.Add(Run(pinned, dir));
  }
  Header("the scan of 300 texts of 20,000 lines, every 7th line changed");
  Versus("status on two cores (against one core)", two, one, 0.6, 0);
  Sh("rm -rf " + Quoted(dir));
}

// ---- cat, verify and diff of a large random file -------------------------------------------

void BinaryWork(const std::string& work, std::uint64_t size) {
  const std::string dir = work + "/binary";
  Fresh(dir);
  {
    pelto::platform::AtomicFile out(dir + "/random.bin");
    std::mt19937_64 rng(5);
    std::string chunk(1u << 20, '\0');
    for (std::uint64_t done = 0; done < size; done += chunk.size()) {
      for (std::size_t i = 0; i < chunk.size(); i += 8) {
        const std::uint64_t v = rng();
        std::memcpy(chunk.data() + i, &v, 8);
      }
      out.Write(
          std::string_view(chunk).substr(0, std::min<std::uint64_t>(chunk.size(), size - done)));
    }
    out.Commit();
  }
  Run(Pelto({"add", "-A"}), dir);
  Run(Pelto({"commit", "-m", "random"}), dir);
  Run(Pelto({"status"}), dir);  // the cache of the first version
  Sample cat, verify, diff;
  for (int i = 0; i < std::min(runs, 3); ++i) {
    cat.Add(Run(PeltoQuiet("cat 1 random.bin"), dir));
    verify.Add(Run(PeltoQuiet("verify"), dir));
  }
  // One byte changed in the middle.
  Sh("printf x | dd of=random.bin bs=1 seek=" + std::to_string(size / 2) +
         " conv=notrunc 2>/dev/null",
     dir);
  for (int i = 0; i < std::min(runs, 3); ++i) diff.Add(Run(PeltoQuiet("diff"), dir));
  char title[96];
  std::snprintf(title, sizeof title, "a random file of %.2f GiB",
                static_cast<double>(size) / static_cast<double>(1u << 30));
  Header(title);
  Bound("cat: peak RSS", cat, 96);
  Bound("verify: peak RSS", verify, 96);
  Bound("diff (binary files differ): peak RSS", diff, 96);
  Sh("rm -rf " + Quoted(dir));
}

// ---- status with many pending renames --------------------------------------------------------

void RenamesWork(const std::string& work, int files) {
  const std::string dir = work + "/renames";
  Fresh(dir);
  pelto::bench::SourceGen gen(11);
  for (int i = 0; i < files; ++i) {
    const std::string folder = "/dir/d" + std::to_string(i / 500);
    if (i % 500 == 0) pelto::platform::CreateDirectories(dir + folder);
    WriteFile(dir + folder + "/f" + std::to_string(i) + ".c", gen.Text(100 + gen.Next() % 400));
  }
  Run(Pelto({"add", "-A"}), dir);
  Run(Pelto({"commit", "-m", "tree"}), dir);
  LetSettle();
  Run(Pelto({"status"}), dir);  // what the scan learns of the files
  Sample plain, renamed;
  for (int i = 0; i < runs; ++i) plain.Add(Run(PeltoQuiet("status"), dir));
  Run(Pelto({"mv", "dir", "dir2"}), dir);
  Run(PeltoQuiet("status"), dir);
  for (int i = 0; i < runs; ++i) renamed.Add(Run(PeltoQuiet("status"), dir));
  char title[96];
  std::snprintf(title, sizeof title, "status with %d pending renames", files);
  Header(title);
  Versus("status (against status of the tree without them)", renamed, plain, 2.0, 0);
  Sh("rm -rf " + Quoted(dir));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: scale_bench PELTO_CLI [--large] [--runs R] [--only NAME] [--keep DIR]\n");
    return 2;
  }
  pelto_cli = pelto::platform::AbsolutePath(argv[1]);
  bool large = false;
  std::string only, keep;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--large")
      large = true;
    else if (a == "--runs")
      runs = std::max(1, std::atoi(next().c_str()));
    else if (a == "--only")
      only = next();
    else if (a == "--keep")
      keep = next();
    else {
      std::fprintf(stderr, "unknown option %s\n", a.c_str());
      return 2;
    }
  }
  const std::string work = keep.empty() ? pelto::platform::MakeTempDirectory("pelto-scale") : keep;
  if (!keep.empty()) pelto::platform::CreateDirectories(work);
  std::printf("runs: %d of each command (3 at most of the large file's)\n", runs);
  auto part = [&](const char* name) { return only.empty() || only == name; };
  if (part("text")) TextWork(work);
  if (part("staged")) StagedWork(work, large ? 50000 : 20000);
  if (part("compare")) CompareWork(work);
  if (part("binary"))
    BinaryWork(work, large ? std::uint64_t{1063004405} : std::uint64_t{128} << 20);
  if (part("renames")) RenamesWork(work, 40000);
  if (keep.empty()) pelto::platform::RemoveTree(work);
  std::printf("\n%d figure%s over target\n", over, over == 1 ? "" : "s");
  return over > 0 ? 1 : 0;
}
