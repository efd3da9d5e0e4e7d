#pragma once

#include "TALVORN/windows/pages/WindowPageDependencies.h"
#include <QFuture>
#include <QStringList>
#include <QWidget>

class QVBoxLayout;

namespace talvorn {

class WindowManagementModel;
class KitPicker;
class SnapZoneMap;
class V3OptionRow;

// The "Snap by dragging" section of the Windows page: snapping on or off with its status, the key to
// hold, bottom thirds, the earlier size when dragged away, the zone map, and a warning for each other
// running application that snaps windows too. It keeps no state: every control reads and writes the
// model. Main thread.
class WindowSnappingSection final : public QWidget {
    Q_OBJECT

public:
    explicit WindowSnappingSection(const WindowPageDependencies& dependencies, QWidget* parent = nullptr);

    // Switching on while Shift is the key to hold starts with "Just drag".
    void setSnappingEnabled(bool enabled);

    // Asks each window of this user's running applications called `name` to close; never kills, and
    // says nothing: the warning goes once the model no longer lists the application.
    QFuture<void> quitApplication(const QString& name);

    static QString status(const WindowManagementModel& model);
    // "Just drag", then the modifier keys as Linux desktops name them.
    static const QStringList& modifierLabels();

    V3OptionRow* snappingRow() const { return m_snapping; }
    V3OptionRow* modifierRow() const { return m_modifierRow; }
    KitPicker* modifierPicker() const { return m_modifier; }
    V3OptionRow* bottomThirdsRow() const { return m_bottomThirds; }
    V3OptionRow* restoreSizeRow() const { return m_restoreSize; }
    SnapZoneMap* zoneMap() const { return m_map; }
    QList<QWidget*> warnings() const { return m_warnings; }

private:
    void refresh();
    void rebuildWarnings();

    const WindowPageDependencies m_dependencies;
    WindowManagementModel& m_model;
    V3OptionRow* m_snapping;
    V3OptionRow* m_modifierRow;
    KitPicker* m_modifier;
    V3OptionRow* m_bottomThirds;
    V3OptionRow* m_restoreSize;
    SnapZoneMap* m_map;
    QVBoxLayout* m_warningLayout;
    QList<QWidget*> m_warnings;
};

} // namespace talvorn
