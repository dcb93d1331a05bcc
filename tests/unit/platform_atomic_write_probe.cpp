// Performs one atomic write, so that a test can watch its system calls:
//   atomic_write_probe TARGET TEXT
#include <cstdio>

#include "platform/atomic_file.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: atomic_write_probe TARGET TEXT\n");
    return 2;
  }
  auto written = quill::platform::write_file_atomically(argv[1], argv[2]);
  if (!written) {
    std::fprintf(stderr, "%s\n", written.error().c_str());
    return 1;
  }
  return 0;
}
