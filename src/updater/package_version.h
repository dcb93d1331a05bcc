#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace quill::updater {

// A package may be installed for an offered update only when its own control version is the
// offered version, exactly, and that version is newer than the running one: a signed older
// package served under a newer feed entry is refused.
Result<void, std::string> check_package_version(std::string_view control_version,
                                                std::string_view offered_version,
                                                std::string_view running_version);

}  // namespace quill::updater
