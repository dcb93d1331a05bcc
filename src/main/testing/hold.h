#pragma once

namespace quill::commands {

// Holds the calling thread where a test has armed the hold `name`, so that an
// end-to-end test can act while the program stands there. A test arms a hold by creating its name
// in the directory "test-holds" of the data directory; the next step that passes it renames that
// file to its name with ".held" and waits until the test creates its name with ".release" (at
// most ten minutes). An unarmed hold passes at once.
void hold_if_armed(const char* name);

// Holds the main thread at the next command that runs there ("main-thread"), as a long piece of
// work on it would.
void hold_main_thread_if_armed();

}  // namespace quill::commands
