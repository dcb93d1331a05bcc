/*
 * Tells whether the recovery directory holds any entry whose name starts with the record prefix.
 * Only a missing directory counts as empty; every other listing error is treated as a record being
 * present, so callers do not go ahead.
 */
#include "updates/recovery_records.h"

#include <glib.h>

#include <string_view>
#include <system_error>

namespace quill::updates {
namespace {

constexpr std::string_view kRecordPrefix = "quillmarket.broadcast.";

bool names_a_record(const std::string& raw_name) {
  // File names need not be UTF-8. Invalid sequences are replaced, so a name with a valid prefix
  // still matches. The copy is freed before returning.
  gchar* text = g_utf8_make_valid(raw_name.data(), static_cast<gssize>(raw_name.size()));
  const bool record = std::string_view(text).starts_with(kRecordPrefix);
  g_free(text);
  return record;
}

}  // namespace

bool has_no_recovery_record(const std::filesystem::path& recovery_directory) {
  std::error_code error;
  std::filesystem::directory_iterator entries(recovery_directory, error);
  // For example, a permission error answers false.
  if (error) return error == std::errc::no_such_file_or_directory;
  for (const std::filesystem::directory_iterator end; entries != end;) {
    if (names_a_record(entries->path().filename().string())) return false;
    // The error_code form is used so a failed step answers false instead of throwing.
    entries.increment(error);
    if (error) return false;
  }
  return true;
}

}  // namespace quill::updates
