#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quill::updates {

inline constexpr std::string_view kPhaseAvailable = "available";
inline constexpr std::string_view kPhaseDownloading = "downloading";
inline constexpr std::string_view kPhaseWaiting = "waiting";
inline constexpr std::string_view kPhaseInstalling = "installing";
inline constexpr std::string_view kPhaseError = "error";

// What the update banner shows. The phase is empty until the first update is found.
struct UpdateStatus {
  std::string version;
  std::string phase;
  std::optional<std::uint8_t> progress;  // whole percent, 0 to 100
  std::string message;

  bool operator==(const UpdateStatus&) const = default;
};

// {"version","phase","progress","message"} in that order, progress null when none.
nlohmann::ordered_json update_status_json(UpdateStatus status);

// The same object as compact JSON text.
std::string serialize_update_status(UpdateStatus status);

}  // namespace quill::updates
