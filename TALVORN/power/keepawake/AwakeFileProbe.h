#pragma once

#include "TALVORN/power/keepawake/AwakeFileSignature.h"
#include "TALVORN/power/keepawake/KeepAwakeTrackingError.h"

#include <QUrl>
#include <expected>

namespace talvorn {

// Watches one chosen file without reading its contents: it holds a descriptor opened only to look at
// the file (O_PATH) and compares that open file with what its path names now, so a file moved,
// deleted or replaced under its path stops the watching instead of being followed. One caller at a
// time (any thread); the descriptor closes when the probe goes.
class AwakeFileProbe final {
public:
    explicit AwakeFileProbe(QUrl url);
    ~AwakeFileProbe();

    AwakeFileProbe(const AwakeFileProbe&) = delete;
    AwakeFileProbe& operator=(const AwakeFileProbe&) = delete;

    // Accepts a regular file on a local file system, never a folder or a symbolic link, and answers
    // its first signature. Opening an open probe answers the current signature.
    std::expected<AwakeFileSignature, KeepAwakeTrackingError> open();
    // fileUnavailable once the file was deleted, replaced, moved away or cannot be read.
    std::expected<AwakeFileSignature, KeepAwakeTrackingError> currentSignature() const;
    bool isOpen() const { return m_descriptor >= 0; }

    // Whether a file-system type (statfs f_type) is a network or remote one.
    static bool isNetworkFileSystem(qint64 type);

private:
    QUrl m_url;
    QByteArray m_path;
    int m_descriptor = -1;
};

} // namespace talvorn
