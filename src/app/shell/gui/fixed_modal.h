#pragma once
// A modal window that only its own buttons close: neither a click beside it
// nor Escape dismisses it.

#include <string_view>

#include "app/shell/gui/widgets.h"

namespace gui {

inline void begin_fixed_modal(std::string_view id, float min_width) {
  ModalOptions options;
  options.close_on_backdrop = false;
  options.close_on_escape = false;
  options.min_width = min_width;
  bool ignored = false;
  begin_modal(id, options, &ignored);
}

}  // namespace gui
