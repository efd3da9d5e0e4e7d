// The terminal wrapper's report files: anything a process of this user can leave in the report folder.
#include "fuzz/FuzzCheck.h"
#include "TALVORN/automation/taskbridge/TaskCommandReport.h"

#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // The name is taken from the third line, as a well-formed report names its own file.
    const QList<QByteArray> lines = bytes.split('\n');
    const QString name = QString::fromLatin1(lines.value(2)).toUpper() + QStringLiteral(".report");
    const auto report = talvorn::TaskCommandReport::parse(bytes, name);
    if (!report)
        return 0;
    require(bytes.size() <= talvorn::TaskCommandReport::maxBytes, "an accepted report is at most 8192 bytes", bytes);
    require(!report->title.isEmpty() && report->title.size() <= 480, "an accepted title is bounded", bytes);
    require(report->signal == 0 || report->signal == 1 || report->signal == 2 || report->signal == 15,
            "only the four signals", bytes);
    require(!report->exitCode || (*report->exitCode >= 0 && *report->exitCode <= 255), "exit codes 0-255", bytes);
    require(!report->workingFolder || report->workingFolder->startsWith(u'/'), "folders are absolute", bytes);
    return 0;
}
