#pragma once

#include "TALVORN/vocabulary/SavedWindowRegion.h"
#include "TALVORN/vocabulary/SnapModifier.h"
#include "TALVORN/vocabulary/WindowRecordError.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>
#include <expected>
#include <optional>

namespace talvorn {

// How window management behaves and what the user saved for it. A holder takes a new record only
// when it is valid and keeps the old one otherwise.
struct WindowManagementPreferences {
    // Points kept between a placed window and the area's edges, and between neighbouring regions.
    double gap = 0;
    bool cyclesRepeatedHalves = false;
    SnapModifier snapModifier = SnapModifier::none;
    // How close to a screen edge, in points, the pointer must come for edge snapping.
    double snapThreshold = 20;
    bool bottomEdgeThirds = false;
    // Absent reads as off.
    std::optional<bool> snapToCustomRegions;
    // Absent reads as on.
    std::optional<bool> restoresSizeOnDrag;
    // Absent reads as on.
    std::optional<bool> showsShortcutHints;
    QSet<QString> excludedBundleIDs;
    QList<SavedWindowRegion> regions;
    std::optional<QUuid> selectedRegionID;

    // Within every limit: gap and snap threshold, the excluded identifiers, the regions (names,
    // extents, shortcuts, unique identifiers) and a selected region that exists.
    bool isValid() const;

    // The first region whose identifier is `selectedRegionID`, if any.
    std::optional<SavedWindowRegion> selectedRegion() const;

    // The optional fields are left out when absent; the excluded identifiers are written sorted.
    QJsonObject toJson() const;
    QByteArray toJsonData() const;
    // Every non-optional key must be present with its kind, and "snapModifier" must be one of the
    // five raw values; unknown keys are ignored.
    static std::expected<WindowManagementPreferences, WindowRecordError> fromJson(const QJsonValue& value);
    static std::expected<WindowManagementPreferences, WindowRecordError> fromJsonData(const QByteArray& data);

    friend bool operator==(const WindowManagementPreferences&, const WindowManagementPreferences&) = default;
};

} // namespace talvorn
