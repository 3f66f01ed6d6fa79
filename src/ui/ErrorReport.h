#pragma once
// How a secondary window tells the user that its work failed: by the
// error's kind, through the window's prompts.

#include <exception>

namespace pelto::ui {

class IPrompts;

// Nothing for a cancel (the user asked for it); a warning for what was
// refused, is busy or changed since it was read (the user can act on it);
// an error for anything else. None for a null error.
void ReportByKind(IPrompts& prompts, std::exception_ptr error) noexcept;

}  // namespace pelto::ui
