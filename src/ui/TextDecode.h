#pragma once
// File text and names as the windows show them: UTF-8 when the bytes are
// valid UTF-8, otherwise byte for byte as Latin-1, so that nothing a file
// holds is lost or replaced; tab stops every 4 columns.

#include <QString>
#include <string_view>

#include "diff/Utf8.h"

namespace pelto::ui {

// `bytes` as UTF-8 when `utf8`, else as Latin-1.
QString DecodeBytes(std::string_view bytes, bool utf8);
// Decides by the bytes themselves.
QString DecodeBytes(std::string_view bytes);
// Each tab replaced by the blanks up to the next multiple of 4 columns;
// `startColumn` is the column `text` starts at (a piece of a line).
QString ExpandTabs(const QString& text, int startColumn = 0);

}  // namespace pelto::ui
