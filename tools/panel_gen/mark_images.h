// The two picture glyphs of the sheets: the program's fish mark, shown beside
// the panel titles, and the small arrow of the list selectors. They are the
// same in every language.
#pragma once

#include "tools/panel_gen/coverage_image.h"

namespace tidemere {

// 56 x 56 pixels: a fish swimming left, with its eye cut out.
CoverageImage draw_title_mark();

// 20 x 14 pixels: a downward chevron.
CoverageImage draw_list_chevron();

}  // namespace tidemere
