#include "platform/standard_descriptors.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

bool OpenStandardDescriptors(const char* program)
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // Every lower descriptor is open by now, so the lowest free number,
        // which open hands out, is this one.
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened != fd) {
            const int error = opened < 0 ? errno : EBADF;
            if (opened >= 0)
                close(opened);
            std::fprintf(stderr, "%s: standard descriptor %d is closed and /dev/null cannot take its place: %s\n",
                         program, fd, std::strerror(error));
            return false;
        }
    }
    return true;
}

} // namespace platform
