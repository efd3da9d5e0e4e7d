#pragma once

#include "TALVORN/devices/displays/DisplayModeRecord.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>

namespace talvorn {

// One online display as one read saw it. Frames are in the global root-pixel space, origin at the
// top left of the first screen.
struct DisplayInventoryRecord {
    // The RandR output.
    quint32 displayID = 0;
    // A UUID derived from the display's EDID, else from its connector; "display-" and the id only when
    // neither can be had.
    QString identity;
    bool stableIdentityReported = false;
    QString name;
    // The connector, "eDP-1"; not part of the exported record.
    QString connector = {};
    bool builtIn = false;
    bool active = false;
    bool main = false;
    bool asleep = false;
    bool mirrorSet = false;
    std::optional<quint32> mirrorsDisplayID = {};
    std::optional<double> rotation = {};
    std::optional<QRectF> desktopFrame = {};
    std::optional<QRectF> visibleFrame = {};
    std::optional<double> backingScale = {};
    std::optional<qint64> maximumFramesPerSecond = {};
    std::optional<DisplayModeRecord> currentMode = {};
    QList<DisplayModeRecord> modes = {};
    QStringList issues = {};

    // "1512 × 982 px", or "Not Available" without a desktop frame.
    QString desktopSizeLabel() const;

    friend bool operator==(const DisplayInventoryRecord&, const DisplayInventoryRecord&) = default;
};

} // namespace talvorn
