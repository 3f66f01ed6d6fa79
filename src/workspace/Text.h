#pragma once
// The repository's rules for names and text, as the front ends use them:
// names compared ignoring ASCII case and sorted by their bytes, text
// trimmed of blanks and control characters and cut into lines.

#include "../store/Names.h"
#include "../store/TextLines.h"
