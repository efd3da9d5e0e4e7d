/*
 * Walks the numbered folders of a proc tree and turns each process into at most one display name
 * of a known fan program. A process gives up to three candidates, which are looked up in one table
 * by their last path component. The hits gather in a set that becomes the returned list, and
 * nothing is kept between calls.
 */
#include "TALVORN/power/fans/OtherFanSoftware.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <set>

namespace talvorn::OtherFanSoftware {

namespace {

struct Marker {
    const char* program;
    const char* name;
};
// Searched in order. fancontrol (lm-sensors) is a shell script, found as its interpreter's argument.
constexpr Marker markers[] = {
    {"fancontrol", "fancontrol"},   {"thinkfan", "thinkfan"},        {"mbpfan", "mbpfan"},
    {"macfanctld", "macfanctld"},   {"nbfc_service", "NoteBook FanControl"}, {"nbfc", "NoteBook FanControl"},
    {"fan2go", "fan2go"},           {"coolercontrold", "CoolerControl"}, {"i8kmon", "i8kmon"},
};

// Entries under /proc report a size of 0, so the read is bounded by a fixed limit instead. A
// process that ended after the listing gives an empty array, which matches no marker.
QByteArray readSmall(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    return file.read(8192);
}

} // namespace

std::optional<QString> nameForProgram(const QString& program) {
    const QString base = QFileInfo(program).fileName();
    for (const Marker& marker : markers)
        if (base == QLatin1String(marker.program))
            return QString::fromLatin1(marker.name);
    return std::nullopt;
}

QStringList detect(const QString& procRoot) {
    // Two markers share one display name, so the set keeps a single entry when both run, and its
    // order sorts the list.
    std::set<QString> names;
    const QDir proc(procRoot + QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        const QString folder = proc.filePath(entry);
        QStringList candidates{QString::fromUtf8(readSmall(folder + QStringLiteral("/comm"))).trimmed()};
        // The first two words of the command line: the program, or an interpreter and its script.
        const QList<QByteArray> words = readSmall(folder + QStringLiteral("/cmdline")).split('\0');
        for (qsizetype i = 0; i < words.size() && i < 2; ++i)
            candidates.append(QString::fromUtf8(words[i]));
        // With comm `bash` and the words `/bin/bash` and `/usr/sbin/fancontrol`, the third
        // candidate gives the name.
        for (const QString& candidate : candidates)
            if (const auto name = nameForProgram(candidate)) {
                names.insert(*name);
                break;
            }
    }
    return QStringList(names.begin(), names.end());
}

} // namespace talvorn::OtherFanSoftware
