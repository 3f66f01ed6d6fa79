/*
 * Maps a caught exception to the kind a front end acts on, and builds printf-style message text.
 */
#include "platform/Errors.h"

#include <cstdarg>
#include <cstdio>

namespace pelto {

TErrorKind ErrorKind(const std::exception& e) {
  // Derived classes are tested before EPeltoError, so EUnsafeName gives Damaged and EBusyError
  // gives Busy, not Failed.
  if (dynamic_cast<const ECancelled*>(&e)) return TErrorKind::Cancelled;
  if (dynamic_cast<const EBusyError*>(&e)) return TErrorKind::Busy;
  if (dynamic_cast<const EStaleError*>(&e)) return TErrorKind::Stale;
  if (dynamic_cast<const ENotFound*>(&e)) return TErrorKind::NotFound;
  if (dynamic_cast<const EDamaged*>(&e)) return TErrorKind::Damaged;
  if (dynamic_cast<const ERefused*>(&e)) return TErrorKind::Refused;
  if (dynamic_cast<const EInternalError*>(&e)) return TErrorKind::Internal;
  if (dynamic_cast<const EPeltoError*>(&e)) return TErrorKind::Failed;
  return TErrorKind::Internal;
}

std::string Format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  va_list copy;
  va_copy(copy, args);
  // With a null buffer vsnprintf returns the length needed; the copy leaves args unread for the
  // second pass.
  const int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  std::string out;
  if (n > 0) {
    // One byte more for the terminating null, then trimmed: n = 5 gives 6, then 5.
    out.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), fmt, args);
    out.resize(static_cast<size_t>(n));
  }
  va_end(args);
  return out;
}

}  // namespace pelto
