#include "shell/software_gl.h"

#include <filesystem>
#include <string_view>

#include <glib.h>

namespace quill::shell {
namespace {

constexpr const char* kCpuRendering = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

// Every GPU that Mesa or a vendor driver renders with has a DRM render node.
bool has_render_node() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    if (entry.path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

}  // namespace

void paint_on_cpu_without_gpu() {
  if (g_getenv(kCpuRendering) != nullptr || has_render_node()) return;
  g_setenv(kCpuRendering, "1", FALSE);
}

}  // namespace quill::shell
