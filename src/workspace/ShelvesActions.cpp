/*
 * While busy nothing is enabled; otherwise Close always is, Drop needs a current shelf, and Apply
 * also needs writes accepted.
 */
#include "workspace/ShelvesActions.h"

namespace pelto {

TEnabledShelvesActions EnabledShelvesActions(const TShelvesContext& c) {
  TEnabledShelvesActions on;
  if (c.Busy) return on;
  on.Set(TShelvesAction::Apply, c.HasCurrent && !c.RefusesWrites);
  on.Set(TShelvesAction::Drop, c.HasCurrent);
  on.Set(TShelvesAction::Close, true);
  return on;
}

}  // namespace pelto
