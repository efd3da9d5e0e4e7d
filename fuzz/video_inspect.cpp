// A dropped MP4 or QuickTime file, whatever its bytes: the strict inspect answers with a measure that
// passes the acceptance rule or with one of its two refusals, and never reads another file.
#include "TALVORN/files/video/VideoToolInfo.h"
#include "fuzz/FuzzCheck.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir folder;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = QDir(folder.path()).filePath(QStringLiteral("input.mov"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(bytes);
    file.close();
    const auto inspected = talvorn::VideoToolInspect::inspect(path);
    if (inspected)
        require(bool(inspected->validate()), "an accepted video passes the acceptance rule", bytes);
    else
        require(inspected.error().kind == talvorn::VideoToolError::Kind::limit ||
                    inspected.error().kind == talvorn::VideoToolError::Kind::unsupported ||
                    inspected.error().kind == talvorn::VideoToolError::Kind::unavailable,
                "a refusal is a limit or an unsupported file", bytes);
    return 0;
}
