#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <gtk/gtk.h>

namespace quill::shell {

// Whether a GL renderer name is one of Mesa's software rasterisers (llvmpipe, softpipe, swrast).
bool is_software_gl_renderer(std::string_view renderer);

// The GL_RENDERER of a GL context made for the realized widget's window; none when GDK can make
// no GL context there. Main thread only.
std::optional<std::string> read_gl_renderer(GtkWidget* widget);

// Whether the display draws GL in software only: the renderer of a GL context of the widget's
// window (or `renderer_override` when it is not empty) is a software one, or GDK can make no GL
// context at all. Decided at the first call, for the whole program. Main thread only.
bool software_gl_only(GtkWidget* widget, const std::string& renderer_override);

}  // namespace quill::shell
