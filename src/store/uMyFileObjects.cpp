#include "store/uMyFileObjects.h"

#include <algorithm>

#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "store/Names.h"
#include "store/TextLines.h"

namespace pelto {

// ---- tree ----------------------------------------------------------------------

std::string TFileObject::FullPath() const {
  if (!Parent) return Name;
  return Parent->FullPath() + platform::kHostSeparator + Name;
}

std::string TFileObject::RelativePath() const {
  if (!Parent) return {};
  if (!Parent->Parent) return Name;
  return Parent->RelativePath() + '\\' + Name;
}

void TFolderObject::SetName(std::string_view name) {
  if (name.size() > 1 && (name.back() == '/' || name.back() == '\\')) name.remove_suffix(1);
  Name = std::string(name);
}

namespace {

// "*.*" and "*" take everything; otherwise '*' and '?' wildcards.
bool MaskMatches(std::string_view mask, std::string_view name) {
  if (mask == "*.*" || mask == "*") return true;
  if (mask.empty()) return name.empty();
  if (mask[0] == '*') {
    for (size_t i = 0; i <= name.size(); ++i)
      if (MaskMatches(mask.substr(1), name.substr(i))) return true;
    return false;
  }
  if (name.empty()) return false;
  if (mask[0] != '?' && UpperAscii(mask[0]) != UpperAscii(name[0])) return false;
  return MaskMatches(mask.substr(1), name.substr(1));
}

void Fill(TFolderObject& folder, std::string_view mask, bool recursive,
          const TFileIgnoreList* ignore, std::vector<std::string>* warnings) {
  auto entries = platform::ListDirectory(folder.FullPath());
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return CompareOrdinal(a.Name, b.Name) < 0; });
  for (const auto& e : entries) {
    if (ignore && ignore->Matches(e.Name)) continue;
    if (!e.Info.IsDirectory && !MaskMatches(mask, e.Name)) continue;
    if (e.Name.find('\\') != std::string::npos) {
      if (warnings)
        warnings->push_back(Format("Skipped \"%s\": a name holding '\\' cannot be stored",
                                   (folder.FullPath() + "/" + e.Name).c_str()));
      continue;
    }
    // What a write stopped half way left behind belongs to nobody.
    if (!e.Info.IsDirectory && platform::IsTemporaryFileName(e.Name)) continue;
    if (e.Info.IsSymlink) {
      // Neither followed nor stored: a link to a folder would lead the scan
      // (and a revert) outside the working copy, a link to a file would
      // commit what lies there, and a revert would replace the link.
      if (warnings)
        warnings->push_back(Format("Skipped \"%s\": a symbolic link is not followed",
                                   (folder.FullPath() + "/" + e.Name).c_str()));
      continue;
    }
    if (!e.Info.IsDirectory && !e.Info.IsRegular) {
      // Reading a pipe would wait forever, and a device is no content.
      if (warnings)
        warnings->push_back(Format("Skipped \"%s\": not a regular file",
                                   (folder.FullPath() + "/" + e.Name).c_str()));
      continue;
    }
    std::unique_ptr<TFileObject> obj;
    TFolderObject* sub = nullptr;
    if (e.Info.IsDirectory) {
      auto f = std::make_unique<TFolderObject>();
      sub = f.get();
      obj = std::move(f);
    } else {
      obj = std::make_unique<TFileObject>();
    }
    obj->Parent = &folder;
    obj->SetName(e.Name);
    obj->Attributes = e.Info.Attributes;
    obj->LastWriteTime = e.Info.LastWriteTime;
    obj->CreationTime = e.Info.CreationTime;
    obj->LastAccessTime = e.Info.LastAccessTime;
    obj->Size = e.Info.Size;
    obj->ChangeTime = e.Info.ChangeTime;
    obj->Identity = e.Info.Identity;
    if (sub) {
      folder.Folders.Add(
          std::unique_ptr<TFolderObject>(static_cast<TFolderObject*>(obj.release())));
      if (recursive) Fill(*sub, mask, recursive, ignore, warnings);
    } else {
      folder.Files.Add(std::move(obj));
    }
  }
}

}  // namespace

std::unique_ptr<TFolderObject> TFolderObject::Enumerate(const std::string& rootPath,
                                                        std::string_view mask, bool recursive,
                                                        const TFileIgnoreList* ignore,
                                                        std::vector<std::string>* warnings) {
  auto root = std::make_unique<TFolderObject>();
  root->SetName(rootPath);
  root->Attributes = platform::kAttrDirectory;
  Fill(*root, mask, recursive, ignore, warnings);
  return root;
}

// ---- patterns --------------------------------------------------------------------

TFileIgnoreObject::TFileIgnoreObject(std::string_view text) : Pattern(TrimControls(text)) {
  const std::string_view p = Pattern;
  Core = Pattern;
  if (p.size() > 2) {
    const bool head = p.front() == '*', tail = p.back() == '*';
    if (head && !tail) {
      Kind = ikEndsWith;
      Core = p.substr(1);
    } else if (tail && !head) {
      Kind = ikStartsWith;
      Core = p.substr(0, p.size() - 1);
    } else if (head && tail) {
      Kind = ikContains;
      Core = p.substr(1, p.size() - 2);
    }
  }
  CoreLength = static_cast<int>(Core.size());
}

bool TFileIgnoreObject::Matches(std::string_view name) const {
  const size_t n = Core.size();
  switch (Kind) {
    case ikExact:
      return SameText(name, Core);
    case ikEndsWith:
      return name.size() >= n && SameText(name.substr(name.size() - n), Core);
    case ikStartsWith:
      return name.size() >= n && SameText(name.substr(0, n), Core);
    default:
      return UpperCase(name).find(UpperCase(Core)) != std::string::npos;
  }
}

TFileIgnoreObject* TFileIgnoreList::Add(std::string_view text) {
  if (TrimControls(text).empty()) return nullptr;
  return &OwningList::Add(std::make_unique<TFileIgnoreObject>(text));
}

void TFileIgnoreList::LoadFromFile(const std::string& path) {
  for (const std::string& line : ReadTextLines(path)) Add(line);
}

bool TFileIgnoreList::Matches(std::string_view name) const {
  for (const TFileIgnoreObject& p : *this)
    if (p.Matches(name)) return true;
  return false;
}

// ---- temporary files ----------------------------------------------------------------

std::string TempFileForRevision(std::string_view fileName, int revision) {
  const std::string folder = platform::PrivateTempFolder("Pelto");
  const std::string_view base = platform::BaseName(fileName);
  const auto dot = base.rfind('.');
  const std::string_view ext =
      dot == std::string_view::npos ? std::string_view{} : base.substr(dot);
  const std::string path =
      folder + Format("%.*s-rev%d%.*s", static_cast<int>(base.size()), base.data(), revision,
                      static_cast<int>(ext.size()), ext.data());
  try {
    platform::RemoveFile(path);
  } catch (const EFileError&) {
    // Left in place; the caller's write reports it.
  }
  return path;
}

}  // namespace pelto
