#include "engine/uPeltoCache.h"

namespace pelto {

void TPelto_Cache::Assign(const TMyContaner& container) {
  Snapshot = std::make_unique<TMyContaner>(container.Owner);
  container.AssignTo(*Snapshot);
  Snapshot->Version = container.Version;
}

}  // namespace pelto
