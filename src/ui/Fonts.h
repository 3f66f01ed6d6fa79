#pragma once
// The fonts the windows use: the change lists and the code views show file
// names and file text in the system's fixed-width font at 9 points; every
// other control uses the system's user-interface font.

#include <QFont>

namespace pelto::ui {

QFont FixedFont();

}  // namespace pelto::ui
