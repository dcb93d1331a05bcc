#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/result.h"

namespace quill::platform {

// The handler a running instance calls when the program is launched again: the new process's
// arguments and working directory.
using SecondLaunchHandler =
    std::function<void(const std::vector<std::string>& argv, const std::string& cwd)>;

enum class InstanceRole { kFirst, kHandedOver };

// Owns "<identifier>.SingleInstance" on the session bus, or, when another process owns it,
// hands this launch's arguments to it. Call once, before any window exists.
Result<InstanceRole> claim_single_instance(const std::string& identifier,
                                           const std::vector<std::string>& argv,
                                           SecondLaunchHandler handler);

// Gives the name up before the program replaces itself, so that the new image can claim it.
void release_single_instance();

// Exposed for tests: the object path for a bus name ("." to "/", "-" to "_").
std::string single_instance_object_path(const std::string& bus_name);

}  // namespace quill::platform
