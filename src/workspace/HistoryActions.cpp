/*
 * Starts with every action off and returns that while busy; otherwise commit commands follow a
 * current commit, file commands a current file, and Show Linked Files is on.
 */
#include "workspace/HistoryActions.h"

namespace pelto {

TEnabledHistoryActions EnabledHistoryActions(const THistoryContext& c) {
  TEnabledHistoryActions on;
  if (c.Busy) return on;
  using A = THistoryAction;
  for (A a : {A::BrowseFiles, A::CopyComment, A::EditComment}) on.Set(a, c.CommitCurrent);
  for (A a : {A::ShowChanges, A::ShowInformation, A::SaveContent, A::RevertChanges, A::RemoveFile})
    on.Set(a, c.FileCurrent);
  on.Set(A::ShowLinkedFiles, true);
  return on;
}

}  // namespace pelto
