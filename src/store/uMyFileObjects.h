#pragma once
// The working copy as a tree of file and folder objects, the name patterns
// that keep entries out of it, and the temporary files for comparisons.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../platform/Time.h"
#include "OwningList.h"
#include "ScanWarnings.h"

namespace pelto {

class TFolderObject;
class TFileIgnoreList;

// A folder the enumeration could not list or enter: its name below the
// root in the stored form, and the error that says why.
struct TUnreadableFolder {
  std::string Name;
  std::string Error;
};

class TFileObject {
 public:
  virtual ~TFileObject() = default;

  std::uint32_t Attributes = 0;
  std::string Name;  // without path; the root holds the full host path
  TFolderObject* Parent = nullptr;
  FileTime LastWriteTime = 0;
  FileTime CreationTime = 0;
  FileTime LastAccessTime = 0;
  // Kept from the enumeration to tell an unchanged file without reading it.
  std::uint64_t Size = 0;
  FileTime ChangeTime = 0;
  std::uint64_t Identity = 0;

  virtual void SetName(std::string_view name) { Name = std::string(name); }
  // The host path: the root's path, then the names below it.
  std::string FullPath() const;
  // The path below the root in the stored form ("sub\file.txt").
  std::string RelativePath() const;
};

using TFileList = OwningList<TFileObject>;
using TFoldersList = OwningList<TFolderObject>;

class TFolderObject : public TFileObject {
 public:
  TFileList Files;
  TFoldersList Folders;
  // Whether a name of Files or Folders may hold a capital letter (A to Z):
  // what a listing of the folder found; true where entries came otherwise.
  // (Two names that differ in letter case only differ where one of them has
  // a capital.)
  bool CapitalsInNames = true;

  // Drops one trailing separator.
  void SetName(std::string_view name) override;

  // Lists `rootPath` depth first, leaving out entries whose bare name
  // matches `ignore`. Symbolic links (to files or folders), pipes, devices
  // and sockets, and names the repository cannot store (one holding '\')
  // are skipped and reported in `warnings`. A folder that cannot be read
  // raises EFileError naming it (unless it is ignored: then it is never
  // opened), since taking it for empty would show its files as deleted;
  // with `unreadable`, a folder below the root is listed there instead and
  // left empty, for the caller to judge. Entries of a folder come in byte
  // order of their names.
  static std::unique_ptr<TFolderObject> Enumerate(
      const std::string& rootPath, std::string_view mask, bool recursive,
      const TFileIgnoreList* ignore, std::vector<TScanWarning>* warnings = nullptr,
      std::vector<TUnreadableFolder>* unreadable = nullptr);
  // The same for the entries `names` (stored names below `rootPath`, files
  // or folders, matched ignoring letter case) and what is below the
  // folders among them: the tree a whole listing gives, less everything
  // else. A name that is no file or folder adds nothing.
  static std::unique_ptr<TFolderObject> EnumerateNames(
      const std::string& rootPath, std::vector<std::string> names, const TFileIgnoreList* ignore,
      std::vector<TScanWarning>* warnings = nullptr);
};

enum TIgnoreKind : std::uint8_t { ikExact = 0, ikEndsWith = 1, ikStartsWith = 2, ikContains = 3 };

class TFileIgnoreObject {
 public:
  explicit TFileIgnoreObject(std::string_view text);
  std::string Pattern;
  std::string Core;
  int CoreLength = 0;
  std::uint8_t Kind = ikExact;
  bool Matches(std::string_view name) const;
};

class TFileIgnoreList : public OwningList<TFileIgnoreObject> {
 public:
  // Adds the trimmed text as a pattern; none for an empty text.
  TFileIgnoreObject* Add(std::string_view text);
  // Adds every line of the file; the list is not emptied first.
  void LoadFromFile(const std::string& path);
  bool Matches(std::string_view name) const;
};

// A fresh path for a stored revision of `fileName` handed to a comparison
// program: "<name>-rev<revision><ext>" in the program's temporary folder.
std::string TempFileForRevision(std::string_view fileName, int revision);

}  // namespace pelto
