/*
 * Decides whether a package may be installed from its control version, the offered version and the
 * running version.
 */
#include "updater/package_version.h"

#include "updater/semver.h"

namespace quill::updater {

Result<void, std::string> check_package_version(std::string_view control_version,
                                                std::string_view offered_version,
                                                std::string_view running_version) {
  // The exact text match comes first, so "1.2.0" and "1.2.0+b1" differ here although precedence
  // ignores metadata.
  if (control_version != offered_version)
    return fail("the package is version " + std::string(control_version) + ", not the offered " +
                std::string(offered_version));
  const auto offered = parse_semver(offered_version);
  const auto running = parse_semver(running_version);
  if (!offered || !running) return fail(std::string("a version is not a semantic version"));
  // Equal is refused too: offering 1.4.0 or 1.4.0-rc.1 while 1.4.0 runs fails.
  if (compare_semver(*offered, *running) <= 0)
    return fail("version " + std::string(offered_version) + " is not newer than the running " +
                std::string(running_version));
  return {};
}

}  // namespace quill::updater
