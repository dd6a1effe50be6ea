/* Preloaded into a test's child, this makes the file system look like one
 * of those a working folder may lie on, as the variables say:
 *   FAKEFS_FLOCK=ENOLCK     no file locks at all (NFS without its lock
 *                           service): every flock fails with ENOLCK;
 *   FAKEFS_FLOCK=EBADF      exclusive locks only through a descriptor open
 *                           for writing (NFS): others fail with EBADF;
 *   FAKEFS_FALLOCATE=1      no room can be reserved: fallocate fails with
 *                           EOPNOTSUPP;
 *   FAKEFS_FULL=<folder>    the disk of that folder is full: a write to a
 *                           file in it fails with ENOSPC;
 *   FAKEFS_KILL_AFTER=<n>   the program is killed (SIGKILL) once it has
 *                           written n bytes to regular files, counted over
 *                           all its writes: the write that reaches n writes
 *                           its part and no more (0: the first write
 *                           writes nothing);
 *   FAKEFS_HOLD_SAVING=FILE a save is held before it makes its new file
 *                           ("*.saving-*"): FILE is made, and the save goes
 *                           on once it is gone (or after a minute).
 * Anything else goes to the system as it is. */
#define _GNU_SOURCE
#include <errno.h>
#include <signal.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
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

/* Bytes still to be written before the kill; -1: no kill. */
static long long BytesLeft(void)
{
    static long long left = -2;
    if (left == -2) {
        const char* set = getenv("FAKEFS_KILL_AFTER");
        left = set ? atoll(set) : -1;
    }
    return left;
}

/* How much of `count` bytes to `fd` may be written; kills the program once
 * they are. */
static size_t Allowed(int fd, size_t count, int* kill_after)
{
    static long long written = 0;
    struct stat info;
    const long long left = BytesLeft();
    *kill_after = 0;
    if (left < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return count;
    if ((long long)count >= left - written) {
        *kill_after = 1;
        count = (size_t)(left - written);
    }
    written += (long long)count;
    return count;
}

static ssize_t Written(ssize_t result, int kill_after)
{
    if (kill_after)
        kill(getpid(), SIGKILL);
    return result;
}

ssize_t write(int fd, const void* buffer, size_t count)
{
    const char* full = getenv("FAKEFS_FULL");
    if (full && *full && InFolder(fd, full)) {
        errno = ENOSPC;
        return -1;
    }
    int kill_after;
    const size_t allowed = Allowed(fd, count, &kill_after);
    return Written(allowed || !kill_after ? (ssize_t)syscall(SYS_write, fd, buffer, allowed) : 0, kill_after);
}

static ssize_t PWrite(int fd, const void* buffer, size_t count, off_t offset)
{
    int kill_after;
    const size_t allowed = Allowed(fd, count, &kill_after);
    return Written(allowed || !kill_after ? (ssize_t)syscall(SYS_pwrite64, fd, buffer, allowed, offset) : 0,
                   kill_after);
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset)
{
    return PWrite(fd, buffer, count, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off_t offset)
{
    return PWrite(fd, buffer, count, offset);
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
