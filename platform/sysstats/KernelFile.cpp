#include "platform/sysstats/KernelFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace talvorn::platform {

namespace {

constexpr qsizetype firstBufferBytes = 4096;

// Reads from offset 0 until the end or `limit`; -1 on an error. The buffer grows and keeps its size.
qsizetype readFromStart(int descriptor, QByteArray& buffer, qsizetype limit) {
    if (buffer.size() < std::min(firstBufferBytes, limit + 1))
        buffer.resize(std::min(firstBufferBytes, limit + 1));
    qsizetype total = 0;
    for (;;) {
        if (total == buffer.size()) {
            if (total > limit)
                return limit;
            buffer.resize(std::min(buffer.size() * 2, limit + 1));
        }
        const ssize_t got = ::pread(descriptor, buffer.data() + total, size_t(buffer.size() - total), total);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        total += got;
        // Short of the room asked for is the end: these files are rendered whole, or record by record
        // until the reader's room is full, and an ordinary file reads short only at its end.
        if (got == 0 || total < buffer.size())
            return std::min(total, limit);
    }
}

} // namespace

KernelFile::KernelFile(QByteArray path)
    : m_path(std::move(path)) {}

KernelFile::~KernelFile() {
    close();
}

KernelFile::KernelFile(KernelFile&& other) noexcept
    : m_path(std::move(other.m_path))
    , m_descriptor(std::exchange(other.m_descriptor, -1))
    , m_buffer(std::move(other.m_buffer)) {}

KernelFile& KernelFile::operator=(KernelFile&& other) noexcept {
    if (this != &other) {
        close();
        m_path = std::move(other.m_path);
        m_descriptor = std::exchange(other.m_descriptor, -1);
        m_buffer = std::move(other.m_buffer);
    }
    return *this;
}

bool KernelFile::open() {
    m_descriptor = ::open(m_path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    return m_descriptor >= 0;
}

void KernelFile::close() {
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
}

std::optional<QByteArrayView> KernelFile::read(qsizetype limit) {
    // A descriptor kept from before may have gone stale; a fresh one is tried once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const bool fresh = m_descriptor < 0;
        if (fresh && !open())
            return std::nullopt;
        const qsizetype size = readFromStart(m_descriptor, m_buffer, limit);
        if (size >= 0)
            return QByteArrayView(m_buffer.constData(), size);
        close();
        if (fresh)
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QByteArrayView> KernelFile::readAt(int folder, const char* path, QByteArray& buffer, qsizetype limit) {
    const int descriptor = ::openat(folder, path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return std::nullopt;
    const qsizetype size = readFromStart(descriptor, buffer, limit);
    ::close(descriptor);
    if (size < 0)
        return std::nullopt;
    return QByteArrayView(buffer.constData(), size);
}

} // namespace talvorn::platform
