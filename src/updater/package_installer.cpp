/*
 * Writes the downloaded package to a private temporary file and runs the install helper on it,
 * waiting for its exit status.
 */
#include "updater/package_installer.h"

#include <unistd.h>

#include <filesystem>
#include <vector>

#include "base/try.h"
#include "updater/package_file.h"
#include "updater/process.h"

namespace quill::updater {

Result<void, std::string> install_package(std::string_view package, const Update& update,
                                          const std::string& install_helper) {
  std::error_code error;
  const auto temporary = std::filesystem::temp_directory_path(error);
  if (error) return fail(std::string("no temporary directory"));
  QUILL_TRY(file, PackageFile::write(temporary, package));

  std::vector<std::string> arguments;
  // Installing a system package needs root; pkexec asks the user for permission.
  if (geteuid() != 0) arguments.emplace_back("pkexec");
  // The order matches the helper's PACKAGE VERSION SIGNATURE arguments. `file` lives until
  // run_command returns, so the copy exists for the helper's whole run.
  arguments.insert(arguments.end(),
                   {install_helper, file.path(), update.version, update.signature});
  QUILL_TRY(status, run_command(arguments));
  if (status != 0) return fail("the install helper ended with status " + std::to_string(status));
  return {};
}

}  // namespace quill::updater
