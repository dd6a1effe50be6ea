/* Preloaded into a test's child, this makes the file system look like one
 * of those a working folder may lie on, as the variables say:
 *   FAKEFS_FLOCK=ENOLCK     no file locks at all (NFS without its lock
 *                           service): every flock fails with ENOLCK;
 *   FAKEFS_FLOCK=EBADF      exclusive locks only through a descriptor open
 *                           for writing (NFS): others fail with EBADF;
 *   FAKEFS_FALLOCATE=1      no room can be reserved: fallocate fails with
 *                           EOPNOTSUPP;
 *   FAKEFS_HOLD_SAVING=FILE a save is held before it makes its new file
 *                           ("*.saving-*"): FILE is made, and the save goes
 *                           on once it is gone (or after a minute).
 * Anything else goes to the system as it is. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <time.h>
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

static void HoldSaving(const char* path, int flags)
{
    const char* marker = getenv("FAKEFS_HOLD_SAVING");
    if (!marker || !*marker || !(flags & O_CREAT) || !strstr(path, ".saving-"))
        return;
    const int fd = (int)syscall(SYS_openat, AT_FDCWD, marker, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    close(fd);
    const struct timespec step = {0, 1000000};
    for (int waited = 0; waited < 60000 && access(marker, F_OK) == 0; ++waited)
        nanosleep(&step, NULL);
}

static int Open(const char* path, int flags, va_list rest)
{
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? (mode_t)va_arg(rest, int) : 0;
    HoldSaving(path, flags);
    return (int)syscall(SYS_openat, AT_FDCWD, path, flags, mode);
}

int open(const char* path, int flags, ...)
{
    va_list rest;
    va_start(rest, flags);
    const int fd = Open(path, flags, rest);
    va_end(rest);
    return fd;
}

int open64(const char* path, int flags, ...)
{
    va_list rest;
    va_start(rest, flags);
    const int fd = Open(path, flags, rest);
    va_end(rest);
    return fd;
}
