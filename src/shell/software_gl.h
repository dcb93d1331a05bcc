#pragma once

namespace quill::shell {

// Where the machine has no GPU that WebKit could render with, its GL is Mesa's software one, on
// which WebKit's GPU painting is several times slower than painting on the CPU and keeps about
// 80 MiB more in each web process that has drawn. Asks WebKit to paint on the CPU there (its
// compositor still runs on GL, so transparent views stay see-through), unless the environment
// already says how. Call before the first web context is made.
void paint_on_cpu_without_gpu();

}  // namespace quill::shell
