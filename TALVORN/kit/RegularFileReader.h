#pragma once

#include <QByteArray>
#include <QString>
#include <expected>

namespace talvorn {

// Reads the start of a file that may be anything (a FIFO named like a document must never hang us):
// opened without blocking and read only after fstat says it is a regular file. For worker threads.
class RegularFileReader final {
public:
    enum class Failure {
        missing,    // nothing at the path (a dangling link included)
        notRegular, // a folder, FIFO, socket or device
        unreadable, // there, but it could not be opened or read
    };

    RegularFileReader() = delete;

    // At most `maxBytes` from the start of the file that `path` names (links followed).
    static std::expected<QByteArray, Failure> read(const QString& path, qint64 maxBytes);
};

} // namespace talvorn
