/*
 * Table-tests is_software_gl_renderer: the Mesa software rasterisers match in any letter case,
 * while hardware names that mention LLVM or Mesa, a virtual GPU and the empty string do not.
 */
#include "shell/gl_renderer.h"

#include <gtest/gtest.h>

namespace quill::shell {
namespace {

TEST(GlRenderer, TellsMesaSoftwareRasterisersFromHardware) {
  struct Case {
    const char* renderer;
    bool software;
  };
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Software Rasterizer", true},
      {"Mesa swrast", true},
      {"LLVMPIPE", true},
      {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", false},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
      {"virgl (Virtio-GPU)", false},
      {"", false},
  };
  for (const auto& [renderer, software] : cases) {
    EXPECT_EQ(is_software_gl_renderer(renderer), software) << renderer;
  }
}

}  // namespace
}  // namespace quill::shell
