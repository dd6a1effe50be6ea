/* Preloaded into a test's child, this makes the file system look like one
 * of those a working folder may lie on, as the variables say:
 *   FAKEFS_FLOCK=ENOLCK     no file locks at all (NFS without its lock
 *                           service): every flock fails with ENOLCK;
 *   FAKEFS_FLOCK=EBADF      exclusive locks only through a descriptor open
 *                           for writing (NFS): others fail with EBADF;
 *   FAKEFS_FALLOCATE=1      no room can be reserved: fallocate fails with
 *                           EOPNOTSUPP;
 *   FAKEFS_FULL=<folder>    the disk of that folder is full: a write to a
 *                           file in it fails with ENOSPC.
 * Anything else goes to the system as it is. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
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

/* True when the descriptor is a file right in the folder. */
static int InFolder(int fd, const char* folder)
{
    char link[64];
    char path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n < 0)
        return 0;
    path[n] = '\0';
    const size_t length = strlen(folder);
    return strncmp(path, folder, length) == 0 && path[length] == '/' && !strchr(path + length + 1, '/');
}

ssize_t write(int fd, const void* buffer, size_t count)
{
    const char* full = getenv("FAKEFS_FULL");
    if (full && *full && InFolder(fd, full)) {
        errno = ENOSPC;
        return -1;
    }
    return (ssize_t)syscall(SYS_write, fd, buffer, count);
}
