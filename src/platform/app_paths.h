#pragma once

#include <filesystem>

namespace quill::platform {

// The user's data directory (XDG_DATA_HOME when it names an absolute path, else ~/.local/share)
// joined with the application identifier. Empty when no home directory can be found.
std::filesystem::path application_data_directory();

}  // namespace quill::platform
