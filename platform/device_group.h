// The hint that follows a device that could not be opened for lack of
// permission: which group to join.
#pragma once

#include <string>

namespace platform {

// " (join the group "dialout" that owns the device)" for the device at
// path, naming its group as the machine knows it. Where this process
// cannot see that group (inside a user namespace, such as a service's
// PrivateUsers=, which shows every group outside its map as the overflow
// id, "nogroup"), " (join the group that owns the device)". Empty when the
// device is gone or belongs to root's group, or its group has no name.
std::string DeviceGroupHint(const std::string& path);

} // namespace platform
