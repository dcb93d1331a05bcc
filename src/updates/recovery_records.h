#pragma once

#include <filesystem>

namespace quill::updates {

// True when the recovery directory holds no transaction recovery record: a missing directory
// holds none; any other listing failure counts as a record. Only names are looked at.
bool has_no_recovery_record(const std::filesystem::path& recovery_directory);

}  // namespace quill::updates
