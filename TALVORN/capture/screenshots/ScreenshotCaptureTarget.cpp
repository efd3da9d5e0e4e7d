/*
 * Builds the id and shown title of a display or window target from the same values that go into
 * its `kind`, and writes a process start as text for the window's id.
 */
#include "TALVORN/capture/screenshots/ScreenshotCaptureTarget.h"

#include "TALVORN/output/ArchiveError.h"

#include <charconv>

namespace talvorn {

ScreenshotCaptureTarget ScreenshotCaptureTarget::display(quint32 displayID, const QString& uuid,
                                                         const QString& screenName, qint64 widthPoints,
                                                         qint64 heightPoints) {
    const QString name = screenName.isEmpty() ? QStringLiteral("Display") : screenName;
    return {QStringLiteral("display:") + uuid,
            name + QStringLiteral(" · ") + QString::number(widthPoints) + QStringLiteral(" × ")
                + QString::number(heightPoints),
            Display{displayID, uuid}};
}

ScreenshotCaptureTarget ScreenshotCaptureTarget::window(quint32 windowID, qint32 processID, const QString& bundleID,
                                                        double launchDate, const QString& applicationName,
                                                        const QString& windowTitle) {
    const QString shown = windowTitle.isEmpty() ? QStringLiteral("Untitled Window")
                                                : leadingGraphemes(windowTitle, windowTitleLimit);
    // The start time is in the id, so a window and process number used again by a later process
    // give a different id. Window 5 of process 812, started at 1700000000.5, becomes
    // "window:5:812:1700000000.5".
    return {QStringLiteral("window:%1:%2:%3").arg(windowID).arg(processID).arg(launchDateText(launchDate)),
            applicationName + QStringLiteral(" — ") + shown, Window{windowID, processID, bundleID, launchDate}};
}

QString ScreenshotCaptureTarget::launchDateText(double seconds) {
    char buffer[400];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, int(written.ptr - buffer));
    // A whole number comes out without a point: 12 is written "12" and becomes "12.0", while 12.5
    // stays as it is. The tests for letters keep "inf" and "nan" from gaining a fraction.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('n'))
        && !text.contains(QLatin1Char('i')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace talvorn
