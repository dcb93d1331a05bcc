#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quill::shell {

// Whether a GL renderer name is one of Mesa's software rasterisers (llvmpipe, softpipe, swrast).
bool is_software_gl_renderer(std::string_view renderer);

// The GL_RENDERER of an OpenGL ES context without a surface on an EGL display of its own (Mesa's
// surfaceless platform where there is one, which renders on the machine's GPU if it has one);
// none when no such context can be made.
std::optional<std::string> read_gl_renderer();

// Whether the machine draws GL in software only: the renderer read above (or `renderer_override`
// when it is not empty) is a software one, or there is none. Decided at the first call, for the
// whole program. Main thread only.
bool software_gl_only(const std::string& renderer_override);

}  // namespace quill::shell
