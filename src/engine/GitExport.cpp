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
#include <map>
#include <set>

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
        if (!version.Files.ViewAt(i).Deleted) Modify(version, i);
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
    // Present files of each side by upper-cased name.
    const std::map<std::string, TFile> now = Present(version), before = Present(previous);
    std::vector<std::string> deleted;  // names of the version before
    std::vector<int> written;          // positions in the version
    std::map<std::string, int> added;  // name -> position, for renames
    auto b = before.begin();
    auto n = now.begin();
    while (b != before.end() || n != now.end()) {
      if (n == now.end() || (b != before.end() && b->first < n->first)) {
        deleted.emplace_back(b->second.Name);
        ++b;
      } else if (b == before.end() || n->first < b->first) {
        added[std::string(n->second.Name)] = n->second.Position;
        written.push_back(n->second.Position);
        ++n;
      } else {
        if (b->second.Name != n->second.Name) {
          // The letter case changed: git tells the two names apart.
          deleted.emplace_back(b->second.Name);
          written.push_back(n->second.Position);
        } else if (!Same(version, n->second.Position, previous, b->second.Position)) {
          written.push_back(n->second.Position);
        }
        ++b;
        ++n;
      }
    }
    // The renames the version committed, where the old name went and the
    // new one came: one command instead of two, and the content again
    // only when it changed too.
    std::vector<std::pair<std::string, std::string>> renames;
    for (int i = 0; i < version.Files.Count(); ++i) {
      const TRecordView r = version.Files.ViewAt(i);
      if (!r.Renamed || r.Deleted || r.LinkVersion != version.Version) continue;
      const auto came = added.find(std::string(r.Name));
      const auto gone = std::find(deleted.begin(), deleted.end(), r.LinkedFileName);
      if (came == added.end() || gone == deleted.end()) continue;
      const int old = previous.Files.PositionOf(r.LinkedFileName);
      renames.emplace_back(std::string(r.LinkedFileName), std::string(r.Name));
      deleted.erase(gone);
      if (old >= 0 && Same(version, i, previous, old))
        written.erase(std::find(written.begin(), written.end(), came->second));
    }
    for (const std::string& d : deleted) text_ += "D " + GitQuotedPath(GitPath(d)) + "\n";
    for (const auto& [from, to] : renames)
      text_ += "R " + GitQuotedPath(GitPath(from)) + " " + GitQuotedPath(GitPath(to)) + "\n";
    for (int i : written) Modify(version, i);
  }

  static std::map<std::string, TFile> Present(const TMyContaner& c) {
    std::map<std::string, TFile> files;
    for (int i = 0; i < c.Files.Count(); ++i) {
      const TRecordView r = c.Files.ViewAt(i);
      if (!r.Deleted) files.emplace(UpperCase(r.Name), TFile{r.Name, i});
    }
    return files;
  }

  // Whether two records stand for the same bytes.
  bool Same(TMyContaner& a, int i, TMyContaner& b, int j) {
    const TRecordView x = a.Files.ViewAt(i), y = b.Files.ViewAt(j);
    if (x.LinkVersion == y.LinkVersion && x.Digest == y.Digest) return true;
    return engine_.ResolvedDigest(a, i) == engine_.ResolvedDigest(b, j);
  }

  static std::string GitPath(std::string_view stored) {
    std::string path(stored);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
  }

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
    if (version.Files.ViewAt(i).LinkVersion == version.Version) return version.Files.ContentAt(i);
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
