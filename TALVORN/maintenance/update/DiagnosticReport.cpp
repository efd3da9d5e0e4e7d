#include "TALVORN/maintenance/update/DiagnosticReport.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace talvorn {

DiagnosticModuleStatus DiagnosticModuleStatus::of(const ModuleState& state) {
    return {moduleCode(state.module), moduleTitle(state.module), state.isEnabled, state.statusText(),
            toString(state.support), toString(state.permission)};
}

QJsonObject DiagnosticModuleStatus::toJson() const {
    return {{QStringLiteral("id"), id},           {QStringLiteral("name"), name},
            {QStringLiteral("enabled"), enabled}, {QStringLiteral("status"), status},
            {QStringLiteral("support"), support}, {QStringLiteral("permission"), permission}};
}

QJsonObject DiagnosticProcessUsage::toJson() const {
    // JSON numbers are doubles: counts beyond 2^53 lose their last digits, far beyond what a process
    // reaches in one run.
    return {{QStringLiteral("memory_footprint_bytes"), double(memoryFootprintBytes)},
            {QStringLiteral("cpu_seconds"), cpuSeconds},
            {QStringLiteral("running_seconds"), double(runningSeconds)},
            {QStringLiteral("disk_read_bytes"), double(diskReadBytes)},
            {QStringLiteral("disk_written_bytes"), double(diskWrittenBytes)}};
}

QJsonObject DiagnosticReport::toJson() const {
    QJsonArray moduleArray;
    for (const DiagnosticModuleStatus& module : modules)
        moduleArray.append(module.toJson());
    QJsonArray hangArray;
    for (const HangRecord& hang : hangs)
        hangArray.append(hang.toJson());
    QJsonObject object{
        {QStringLiteral("schema_version"), schemaVersion},
        {QStringLiteral("created_utc"), createdUTC},
        {QStringLiteral("version"), metadata.version},
        {QStringLiteral("build"), metadata.build},
        {QStringLiteral("bundle_id"), metadata.bundleID},
        {QStringLiteral("os"), metadata.os},
        {QStringLiteral("architecture"), metadata.architecture},
        {QStringLiteral("hardware_model"), metadata.hardwareModel},
        {QStringLiteral("executable_sha256"), executableSHA256},
        {QStringLiteral("modules"), moduleArray},
        {QStringLiteral("hangs"), hangArray},
    };
    if (process)
        object.insert(QStringLiteral("talvorn_process"), process->toJson());
    return object;
}

QByteArray DiagnosticReport::exportJSON() const {
    // A JSON object keeps its keys sorted, so every level comes out in alphabetical order.
    return QJsonDocument(toJson()).toJson(QJsonDocument::Indented);
}

} // namespace talvorn
