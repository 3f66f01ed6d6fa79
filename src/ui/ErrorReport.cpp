/*
 * Turns a stored failure into a prompt. It rethrows the error so that its kind can be read, and an
 * outer catch stops a prompt that fails from leaving this noexcept function.
 */
#include "ui/ErrorReport.h"

#include "platform/Errors.h"
#include "ui/Prompts.h"

namespace pelto::ui {

void ReportByKind(IPrompts& prompts, std::exception_ptr error) noexcept {
  if (!error) return;
  try {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      switch (ErrorKind(e)) {
        case TErrorKind::Cancelled:
          return;
        case TErrorKind::Refused:
        case TErrorKind::Busy:
        case TErrorKind::Stale:
          prompts.Message(TMessageKind::Warning, e.what());
          return;
        default:
          prompts.Message(TMessageKind::Error, e.what());
      }
    } catch (...) {
      // An exception not derived from std::exception has no text to show, so a fixed message
      // stands in for it.
      prompts.Message(TMessageKind::Error, "Internal error: an unknown failure.");
    }
  } catch (...) {
    // A box that cannot be shown has nobody left to tell.
  }
}

}  // namespace pelto::ui
