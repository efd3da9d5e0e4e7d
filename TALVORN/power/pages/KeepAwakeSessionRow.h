#pragma once

#include "TALVORN/power/keepawake/KeepAwakeSession.h"

#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <functional>


class QMenu;
class QVBoxLayout;

namespace talvorn {

class KeepAwakeController;
class KitSwitch;
class KitText;
class KitTextField;

// One active keep-awake session in the sessions list: its title, kind, countdown, end, display toggle
// and buttons, a context menu with the same actions, and the rename sheet. It keeps a copy of the
// session as last listed and only the rename sheet's state of its own; every action is a call into the
// controller. Main thread only.
class KeepAwakeSessionRow final : public QWidget {
    Q_OBJECT

public:
    KeepAwakeSessionRow(KeepAwakeController& controller, const KeepAwakeSession& session, const QDateTime& date,
                        QWidget* parent = nullptr);

    const KeepAwakeSession& session() const { return m_session; }
    // The session as the controller lists it now; every line is drawn again.
    void setSession(const KeepAwakeSession& session);
    const QDateTime& date() const { return m_date; }
    // Draws the countdown again for `date`.
    void setDate(const QDateTime& date);

    // Read from the controller's live list, so a refused change shows the setting that stayed.
    bool allowsDisplaySleep() const;
    void setAllowsDisplaySleep(bool allows);
    void changeTime(double seconds);
    void end();

    bool isRenaming() const { return m_renaming; }
    const QString& name() const { return m_name; }
    // Cut at once to the first 120 characters as the user sees them.
    void setName(const QString& name);
    // Opens the rename sheet on the session's current name.
    void beginRename();
    void cancelRename();
    void saveRename();
    QDialog* renameSheet() const { return m_sheet; }
    KitTextField* renameField() const { return m_field; }

    // The context menu's items for the session as listed; the caller owns it.
    QMenu* contextMenu(QWidget* parent = nullptr);

    QString remainingText() const;
    // The caption under the countdown ("Ends …"), empty without an end time.
    QString endText() const;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void rebuild();
    void closeSheet();

    KeepAwakeController& m_controller;
    KeepAwakeSession m_session;
    QDateTime m_date;
    bool m_renaming = false;
    QString m_name;
    QVBoxLayout* m_lines = nullptr;
    KitText* m_remaining = nullptr;
    KitSwitch* m_toggle = nullptr;
    QPointer<QDialog> m_sheet;
    KitTextField* m_field = nullptr;
};

} // namespace talvorn
