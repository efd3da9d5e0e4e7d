#pragma once

#include <QString>
#include <QtGlobal>
#include <variant>

namespace talvorn {

// One display or window that can be captured, with what proves at capture time that it is still the
// same one: a display's UUID, a window's process and that process's start.
struct ScreenshotCaptureTarget {
    struct Display {
        quint32 displayID = 0;
        QString uuid; // 36 characters, upper-case hexadecimal
        friend bool operator==(const Display&, const Display&) = default;
    };
    struct Window {
        quint32 windowID = 0;
        qint32 processID = 0;
        QString bundleID; // the owning application's desktop-file id
        double launchDate = 0; // seconds since 1970
        friend bool operator==(const Window&, const Window&) = default;
    };
    using Kind = std::variant<Display, Window>;

    static constexpr int windowTitleLimit = 160;

    QString id;
    QString title;
    Kind kind;

    bool isDisplay() const { return std::holds_alternative<Display>(kind); }

    // "display:<UUID>", titled "<screen name> · <width> × <height>" (points).
    static ScreenshotCaptureTarget display(quint32 displayID, const QString& uuid, const QString& screenName,
                                           qint64 widthPoints, qint64 heightPoints);
    // "window:<id>:<pid>:<launch seconds>", titled "<application> — <first 160 characters of the title>",
    // or "Untitled Window" for a window without one.
    static ScreenshotCaptureTarget window(quint32 windowID, qint32 processID, const QString& bundleID,
                                          double launchDate, const QString& applicationName, const QString& windowTitle);
    // Seconds in their shortest round-trip form, always with a fraction ("12.0").
    static QString launchDateText(double seconds);

    friend bool operator==(const ScreenshotCaptureTarget&, const ScreenshotCaptureTarget&) = default;
};

} // namespace talvorn
