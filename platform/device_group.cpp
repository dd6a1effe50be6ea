#include "platform/device_group.h"

#include <cstdio>

#include <grp.h>
#include <sys/stat.h>

namespace platform {
namespace {

// Whether gid, as this process sees it, is a group of the machine: true
// unless this process lives in a user namespace whose group map leaves it
// out. Without the map (no /proc) every id counts as the machine's.
bool GroupIsMapped(gid_t gid)
{
    FILE* map = std::fopen("/proc/self/gid_map", "re");
    if (!map)
        return true;
    bool mapped = false;
    unsigned long inside = 0;
    unsigned long outside = 0;
    unsigned long count = 0;
    while (!mapped && std::fscanf(map, "%lu %lu %lu", &inside, &outside, &count) == 3)
        mapped = gid >= inside && gid - inside < count;
    std::fclose(map);
    return mapped;
}

} // namespace

std::string DeviceGroupHint(const std::string& path)
{
    struct stat st{};
    if (stat(path.c_str(), &st) != 0 || st.st_gid == 0)
        return {};
    if (!GroupIsMapped(st.st_gid))
        return " (join the group that owns the device)";
    const group* g = getgrgid(st.st_gid);
    if (!g || !g->gr_name)
        return {};
    return std::string(" (join the group \"") + g->gr_name + "\" that owns the device)";
}

} // namespace platform
