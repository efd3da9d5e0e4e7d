#pragma once

#include <QString>

namespace talvorn {

// The application in front, as clipboard history names it.
struct ClipboardForeground {
    // Its identifier in the form history keeps (ClipboardPasteboard::applicationID).
    QString bundleID;
    QString name;
    qint64 pid = 0;

    friend bool operator==(const ClipboardForeground&, const ClipboardForeground&) = default;
};

} // namespace talvorn
