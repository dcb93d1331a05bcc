#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "updater/update.h"

namespace quill::updater {

// Hands the package to the install helper, through pkexec when the program does not run as root:
// the helper copies it where only root can change it, checks the copy against the update's
// version and signature and installs it. Blocks until the helper ends; succeeds only on its exit
// status 0.
Result<void, std::string> install_package(std::string_view package, const Update& update,
                                          const std::string& install_helper);

}  // namespace quill::updater
