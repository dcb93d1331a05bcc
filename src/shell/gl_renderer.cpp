#include "shell/gl_renderer.h"

#include <algorithm>
#include <array>
#include <cctype>

#include <epoxy/gl.h>

namespace quill::shell {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

bool is_software_gl_renderer(std::string_view renderer) {
  // Mesa names them "llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe" and "Software Rasterizer".
  static constexpr std::array<std::string_view, 4> kSoftware = {"llvmpipe", "softpipe", "swrast",
                                                                "software rasterizer"};
  std::string name = lower(renderer);
  return std::any_of(kSoftware.begin(), kSoftware.end(),
                     [&](std::string_view soft) { return name.find(soft) != std::string::npos; });
}

std::optional<std::string> read_gl_renderer(GtkWidget* widget) {
  GdkWindow* window = gtk_widget_get_window(widget);
  if (window == nullptr) return std::nullopt;
  GError* error = nullptr;
  GdkGLContext* context = gdk_window_create_gl_context(window, &error);
  if (context == nullptr || !gdk_gl_context_realize(context, &error)) {
    g_clear_error(&error);
    g_clear_object(&context);
    return std::nullopt;
  }
  GdkGLContext* previous = gdk_gl_context_get_current();
  if (previous != nullptr) g_object_ref(previous);
  gdk_gl_context_make_current(context);
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  std::optional<std::string> renderer;
  if (name != nullptr) renderer = name;
  if (previous != nullptr) {
    gdk_gl_context_make_current(previous);
    g_object_unref(previous);
  } else {
    gdk_gl_context_clear_current();
  }
  g_object_unref(context);
  return renderer;
}

bool software_gl_only(GtkWidget* widget, const std::string& renderer_override) {
  static const bool software = [&] {
    std::optional<std::string> renderer =
        renderer_override.empty() ? read_gl_renderer(widget) : renderer_override;
    bool only_software = !renderer || is_software_gl_renderer(*renderer);
    g_log("quillmarket", G_LOG_LEVEL_DEBUG, "GL renderer %s: %s",
          renderer ? renderer->c_str() : "(none)", only_software ? "software" : "hardware");
    return only_software;
  }();
  return software;
}

}  // namespace quill::shell
