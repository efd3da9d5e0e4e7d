#pragma once

#include "TALVORN/island/controller/IslandValues.h"

#include <QList>
#include <QWidget>
#include <functional>

namespace talvorn {

class InterfaceSettings;
struct InterfacePreferences;
class KitText;
class NotchCallPermissionHint;
class V3SwitchTile;

// The Live Activities sheet: one switch tile per kind of activity, in the settings' order, that keeps
// the kind out of the notch (the feature itself keeps running). The Calls tile also switches the
// island's calls option, without which it shows no call at all, and brings the calls note. Keeps no
// state: every tile shows the saved record and every flip goes through the interface settings.
class NotchActivitiesCard final : public QWidget {
public:
    // `notificationsWatched` goes to the calls note.
    NotchActivitiesCard(InterfaceSettings& interface, std::function<bool()> notificationsWatched,
                        QWidget* parent = nullptr);

    // Whether the saved record shows the kind: calls only while their option is on.
    static bool shows(const InterfacePreferences& preferences, IslandActivityKind kind);

    V3SwitchTile* tile(IslandActivityKind kind) const;
    const QList<V3SwitchTile*>& tiles() const { return m_tiles; }
    // Null while calls are not shown.
    NotchCallPermissionHint* callHint() const { return m_hint; }
    KitText* footnote() const { return m_footnote; }

private:
    void refresh();

    InterfaceSettings& m_interface;
    std::function<bool()> m_notificationsWatched;
    QList<V3SwitchTile*> m_tiles;
    QWidget* m_hintSlot;
    NotchCallPermissionHint* m_hint = nullptr;
    KitText* m_footnote;
};

} // namespace talvorn
