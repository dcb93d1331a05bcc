#pragma once

#include <chrono>
#include <string>

namespace quill::updater {

// An update that the feed offers: what the program stores, announces and later installs.
struct Update {
  std::string version;
  std::string download_url;
  // The minisign signature of the package: base64 of the signature file's text.
  std::string signature;
  // Time allowed for the whole download, body included; set by whoever accepts the update.
  std::chrono::seconds download_timeout{0};
};

}  // namespace quill::updater
