#pragma once

#include "shell/app.h"

namespace quill::market {

// Places the market window's views from the window's size and scale, the update state and the
// popover: the market view above a shown update banner, the banner docked along the bottom (or
// just below the window while hidden), the wallet over the whole window. A missing window or view
// is passed over. Any thread; the views are placed in one go on the main thread.
void lay_out_views(shell::App& app);

}  // namespace quill::market
