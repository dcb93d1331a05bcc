/*
 * Turns an UpdateStatus into the JSON object the banner receives. ordered_json keeps the four keys
 * in a fixed order, and the text form is what gets pushed.
 */
#include "updates/update_status.h"

namespace quill::updates {

nlohmann::ordered_json update_status_json(UpdateStatus status) {
  nlohmann::ordered_json json;
  json["version"] = std::move(status.version);
  json["phase"] = std::move(status.phase);
  // For example, a progress of 37 gives "progress":37, and none gives null.
  json["progress"] = status.progress
                         ? nlohmann::ordered_json(static_cast<unsigned>(*status.progress))
                         : nlohmann::ordered_json(nullptr);
  json["message"] = std::move(status.message);
  return json;
}

std::string serialize_update_status(UpdateStatus status) {
  // dump() with no indent gives compact text.
  return update_status_json(std::move(status)).dump();
}

}  // namespace quill::updates
