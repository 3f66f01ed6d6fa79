#pragma once
// The object store: the committed containers of one repository, one file
// per version in .Pelto/Objects. Only the newest is read at once; the
// others are registered by their version and read when first needed.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "../platform/Files.h"
#include "uMyFS.h"

namespace pelto {

class TMyFS_Engine;

class TMyContanerList : public OwningList<TMyContaner> {
 public:
  explicit TMyContanerList(TMyFS_Engine* engine) : Engine(engine) {}
  TMyFS_Engine* const Engine;

  // A new empty container owned by this list, appended.
  TMyContaner& Add();
  // The container of `c`'s PrevVersion; none for the first version.
  TMyContaner* Previous(const TMyContaner& c) const;
};

class TMyFS_Engine {
 public:
  // `rootDir`: the working-copy root (host path).
  explicit TMyFS_Engine(std::string rootDir);

  const std::string RootDir;
  TMyContanerList Containers{this};

  // "<root>/.Pelto/Objects/"
  std::string ObjectsDir() const;
  // The file of a version: ObjectsDir + version + ".dat".
  std::string VersionFile(std::int32_t version) const;

  // Rebuilds the list from the history's container file names: registers
  // each existing file of a version's own name ("12.dat") by that name,
  // its header read when first asked for (HeaderOf, LoadedContainer), and
  // any other by the version at offset 13 with its header; sorts by
  // version and loads the newest in full. Raises EPeltoError naming a file
  // that is not the file of the version it holds, when it reads one. Names
  // whose file is not there are skipped (into `missing` when given).
  void Load(std::span<const std::string> historyNames, std::vector<std::string>* missing = nullptr);

  // Loads registered container `c` in full from the file of its version.
  // Raises EPeltoError naming the file when the file holds another version
  // (a commit would otherwise rewrite that version's file with it); `c`
  // then stays registered.
  void LoadContainer(TMyContaner& c) const;

  // Rewrites the file of loaded container `c` with NextVersion `next`, and
  // sets it in memory once written. The file is what `c` holds (containers
  // are written before memory follows), so it is copied by the kernel with
  // only those four bytes changed; a file in a layout this program does not
  // write is written whole from `c` instead.
  void LinkToNext(TMyContaner& c, std::int32_t next);

  TMyContaner* FindContainer(std::int32_t version) const;
  // FindContainer with its header read (its records not necessarily).
  // Raises EPeltoError naming the file when it holds another version.
  TMyContaner* HeaderOf(std::int32_t version);
  // FindContainer, loading the container from its file when needed.
  TMyContaner* LoadedContainer(std::int32_t version);
  // The version a commit gets: the newest plus 1, or 1. Raises when the
  // newest is negative or the largest there is.
  std::int32_t NextVersion() const;
  TMyContaner* Last() const { return Containers.Last(); }
  // The names in Objects when Load listed it; none when it could not.
  const std::optional<std::vector<std::string>>& ObjectsListing() const { return listing_; }

 private:
  // Objects, held open from the first header read until the next load (a
  // log reads every one): each is looked up from it, not walked to.
  const platform::FolderReader& Objects();
  std::unique_ptr<platform::FolderReader> objects_;
  std::optional<std::vector<std::string>> listing_;
};

}  // namespace pelto
