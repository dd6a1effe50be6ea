/* Preloaded into a test's child, this makes the file system look like one
 * of those a working folder may lie on, as the variables say:
 *   FAKEFS_FLOCK=ENOLCK     no file locks at all (NFS without its lock
 *                           service): every flock fails with ENOLCK;
 *   FAKEFS_FLOCK=EBADF      exclusive locks only through a descriptor open
 *                           for writing (NFS): others fail with EBADF;
 *   FAKEFS_FALLOCATE=1      no room can be reserved: fallocate fails with
 *                           EOPNOTSUPP.
 * Anything else goes to the system as it is. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

static int Is(const char* variable, const char* value)
{
    const char* set = getenv(variable);
    return set && strcmp(set, value) == 0;
}

int flock(int fd, int operation)
{
    if (Is("FAKEFS_FLOCK", "ENOLCK")) {
        errno = ENOLCK;
        return -1;
    }
    if (Is("FAKEFS_FLOCK", "EBADF") && (operation & LOCK_EX)) {
        const int flags = fcntl(fd, F_GETFL);
        if (flags >= 0 && (flags & O_ACCMODE) == O_RDONLY) {
            errno = EBADF;
            return -1;
        }
    }
    return (int)syscall(SYS_flock, fd, operation);
}

static int Fallocate(int fd, int mode, off_t offset, off_t length)
{
    if (Is("FAKEFS_FALLOCATE", "1")) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return (int)syscall(SYS_fallocate, fd, mode, offset, length);
}

int fallocate(int fd, int mode, off_t offset, off_t length)
{
    return Fallocate(fd, mode, offset, length);
}

int fallocate64(int fd, int mode, off_t offset, off_t length)
{
    return Fallocate(fd, mode, offset, length);
}
