#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace talvorn::platform {

// A /proc or /sys file kept open and read again from its start on every read. The kernel renders such a
// file anew at offset 0, and opening it (a path walk and a fresh file) costs about as much as reading
// it, so a sample taken every second keeps its files open. A read that fails (a device gone, a process
// ended) closes the file and opens the path once more. Not for ordinary files, which a writer may
// replace under a kept descriptor. One thread at a time.
class KernelFile final {
public:
    explicit KernelFile(QByteArray path = {});
    ~KernelFile();
    KernelFile(KernelFile&& other) noexcept;
    KernelFile& operator=(KernelFile&& other) noexcept;
    KernelFile(const KernelFile&) = delete;
    KernelFile& operator=(const KernelFile&) = delete;

    // The file's first `limit` bytes (all of a smaller file); absent when it cannot be opened or read.
    // The view stays valid until the next read.
    std::optional<QByteArrayView> read(qsizetype limit);
    const QByteArray& path() const { return m_path; }

    // `path` under a folder opened once (`/proc`), to the same rules; for files read once per sample
    // whose descriptors would be too many to keep. Opened, read and closed; the buffer is reused.
    static std::optional<QByteArrayView> readAt(int folder, const char* path, QByteArray& buffer, qsizetype limit);

private:
    bool open();
    void close();

    QByteArray m_path;
    int m_descriptor = -1;
    QByteArray m_buffer;
};

} // namespace talvorn::platform
