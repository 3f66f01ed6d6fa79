#include "engine/WorkingFiles.h"

#include <memory>
#include <vector>

#include "engine/uPeltoEngine.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Paths.h"

namespace pelto {

namespace {

// The folders from the root down to the one holding `path`, outermost
// first, as RemoveEmptyDirectories takes them.
std::vector<std::string> FoldersBelowRoot(const std::string& root, const std::string& path) {
  std::vector<std::string> folders;
  for (std::string dir = platform::ParentDirectory(path);
       dir.size() > root.size() && dir.starts_with(root); dir = platform::ParentDirectory(dir))
    folders.insert(folders.begin(), dir);
  return folders;
}

}  // namespace

void ChangeWorkingFiles(TPelto_Engine& engine, std::span<const TWorkingFileChange> changes) {
  // Everything that can refuse does so first.
  std::vector<std::string> paths;
  for (const TWorkingFileChange& c : changes) {
    std::string path = engine.WorkingPath(c.Name);
    if (platform::IsLink(path))
      throw ERefused(Format("'%s' is a symbolic link; it was left as it is", c.Name.c_str()));
    if (c.Content && platform::DirectoryExists(path))
      throw ERefused(Format("'%s' is a folder in the working copy", c.Name.c_str()));
    paths.push_back(std::move(path));
  }

  std::vector<std::string> made;
  std::vector<std::unique_ptr<platform::AtomicFile>> files;
  try {
    for (std::size_t i = 0; i < changes.size(); ++i) {
      if (!changes[i].Content) continue;
      for (std::string& dir :
           platform::CreateDirectoriesReporting(platform::ParentDirectory(paths[i])))
        made.push_back(std::move(dir));
      // The temporary file in the repository's Temp folder: a writer killed
      // half way leaves nothing in the user's folders.
      platform::CreateDirectories(engine.WorkingTempDir());
      auto file = std::make_unique<platform::AtomicFile>(paths[i], engine.WorkingTempDir());
      changes[i].Content->ReadPieces([&](std::string_view piece) { file->Write(piece); });
      file->Close();
      files.push_back(std::move(file));
    }
    std::vector<platform::AtomicFile*> all;
    for (auto& f : files) all.push_back(f.get());
    platform::AtomicFile::CommitTogether(all);
  } catch (...) {
    files.clear();
    platform::RemoveEmptyDirectories(made);
    throw;
  }
  for (std::size_t i = 0; i < changes.size(); ++i) {
    if (changes[i].Content) continue;
    if (platform::RemoveFile(paths[i]))
      platform::RemoveEmptyDirectories(FoldersBelowRoot(engine.RootDir, paths[i]));
  }
}

}  // namespace pelto
