// A whole repository folder from any bytes: the engine loads it (ignore
// list, history and store, renames, index, cache), every version and
// content is read, and the status loader scans the working copy in both
// modes. Damage is refused with the documented errors; the working files
// are never changed and nothing is written outside the working copy.

#include <fstream>
#include <set>

#include "FuzzSupport.h"
#include "StoreChecks.h"
#include "engine/uPeltoEngine.h"
#include "engine/uPeltoLoader.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "workspace/Workspace.h"

namespace pelto::fuzz {

namespace {

constexpr std::size_t kFileCount = std::size(kEngineFiles);

// One scratch folder for the whole run, holding the working copy "wc" and
// nothing else, so that a file written beside the working copy shows.
class Scratch {
 public:
  Scratch() : base_(platform::MakeTempDirectory("pelto-fuzz")), root_(base_ + "/wc") {}
  ~Scratch() { platform::RemoveTree(base_); }

  const std::string& Root() const { return root_; }

  void Fill(const std::vector<std::string_view>& parts) {
    platform::RemoveTree(root_);
    platform::CreateDirectories(root_ + "/.Pelto/Objects");
    platform::CreateDirectories(root_ + "/Sub");
    for (std::size_t i = 0; i < parts.size() && i < kFileCount; ++i) {
      if (parts[i].empty()) continue;
      Write(kEngineFiles[i], parts[i]);
      // The store opens a container by the version inside it; a copy under
      // that version's name lets any version, however odd, be opened.
      if (std::string_view(kEngineFiles[i]).starts_with(".Pelto/Objects/") &&
          parts[i].size() >= kVersionOffset + 4) {
        std::uint32_t v = 0;
        for (int b = 3; b >= 0; --b)
          v = (v << 8) | static_cast<std::uint8_t>(parts[i][kVersionOffset + b]);
        const auto version = static_cast<std::int32_t>(v);
        if (version < 1 || version > 3)
          Write(".Pelto/Objects/" + std::to_string(version) + ".dat", parts[i]);
      }
    }
  }

  void Write(const std::string& rel, std::string_view bytes) {
    std::ofstream out(root_ + "/" + rel, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  // The working files hold what they held, and nothing appeared beside
  // the working copy or among its files.
  void CheckUntouched(const std::vector<std::string_view>& parts) const {
    for (const auto& e : platform::ListDirectory(base_))
      FUZZ_CHECK(e.Name == "wc", "written outside the working copy: " + e.Name);
    const std::set<std::string> known{".Pelto", "a.txt", "Sub"};
    for (const auto& e : platform::ListDirectory(root_))
      FUZZ_CHECK(known.count(e.Name) > 0, "a new file in the working copy: " + e.Name);
    for (const auto& e : platform::ListDirectory(root_ + "/Sub"))
      FUZZ_CHECK(e.Name == "b.pas", "a new file in the working copy: Sub/" + e.Name);
    for (std::size_t i = kFileCount - 2; i < kFileCount; ++i) {
      const std::string path = root_ + "/" + kEngineFiles[i];
      const std::string_view expected = i < parts.size() ? parts[i] : std::string_view{};
      if (expected.empty()) {
        FUZZ_CHECK(!platform::PathExists(path), std::string("created: ") + kEngineFiles[i]);
      } else {
        FUZZ_CHECK(platform::ReadFile(path) == expected,
                   std::string("a working file changed: ") + kEngineFiles[i]);
      }
    }
  }

 private:
  std::string base_;
  std::string root_;
};

// Reads every version of the store and every content the engine can reach.
void ReadEverything(TPelto_Engine& engine) {
  InflateBudget budget;
  CheckRecords(*engine.Index);
  TouchContents(*engine.Index, budget);
  CheckRecords(engine.Cache->Snapshot());
  TouchContents(engine.Cache->Snapshot(), budget);

  std::vector<std::int32_t> versions;
  for (const TMyContaner& c : engine.Store->Containers) versions.push_back(c.Version);
  for (std::int32_t v : versions) {
    try {
      TMyContaner* c = engine.Store->LoadedContainer(v);
      FUZZ_CHECK(c != nullptr && c->Version == v, "a registered version is not found");
      CheckRecords(*c);
      TouchContents(*c, budget);
    } catch (const EPeltoError&) {
      // A damaged older version stays unreadable; the others still are.
    }
  }

  engine.Store->NextVersion();
  TMyContaner* last = engine.Store->Last();
  if (!last || !last->Loaded) return;
  for (TMyFile& f : last->Files) {
    if (budget.Spent()) return;
    try {
      for (bool fromCache : {true, false}) {
        engine.ReadContent(f, fromCache);
        // Inflated for the charge alone: the source record keeps nothing.
        budget.Charge(f.Content.Unshared().Size());
      }
      engine.FindPreviousRecord(f);
    } catch (const EPeltoError&) {
    }
  }
}

void Scan(const std::string& root, bool changingLastCommit) {
  TWorkspace workspace;
  workspace.OpenProject(
      root, NoProgress(),
      changingLastCommit ? TCommitMode::ChangeLastCommit : TCommitMode::NewCommit);
}

}  // namespace

void FuzzEngineLoad(std::string_view data) {
  static Scratch scratch;
  const auto parts = SplitParts(data, kEngineSeparator, kFileCount);
  scratch.Fill(parts);
  try {
    TPelto_Engine engine(scratch.Root());
    engine.Load();
    for (const TMyHistoryItem& item : engine.History)
      FUZZ_CHECK(item.Revision >= 1, "history revision");
    for (const TMyRenameItem& r : engine.Renames)
      FUZZ_CHECK(platform::IsSafeRelativeName(r.OldName) && platform::IsSafeRelativeName(r.NewName),
                 "an unsafe rename was accepted");
    for (const TMyFile& f : engine.Index->Files)
      FUZZ_CHECK(platform::IsSafeRelativeName(f.FileName()), "an unsafe staged name was accepted");
    ReadEverything(engine);
  } catch (const EPeltoError&) {
  }
  for (bool changingLastCommit : {false, true}) {
    try {
      Scan(scratch.Root(), changingLastCommit);
    } catch (const EPeltoError&) {
    }
  }
  scratch.CheckUntouched(parts);
}

}  // namespace pelto::fuzz
