/*
 * Decides which files-browser actions are on from its mode and the current row.
 */
#include "workspace/BrowserActions.h"

namespace pelto {

TEnabledBrowserActions EnabledBrowserActions(const TBrowserContext& context) {
  TEnabledBrowserActions on;
  // ".." counts as a folder, so Open goes up from it.
  const bool folder =
      context.Current == TBrowserRowKind::Folder || context.Current == TBrowserRowKind::Up;
  on.Set(TBrowserAction::Open, folder);
  on.Set(TBrowserAction::ShowHistory,
         !context.PickMode && context.HistoryAvailable && context.Current == TBrowserRowKind::File);
  on.Set(TBrowserAction::Ok, context.PickMode);
  on.Set(TBrowserAction::Cancel, context.PickMode);
  on.Set(TBrowserAction::Close, !context.PickMode);
  return on;
}

}  // namespace pelto
