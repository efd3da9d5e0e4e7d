#pragma once

#include <QRect>
#include <QString>
#include <QtGlobal>

namespace talvorn::platform {

// One monitor: its frame and the part of it that windows may use (less the panels' struts), both in
// root-window pixels.
struct DisplayArea {
    // The monitor's RandR output; stable while the monitor stays connected.
    quint32 id = 0;
    QRect frame;
    QRect workArea;
    // The monitor's name as RandR gives it (its connector, "DP-1"); empty when it has none.
    QString name = {};

    friend bool operator==(const DisplayArea&, const DisplayArea&) = default;
};

} // namespace talvorn::platform
