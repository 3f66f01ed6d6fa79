#include "workspace/GitHistory.h"

#include "engine/uPeltoEngine.h"
#include "platform/Errors.h"
#include "platform/Files.h"

namespace pelto {

TGitImportReport ImportGit(std::string_view dir, const TGitImportRequest& request,
                           TProgress& progress) {
  return ImportGitHistory(dir, request, progress);
}

int ExportGit(std::string_view dir, const TGitExportRequest& request,
              const std::function<void(std::string_view)>& out, TProgress& progress) {
  TPelto_Engine engine(dir);
  if (!platform::DirectoryExists(engine.RepositoryDir()))
    throw ENotFound(Format("There is no repository in '%s'", engine.RootDir.c_str()));
  // A reader: what an interrupted writer left is seen as it will be, and
  // nothing is written.
  engine.Load(false, false);
  return ExportGitHistory(engine, request, out, progress);
}

}  // namespace pelto
