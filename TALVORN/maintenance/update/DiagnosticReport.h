#pragma once

#include "TALVORN/maintenance/update/HangRecord.h"
#include "TALVORN/vocabulary/ModuleState.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace talvorn {

// Identity of this build and of the machine, copied into the report.
struct DiagnosticMetadata {
    static inline const QString unavailable = QStringLiteral("Unavailable");

    QString version = unavailable;
    QString build = unavailable;
    QString bundleID = unavailable;
    QString os;
    QString architecture;
    QString hardwareModel = unavailable;
};

struct DiagnosticModuleStatus {
    QString id;
    QString name;
    bool enabled = false;
    QString status;
    QString support;
    QString permission;

    static DiagnosticModuleStatus of(const ModuleState& state);
    QJsonObject toJson() const;
    friend bool operator==(const DiagnosticModuleStatus&, const DiagnosticModuleStatus&) = default;
};

// TALVORN's own resource use, measured once when the report is assembled.
struct DiagnosticProcessUsage {
    quint64 memoryFootprintBytes = 0;
    double cpuSeconds = 0;
    qint64 runningSeconds = 0;
    quint64 diskReadBytes = 0;
    quint64 diskWrittenBytes = 0;

    QJsonObject toJson() const;
    friend bool operator==(const DiagnosticProcessUsage&, const DiagnosticProcessUsage&) = default;
};

// What the user saves for support: the build, the machine, every module's state, TALVORN's own
// resource use and the recent hangs. Never histories, settings, file names, window titles or logs.
struct DiagnosticReport {
    static constexpr int currentSchema = 3;

    int schemaVersion = currentSchema;
    QString createdUTC;
    DiagnosticMetadata metadata;
    QString executableSHA256;
    QList<DiagnosticModuleStatus> modules;
    // Left out of the JSON when the measurement failed.
    std::optional<DiagnosticProcessUsage> process;
    QList<HangRecord> hangs;

    QJsonObject toJson() const;
    // Pretty-printed with sorted keys at every level.
    QByteArray exportJSON() const;
};

} // namespace talvorn
