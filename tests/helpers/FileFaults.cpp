// Loaded with LD_PRELOAD into a real executable, to give it the file system and kernel
// faults that this machine cannot produce on demand. Each fault is turned on by an
// environment variable:
//   ZENTROVA_FAULT_NO_LINK=1           link() and linkat() fail with EPERM, as on FAT, exFAT
//                                      and many network and FUSE mounts
//   ZENTROVA_FAULT_NO_RENAME_NOREPLACE=1  renameat2() with RENAME_NOREPLACE fails with EINVAL,
//                                      as on file systems that do not know the flag
//   ZENTROVA_FAULT_NO_SHMAT=1          shmat() fails with ENOMEM
//   ZENTROVA_FAULT_TAKE_PNG_NAMES=N    for the first N links to a name ending in ".png", another
//                                      process is simulated creating that name just before
//   ZENTROVA_FAULT_SLOW_PNG_MS=N       giving a file a name ending in ".png" takes N ms more, as
//                                      on a slow or busy disk
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool enabled(const char* name) {
    const char* value = getenv(name);
    return value && *value && strcmp(value, "0") != 0;
}

bool endsWithPng(const char* path) {
    const size_t length = path ? strlen(path) : 0;
    return length >= 4 && strcmp(path + length - 4, ".png") == 0;
}

void slowDown(const char* path) {
    const char* ms = getenv("ZENTROVA_FAULT_SLOW_PNG_MS");
    if (ms && endsWithPng(path)) usleep(static_cast<useconds_t>(atoi(ms)) * 1000);
}

void takeNameFirst(const char* path) {
    static int taken = 0;
    const char* limit = getenv("ZENTROVA_FAULT_TAKE_PNG_NAMES");
    const size_t length = strlen(path);
    if (!limit || taken >= atoi(limit) || length < 4 || strcmp(path + length - 4, ".png") != 0) return;
    ++taken;
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
        (void)!write(fd, "taken", 5);
        close(fd);
    }
}

}  // namespace

extern "C" {

int link(const char* from, const char* to) {
    if (enabled("ZENTROVA_FAULT_NO_LINK")) {
        errno = EPERM;
        return -1;
    }
    takeNameFirst(to);
    slowDown(to);
    int (*real)(const char*, const char*) = reinterpret_cast<int (*)(const char*, const char*)>(dlsym(RTLD_NEXT, "link"));
    return real(from, to);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
    if (enabled("ZENTROVA_FAULT_NO_LINK")) {
        errno = EPERM;
        return -1;
    }
    takeNameFirst(to);
    slowDown(to);
    int (*real)(int, const char*, int, const char*, int) =
        reinterpret_cast<int (*)(int, const char*, int, const char*, int)>(dlsym(RTLD_NEXT, "linkat"));
    return real(fromDir, from, toDir, to, flags);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
    if ((flags & RENAME_NOREPLACE) && enabled("ZENTROVA_FAULT_NO_RENAME_NOREPLACE")) {
        errno = EINVAL;
        return -1;
    }
    if (flags & RENAME_NOREPLACE) takeNameFirst(to);
    slowDown(to);
    int (*real)(int, const char*, int, const char*, unsigned int) =
        reinterpret_cast<int (*)(int, const char*, int, const char*, unsigned int)>(dlsym(RTLD_NEXT, "renameat2"));
    return real(fromDir, from, toDir, to, flags);
}

void* shmat(int id, const void* address, int flags) {
    if (enabled("ZENTROVA_FAULT_NO_SHMAT")) {
        errno = ENOMEM;
        return reinterpret_cast<void*>(-1);
    }
    void* (*real)(int, const void*, int) = reinterpret_cast<void* (*)(int, const void*, int)>(dlsym(RTLD_NEXT, "shmat"));
    return real(id, address, flags);
}

}  // extern "C"
