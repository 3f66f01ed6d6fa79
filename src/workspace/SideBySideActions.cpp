/*
 * Both change steps need loaded rows with at least one change; Close stays enabled in every
 * context, loading included.
 */
#include "workspace/SideBySideActions.h"

namespace pelto {

TEnabledSideBySideActions EnabledSideBySideActions(const TSideBySideContext& c) {
  TEnabledSideBySideActions on;
  const bool changes = c.Loaded && c.Changes > 0;
  on.Set(TSideBySideAction::NextChange, changes);
  on.Set(TSideBySideAction::PrevChange, changes);
  on.Set(TSideBySideAction::Close, true);
  return on;
}

}  // namespace pelto
