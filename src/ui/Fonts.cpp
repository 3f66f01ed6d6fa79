/*
 * Builds the system's fixed-width font at 9 points, hinted as typewriter.
 */
#include "ui/Fonts.h"

#include <QFontDatabase>

namespace pelto::ui {

QFont FixedFont() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSize(9);
  font.setStyleHint(QFont::TypeWriter);
  return font;
}

}  // namespace pelto::ui
