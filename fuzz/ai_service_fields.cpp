// What the AI services answer and what other tools leave in their sign-in files: the tolerant field
// readers, the limit-window collector, signed-token claims and the Codex usage reply.
#include "fuzz/FuzzCheck.h"
#include "TALVORN/automation/aiusage/AIServiceRequests.h"
#include "TALVORN/automation/aiusage/CodexLiveUsage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    const QJsonValue value = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());

    QList<talvorn::AIUsageWindow> windows;
    talvorn::collectLimitWindows(value, std::nullopt, windows);
    require(windows.size() <= 6, "at most six windows", bytes);
    for (const auto& window : windows)
        require(window.usedPercent >= 0 && window.usedPercent <= 100 && window.name, "windows are named and bounded", bytes);

    (void)talvorn::jsonValue(text, value);
    (void)talvorn::jsonNumber(QJsonValue(text));
    if (const auto date = talvorn::jsonDate(QJsonValue(text)))
        require(date->isValid(), "a read date is valid", bytes);
    (void)talvorn::codexlive::tokenClaims(text);
    const auto [lanes, account] = talvorn::codexlive::parseUsage(bytes, {}, QDateTime::fromSecsSinceEpoch(1741608000), QStringLiteral("en_US"));
    for (const auto& lane : lanes)
        require(!lane.windows.isEmpty(), "a lane has windows", bytes);
    return 0;
}
