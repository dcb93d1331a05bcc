#pragma once

namespace quill {

// Window-system sizes and positions in physical pixels (logical pixels times the scale factor).
struct PhysicalSize {
  int width = 0;
  int height = 0;
  bool operator==(const PhysicalSize&) const = default;
};

struct PhysicalBounds {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const PhysicalBounds&) const = default;
};

}  // namespace quill
