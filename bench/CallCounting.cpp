/*
 * Puts counting versions of the allocation and file-opening functions in front of the C library's,
 * for the whole program. Each wrapper adds to shared atomic counters and then hands the request
 * on: allocations to glibc's own entry points, opens and sockets straight to the kernel, and
 * opendir to the next definition the loader finds. The counters only grow, so a caller measures a
 * stretch of work by taking callCounts() before and after and subtracting.
 */
#include "CallCounting.h"

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Constant-initialized, so they are ready even for allocations made before main or during other
// static constructors.
std::atomic<std::uint64_t> allocations{0};
std::atomic<std::uint64_t> allocatedBytes{0};
std::atomic<std::uint64_t> opens{0};

// Adds the size asked for, before the outcome is known, so failed requests count too. Relaxed
// order is enough because no other data depends on these counters.
void allocated(std::size_t bytes) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    allocatedBytes.fetch_add(bytes, std::memory_order_relaxed);
}

void opened() {
    opens.fetch_add(1, std::memory_order_relaxed);
}

// The mode argument is there only when the flags create a file.
mode_t modeOf(int flags, va_list arguments) {
    // O_TMPFILE shares a bit with O_DIRECTORY, so the whole mask is compared; a plain & test would
    // read a missing argument when a directory is opened.
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(arguments, int)) : 0;
}

int openAt(int folder, const char* path, int flags, mode_t mode) {
    opened();
    // syscall() returns -1 and sets errno on failure, as callers of open expect.
    return int(::syscall(SYS_openat, folder, path, flags, mode));
}

} // namespace

extern "C" {

// Forwarding to these names needs no dlsym, which may itself allocate and so come back into these
// wrappers.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);

void* malloc(std::size_t size) {
    allocated(size);
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
    allocated(count * size);
    return __libc_calloc(count, size);
}

void* realloc(void* pointer, std::size_t size) {
    // Counts the full new size: growing a block from 100 to 150 bytes adds 150, not 50.
    allocated(size);
    return __libc_realloc(pointer, size);
}

int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openAt(AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openAt(AT_FDCWD, path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openAt(folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openAt(folder, path, flags, mode);
}

DIR* opendir(const char* path) {
    // RTLD_NEXT skips this definition, where a call by name would recurse; the static keeps the
    // lookup to one.
    static const auto next = reinterpret_cast<DIR* (*)(const char*)>(::dlsym(RTLD_NEXT, "opendir"));
    opened();
    return next(path);
}

int socket(int domain, int type, int protocol) {
    opened();
    return int(::syscall(SYS_socket, domain, type, protocol));
}

} // extern "C"

namespace talvorn::bench {

CallCounts callCounts() {
    return {allocations.load(std::memory_order_relaxed), allocatedBytes.load(std::memory_order_relaxed),
            opens.load(std::memory_order_relaxed)};
}

} // namespace talvorn::bench
