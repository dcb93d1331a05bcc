/*
 * Decides once per program whether GL is drawn in software. It reads GL_RENDERER from a
 * surfaceless OpenGL ES 2 context on an EGL display of its own, then matches the lowercased name
 * against the known software rasteriser names.
 */
#include "shell/gl_renderer.h"

#include <algorithm>
#include <array>
#include <cctype>

#include <epoxy/egl.h>
#include <epoxy/gl.h>

namespace quill::shell {
namespace {

// The cast to unsigned char keeps tolower defined for bytes above 127.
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
  // The match is a case-insensitive substring test, so "Software Rasterizer" and "llvmpipe (LLVM
  // …)" both count.
  std::string name = lower(renderer);
  return std::any_of(kSoftware.begin(), kSoftware.end(),
                     [&](std::string_view soft) { return name.find(soft) != std::string::npos; });
}

std::optional<std::string> read_gl_renderer() {
  // A display of our own: the window's GLX drawable, bound to a context even for a moment, stops
  // a view drawn without compositing from showing, and the engine's displays are not ours to end.
  EGLDisplay display = EGL_NO_DISPLAY;
  // The surfaceless platform is preferred, with the default display used only when that platform
  // is missing or fails.
  if (epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
    display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  }
  if (display == EGL_NO_DISPLAY) display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  // A display that fails to initialise is left without eglTerminate.
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return std::nullopt;
  std::optional<std::string> renderer;
  const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  EGLContext context = EGL_NO_CONTEXT;
  // There is no surface, so a context is made only with EGL_KHR_surfaceless_context, and without
  // any config.
  if (eglBindAPI(EGL_OPENGL_ES_API) &&
      epoxy_has_egl_extension(display, "EGL_KHR_surfaceless_context")) {
    context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  }
  if (context != EGL_NO_CONTEXT) {
    if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
      // A null GL_RENDERER leaves renderer empty. The context is unbound before it is destroyed.
      if (const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) renderer = name;
      eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    eglDestroyContext(display, context);
  }
  // Every path that got past eglInitialize ends here.
  eglTerminate(display);
  return renderer;
}

bool software_gl_only(const std::string& renderer_override) {
  // The static is set by the first call, so later overrides are ignored. A missing renderer counts
  // as software.
  static const bool software = [&] {
    std::optional<std::string> renderer =
        renderer_override.empty() ? read_gl_renderer() : renderer_override;
    return !renderer || is_software_gl_renderer(*renderer);
  }();
  return software;
}

}  // namespace quill::shell
