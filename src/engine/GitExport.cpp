// Exporting the versions as a git fast-import stream.
//
// Each version becomes one commit whose file changes are found by walking
// its records and the version before's side by side (both are sorted by
// name ignoring case, and a version holds one file per such name): a name
// that appears is added, one that goes is deleted, one whose content or
// spelling changed is written again, and a renamed pair the version
// committed is a rename. Contents go inline, so nothing is held for later
// commits.

#include <algorithm>
#include <vector>

#include "engine/GitHistory.h"
#include "engine/GitStream.h"
#include "engine/uPeltoEngine.h"
#include "platform/Errors.h"
#include "platform/Time.h"
#include "store/Names.h"

namespace pelto {

namespace {

// What git takes between the angle brackets and before them: no brackets,
// no line breaks.
std::string IdentPart(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != '<' && c != '>' && c != '\n') out.push_back(c);
  return out;
}

// A file of a version: its name as the version spells it and where its
// record is.
struct TFile {
  std::string_view Name;
  int Position = -1;
};

class TExporter {
 public:
  TExporter(TPelto_Engine& engine, const std::function<void(std::string_view)>& out,
            std::string ref)
      : engine_(engine), out_(out), ref_(std::move(ref)) {}

  void Start(bool fresh) {
    text_ += "feature done\n";
    if (fresh) text_ += "reset " + ref_ + "\n";
  }

  // One commit: `version` against `previous` (none: the first of the
  // history, or with `wholeTree` the first of a stream that continues a
  // branch).
  void Commit(TMyContaner& version, TMyContaner* previous, bool wholeTree) {
    const std::string name = IdentPart(version.UserName);
    const std::string who =
        (name.empty() ? "" : name + " ") + "<" + IdentPart(version.EMail) + "> " +
        std::to_string(std::max<std::int64_t>(0, platform::UnixSecondsFromFileTime(version.Date))) +
        " +0000\n";
    text_ += "commit " + ref_ + "\nmark :" + std::to_string(version.Version) + "\n";
    text_ += "author " + who + "committer " + who;
    text_ += "data " + std::to_string(version.Comment.size()) + "\n" + version.Comment + "\n";
    // The first commit of a stream that continues a branch follows its tip
    // (and fails loudly where there is none).
    if (previous)
      text_ +=
          wholeTree ? "from " + ref_ + "^0\n" : "from :" + std::to_string(previous->Version) + "\n";
    if (wholeTree || !previous) {
      if (wholeTree) text_ += "deleteall\n";
      for (int i = 0; i < version.Files.Count(); ++i)
        if (!version.Files.KeyAt(i).Deleted) Modify(version, i);
    } else {
      Changes(version, *previous);
    }
    text_ += "\n";
    Send(false);
  }

  void End() {
    text_ += "done\n";
    Send(true);
  }

 private:
  void Changes(TMyContaner& version, TMyContaner& previous) {
    // The files present on each side, in name order; the version's become
    // the next one's "before".
    if (presentOf_ != &previous) Present(previous, now_);
    std::swap(before_, now_);
    Present(version, now_);
    presentOf_ = &version;
    std::vector<std::string_view> deleted;                // names of the version before
    std::vector<int> written;                             // positions in the version
    std::vector<std::pair<std::string_view, int>> added;  // name and position
    auto b = before_.begin();
    auto n = now_.begin();
    while (b != before_.end() || n != now_.end()) {
      const int order = n == now_.end()      ? -1
                        : b == before_.end() ? 1
                                             : CompareUpper(b->Name, n->Name);
      if (order < 0) {
        deleted.push_back(b->Name);
        ++b;
      } else if (order > 0) {
        added.emplace_back(n->Name, n->Position);
        written.push_back(n->Position);
        ++n;
      } else {
        if (b->Name != n->Name) {
          // The letter case changed: git tells the two names apart.
          deleted.push_back(b->Name);
          written.push_back(n->Position);
        } else if (!Same(version, n->Position, previous, b->Position)) {
          written.push_back(n->Position);
        }
        ++b;
        ++n;
      }
    }
    // The renames the version committed, where the old name went and the
    // new one came: one command instead of two, and the content again
    // only when it changed too. Only names that came can be such.
    std::vector<std::pair<std::string, std::string>> renames;
    for (const auto& [name, position] : added) {
      const TRecordView r = version.Files.ViewAt(position);
      if (!r.Renamed || r.Deleted || r.LinkVersion != version.Version) continue;
      const auto gone = std::find(deleted.begin(), deleted.end(), r.LinkedFileName);
      if (gone == deleted.end()) continue;
      const int old = previous.Files.PositionOf(r.LinkedFileName);
      renames.emplace_back(std::string(r.LinkedFileName), std::string(name));
      deleted.erase(gone);
      if (old >= 0 && Same(version, position, previous, old))
        written.erase(std::find(written.begin(), written.end(), position));
    }
    for (const std::string_view d : deleted) text_ += "D " + GitQuotedPath(GitPath(d)) + "\n";
    for (const auto& [from, to] : renames)
      text_ += "R " + GitQuotedPath(GitPath(from)) + " " + GitQuotedPath(GitPath(to)) + "\n";
    for (int i : written) Modify(version, i);
  }

  // Names compared as the repository compares them: ASCII letters
  // upper-cased, bytes as unsigned values.
  static int CompareUpper(std::string_view x, std::string_view y) {
    const std::size_t n = std::min(x.size(), y.size());
    for (std::size_t i = 0; i < n; ++i) {
      const auto a = static_cast<unsigned char>(UpperAscii(x[i]));
      const auto b = static_cast<unsigned char>(UpperAscii(y[i]));
      if (a != b) return a < b ? -1 : 1;
    }
    return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
  }

  // The present files of `c` in name order (a version is written sorted;
  // one that is not is sorted here).
  static void Present(const TMyContaner& c, std::vector<TFile>& files) {
    files.clear();
    for (int i = 0; i < c.Files.Count(); ++i)
      if (!c.Files.KeyAt(i).Deleted) files.push_back(TFile{c.Files.NameAt(i), i});
    const auto less = [](const TFile& x, const TFile& y) {
      return CompareUpper(x.Name, y.Name) < 0;
    };
    if (!std::is_sorted(files.begin(), files.end(), less))
      std::stable_sort(files.begin(), files.end(), less);
  }

  // Whether two records stand for the same bytes.
  bool Same(TMyContaner& a, int i, TMyContaner& b, int j) {
    const TRecordKey x = a.Files.KeyAt(i), y = b.Files.KeyAt(j);
    if (x.LinkVersion == y.LinkVersion && x.Digest == y.Digest) return true;
    return engine_.ResolvedDigest(a, i) == engine_.ResolvedDigest(b, j);
  }

  static std::string GitPath(std::string_view stored) { return SlashedName(stored); }

  void Modify(TMyContaner& version, int i) {
    const TContent content = ContentOf(version, i);
    text_ += "M 100644 inline " + GitQuotedPath(GitPath(version.Files.NameAt(i))) + "\n";
    text_ += "data " + std::to_string(content.Size()) + "\n";
    // A large content goes on piece by piece, never held with the text.
    if (content.AtLeast(kHeld)) {
      Send(true);
      content.ReadPieces([&](std::string_view piece) { out_(piece); });
    } else {
      text_ += content.Bytes();
    }
    text_ += "\n";
    Send(false);
  }

  TContent ContentOf(TMyContaner& version, int i) {
    if (version.Files.KeyAt(i).LinkVersion == version.Version) return version.Files.ContentAt(i);
    TMyFile& f = version.Files[i];
    if (!engine_.ReadContent(f, false))
      throw ENotFound(
          Format("The content of '%s' in version %d is missing (version %d that holds "
                 "it is not there)",
                 f.FileName().c_str(), version.Version, f.LinkVersion));
    return f.Content;
  }

  static constexpr std::size_t kHeld = 1 << 16;

  // Hands the text gathered on, when it is long enough or `now`.
  void Send(bool now) {
    if (text_.empty() || (!now && text_.size() < kHeld)) return;
    out_(text_);
    text_.clear();
  }

  TPelto_Engine& engine_;
  const std::function<void(std::string_view)>& out_;
  std::string ref_;
  std::string text_;
  std::vector<TFile> before_, now_;
  const TMyContaner* presentOf_ = nullptr;  // whose files now_ holds
};

}  // namespace

int ExportGitHistory(TPelto_Engine& engine, const TGitExportRequest& request,
                     const std::function<void(std::string_view)>& out, TProgress& progress) {
  std::vector<std::int32_t> versions;
  for (const TMyContaner& c : engine.Store->Containers)
    if (c.Version > request.Since) versions.push_back(c.Version);
  if (request.Since > 0 && !engine.Store->FindContainer(request.Since))
    throw ENotFound(Format("Version %d not found", request.Since));
  const std::string ref =
      request.Branch.starts_with("refs/") ? request.Branch : "refs/heads/" + request.Branch;
  TExporter exporter(engine, out, ref);
  exporter.Start(request.Since == 0);
  progress.Begin("Exporting", versions.size(), 0);
  TMyContaner* previous =
      request.Since > 0 ? engine.Store->LoadedContainer(request.Since) : nullptr;
  bool first = true;
  for (const std::int32_t v : versions) {
    progress.CheckCancelled();
    TMyContaner* version = engine.Store->LoadedContainer(v);
    if (!version) throw ENotFound(Format("Version %d not found", v));
    exporter.Commit(*version, previous, first && request.Since > 0);
    previous = version;
    first = false;
    progress.Advance(1, 0);
  }
  exporter.End();
  return static_cast<int>(versions.size());
}

}  // namespace pelto
