#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "updater/update.h"

namespace quill::updater {

// Reads the update feed's JSON text. Gives no update when the offered version is not greater
// than `running_version`; fails when the feed is malformed or offers nothing for this platform.
Result<std::optional<Update>> read_update_feed(std::string_view body,
                                               std::string_view running_version);

}  // namespace quill::updater
