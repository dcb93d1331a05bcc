#pragma once

#include <string>

namespace quill::runtime_manifest {

// The trust record compiled into this build, as JSON text: pretty-printed with two-space
// indentation, one field per line, ending with a line break.
const std::string& compiled_trust_text();

}  // namespace quill::runtime_manifest
