#include "TALVORN/windows/workspaces/WorkspaceWindow.h"

#include "TALVORN/vocabulary/RecordJson.h"

#include <cmath>
#include <limits>

namespace talvorn {

namespace {

// Seconds from the Unix epoch to 2001-01-01 00:00:00 UTC, the reference the saved dates count from.
constexpr double referenceDateOffset = 978'307'200;

const QString record = QStringLiteral("saved workspace window");

std::expected<qint32, WindowRecordError> signedNumber(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    const double number = value.toDouble(std::numeric_limits<double>::quiet_NaN());
    if (!value.isDouble() || std::floor(number) != number || number < std::numeric_limits<qint32>::min() ||
        number > std::numeric_limits<qint32>::max())
        return std::unexpected(WindowRecordError{
            QStringLiteral("“%1” in the %2 is missing or is not a whole number in range.").arg(key, record)});
    return qint32(number);
}

} // namespace

QJsonObject WorkspaceWindow::toJson() const {
    QJsonObject object{
        {QStringLiteral("id"), recordjson::uuidText(id)},
        {QStringLiteral("bundleID"), bundleID},
        {QStringLiteral("appName"), appName},
        {QStringLiteral("title"), title},
        {QStringLiteral("windowID"), double(windowID)},
        {QStringLiteral("processID"), processID},
        {QStringLiteral("displayIdentity"), displayIdentity},
        {QStringLiteral("region"), region.toJson()},
    };
    if (launchDate)
        object.insert(QStringLiteral("launchDate"),
                      double(launchDate->toMSecsSinceEpoch()) / 1000.0 - referenceDateOffset);
    return object;
}

std::expected<WorkspaceWindow, WindowRecordError> WorkspaceWindow::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::unexpected(WindowRecordError{QStringLiteral("The saved workspace window is not a JSON object.")});
    const QJsonObject object = value.toObject();
    WorkspaceWindow window;

    const auto idText = recordjson::string(object, QStringLiteral("id"), record);
    if (!idText)
        return std::unexpected(idText.error());
    const std::optional<QUuid> id = recordjson::uuidFromText(*idText);
    if (!id)
        return std::unexpected(
            WindowRecordError{QStringLiteral("The saved workspace window’s identifier is not a valid UUID.")});
    window.id = *id;

    for (auto [key, field] : {std::pair{QStringLiteral("bundleID"), &window.bundleID},
                              std::pair{QStringLiteral("appName"), &window.appName},
                              std::pair{QStringLiteral("title"), &window.title},
                              std::pair{QStringLiteral("displayIdentity"), &window.displayIdentity}}) {
        auto text = recordjson::string(object, key, record);
        if (!text)
            return std::unexpected(text.error());
        *field = std::move(*text);
    }

    const auto windowID = recordjson::wholeNumber(object, QStringLiteral("windowID"), record, 4294967296.0);
    if (!windowID)
        return std::unexpected(windowID.error());
    window.windowID = quint32(*windowID);
    const auto processID = signedNumber(object, QStringLiteral("processID"));
    if (!processID)
        return std::unexpected(processID.error());
    window.processID = *processID;

    if (recordjson::isPresent(object, QStringLiteral("launchDate"))) {
        const auto seconds = recordjson::number(object, QStringLiteral("launchDate"), record);
        if (!seconds)
            return std::unexpected(seconds.error());
        const double milliseconds = std::round((*seconds + referenceDateOffset) * 1000.0);
        if (!std::isfinite(milliseconds) || std::abs(milliseconds) > 8.0e15)
            return std::unexpected(
                WindowRecordError{QStringLiteral("The saved workspace window’s launch date is out of range.")});
        window.launchDate = QDateTime::fromMSecsSinceEpoch(qint64(milliseconds), Qt::UTC);
    }

    auto region = NormalizedWindowRegion::fromJson(object.value(QStringLiteral("region")));
    if (!region)
        return std::unexpected(region.error());
    window.region = *region;
    return window;
}

} // namespace talvorn
