/*
 * Renders display inventory in two forms: an indented JSON report of a whole snapshot, and
 * newline-separated text for one display. The JSON is built from the inside out, modes into
 * displays, displays into the snapshot body, and the body into an outer object with the format
 * name and version. An optional reading that is absent leaves its key out of the JSON, while the
 * text either drops the line or says so in words. Both forms write capture times through the same
 * UTC formatter.
 */
#include "TALVORN/devices/displays/DisplayInventoryReport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace talvorn::DisplayInventoryReport {

namespace {

// The conversion to UTC has to come first, because the closing Z is literal text and not computed.
// For example, 14:30:05.900 at UTC+2 becomes 12:30:05Z, with the fraction dropped.
QString internetDate(const QDateTime& date) {
    return date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

// Written as origin and size pairs, not as named keys: a 1512 by 982 frame at the origin becomes
// [[0,0],[1512,982]].
QJsonArray rect(const QRectF& frame) {
    return QJsonArray{QJsonArray{frame.x(), frame.y()}, QJsonArray{frame.width(), frame.height()}};
}

QJsonObject mode(const DisplayModeRecord& record) {
    QJsonObject object{{QStringLiteral("modeID"), record.modeID},
                       {QStringLiteral("width"), qint64(record.width)},
                       {QStringLiteral("height"), qint64(record.height)},
                       {QStringLiteral("pixelWidth"), qint64(record.pixelWidth)},
                       {QStringLiteral("pixelHeight"), qint64(record.pixelHeight)},
                       {QStringLiteral("desktopUsable"), record.desktopUsable},
                       {QStringLiteral("ioFlags"), qint64(record.ioFlags)}};
    // A missing key means the rate is unknown, so a consumer must not read it as zero.
    if (record.refreshRate)
        object.insert(QStringLiteral("refreshRate"), *record.refreshRate);
    return object;
}

QJsonObject display(const DisplayInventoryRecord& record) {
    // The id is unsigned 32-bit, which QJsonValue has no constructor for; qint64 holds its full
    // range without going negative.
    QJsonObject object{{QStringLiteral("displayID"), qint64(record.displayID)},
                       {QStringLiteral("identity"), record.identity},
                       {QStringLiteral("stableIdentityReported"), record.stableIdentityReported},
                       {QStringLiteral("name"), record.name},
                       {QStringLiteral("builtIn"), record.builtIn},
                       {QStringLiteral("active"), record.active},
                       {QStringLiteral("main"), record.main},
                       {QStringLiteral("asleep"), record.asleep},
                       {QStringLiteral("mirrorSet"), record.mirrorSet},
                       {QStringLiteral("issues"), QJsonArray::fromStringList(record.issues)}};
    if (record.mirrorsDisplayID)
        object.insert(QStringLiteral("mirrorsDisplayID"), qint64(*record.mirrorsDisplayID));
    if (record.rotation)
        object.insert(QStringLiteral("rotation"), *record.rotation);
    if (record.desktopFrame)
        object.insert(QStringLiteral("desktopFrame"), rect(*record.desktopFrame));
    if (record.visibleFrame)
        object.insert(QStringLiteral("visibleFrame"), rect(*record.visibleFrame));
    if (record.backingScale)
        object.insert(QStringLiteral("backingScale"), *record.backingScale);
    if (record.maximumFramesPerSecond)
        object.insert(QStringLiteral("maximumFramesPerSecond"), *record.maximumFramesPerSecond);
    if (record.currentMode)
        object.insert(QStringLiteral("currentMode"), mode(*record.currentMode));
    // Unlike the optional readings above, this key is present even without modes, as an empty
    // array.
    QJsonArray modes;
    for (const DisplayModeRecord& entry : record.modes)
        modes.append(mode(entry));
    object.insert(QStringLiteral("modes"), modes);
    return object;
}

} // namespace

// Arrays keep insertion order, so the displays appear in the report in the snapshot's own order.
// The size limit is the one error returned here.
std::expected<QByteArray, DisplayInventoryError> makeData(const DisplayInventorySnapshot& snapshot,
                                                          bool configurationChanged) {
    QJsonArray displays;
    for (const DisplayInventoryRecord& record : snapshot.displays)
        displays.append(display(record));
    // These issues concern the read as a whole; those of a single display sit inside its own
    // entry.
    const QJsonObject body{{QStringLiteral("capturedAt"), internetDate(snapshot.capturedAt)},
                           {QStringLiteral("displays"), displays},
                           {QStringLiteral("issues"), QJsonArray::fromStringList(snapshot.issues)}};
    // QJsonObject keeps its members sorted by key, at every level.
    const QJsonObject report{{QStringLiteral("configurationChangedSinceCapture"), configurationChanged},
                             {QStringLiteral("format"), QString(format)},
                             {QStringLiteral("snapshot"), body},
                             {QStringLiteral("version"), 1}};
    QByteArray data = QJsonDocument(report).toJson(QJsonDocument::Indented);
    // A slash stands only inside strings in JSON text, so escaping every one escapes exactly those.
    data.replace("/", "\\/");
    // Measured after the escaping, since each escaped slash adds a byte. A report of exactly
    // 16,777,216 bytes still passes.
    if (data.size() > sizeLimit)
        return std::unexpected(DisplayInventoryError{DisplayInventoryError::Kind::reportTooLarge});
    return data;
}

QString detailsText(const DisplayInventoryRecord& record, const std::optional<QDateTime>& capturedAt,
                    bool configurationChanged) {
    // Asleep is tested before active, so a display with both flags set reads "Asleep"; one with
    // neither reads "Online".
    QStringList lines{record.name,
                      QStringLiteral("Identity: ") + record.identity,
                      QStringLiteral("Display ID: %1").arg(record.displayID),
                      QStringLiteral("Connection: ") + (record.builtIn
                                                            ? QStringLiteral("Built-in")
                                                            : QStringLiteral("External or Virtual")),
                      QStringLiteral("State: ") + (record.asleep   ? QStringLiteral("Asleep")
                                                   : record.active ? QStringLiteral("Active")
                                                                   : QStringLiteral("Online")),
                      QStringLiteral("Desktop: ") + record.desktopSizeLabel()};
    // The time is passed in separately because a record doesn't carry it.
    if (capturedAt)
        lines.append(QStringLiteral("Captured: ") + internetDate(*capturedAt));
    lines.append(QStringLiteral("Configuration changed since capture: ") +
                 (configurationChanged ? QStringLiteral("Yes") : QStringLiteral("No")));
    // QLocale() is the application's default locale, so 1.5 can appear as "1,5" here, whereas the
    // JSON number doesn't vary with locale.
    if (record.backingScale)
        lines.append(QStringLiteral("Backing scale: ") + QLocale().toString(*record.backingScale) +
                     QStringLiteral("×"));
    // Size and render pixels are separate facts: a 1512 × 982 mode drawn with 3024 × 1964 pixels
    // has a ratio of 2 on both axes, so scaleLabel gives a single factor.
    if (record.currentMode) {
        const DisplayModeRecord& current = *record.currentMode;
        lines.append(QStringLiteral("Mode size: %1 × %2").arg(current.width).arg(current.height));
        lines.append(
            QStringLiteral("Render pixels: %1 × %2").arg(current.pixelWidth).arg(current.pixelHeight));
        lines.append(QStringLiteral("Mode render scale: ") + current.scaleLabel());
        lines.append(QStringLiteral("Reported refresh rate: ") +
                     (current.refreshRate ? DisplayModeRecord::refreshLabel(*current.refreshRate)
                                          : QStringLiteral("Not Reported")));
    }
    if (record.maximumFramesPerSecond)
        lines.append(QStringLiteral("Maximum frame rate: %1 fps (capability, not a current measurement)")
                         .arg(*record.maximumFramesPerSecond));
    lines.append(QStringLiteral("Available modes: %1").arg(record.modes.size()));
    // Only this display's notes can be listed, as the snapshot's own issues aren't passed in.
    for (const QString& note : record.issues)
        lines.append(QStringLiteral("Note: ") + note);
    return lines.join(QLatin1Char('\n'));
}

} // namespace talvorn::DisplayInventoryReport
