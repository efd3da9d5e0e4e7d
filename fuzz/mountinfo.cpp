// A mount table: any escapes, field counts and entry numbers give at most the bound's number of
// volumes, each once, at a place the user sees, in path order.
#include "fuzz/FuzzCheck.h"
#include "platform/sysstats/StatisticsParsers.h"

#include <QSet>
#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;
using talvorn::platform::StatisticsParsers;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto mounts = StatisticsParsers::mounts(text);
    if (!mounts)
        return 0;
    require(mounts->size() <= StatisticsParsers::mostVolumes, "at most the bound", text);
    QSet<QString> paths;
    for (qsizetype i = 0; i < mounts->size(); ++i) {
        const QString& path = mounts->at(i).path;
        require(!paths.contains(path), "each place once", text);
        paths.insert(path);
        require(path == QStringLiteral("/") || path == QStringLiteral("/home") ||
                    path.startsWith(QStringLiteral("/media/")) ||
                    path.startsWith(QStringLiteral("/run/media/")) ||
                    path.startsWith(QStringLiteral("/mnt/")),
                "a place the user sees", text);
        if (i > 0)
            require(mounts->at(i - 1).path < path, "in path order", text);
    }
    return 0;
}
