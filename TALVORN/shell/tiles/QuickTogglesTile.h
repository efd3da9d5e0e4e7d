#pragma once

#include "platform/systemactions/SystemActions.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace talvorn {

class KitText;

// The Quick Toggles control tile: six one-click actions on the session in two rows of three (dark
// mode, hidden files, lock, screen saver, displays off, eject all). It follows no system state; each
// press runs its action once. An action this session cannot run is disabled with its reason as the
// tooltip, and an action that leaves something undone says so on the tile's last line. Main thread
// only.
class QuickTogglesTile final : public QWidget {
    Q_OBJECT

public:
    struct Toggle {
        QString id;
        QString symbol;
        platform::SystemAction action;
    };
    // The six toggles, in the grid's order.
    static const QList<Toggle>& toggles();

    // Without actions (a platform that made none) every toggle is disabled.
    explicit QuickTogglesTile(platform::SystemActions* actions, QWidget* parent = nullptr);

    QList<QAbstractButton*> buttons() const { return m_buttons; }
    QAbstractButton* button(const QString& id) const;
    // The last failure's sentence, empty when the last run went well.
    QString message() const;

private:
    void run(const Toggle& toggle);

    platform::SystemActions* m_actions;
    QList<QAbstractButton*> m_buttons;
    KitText* m_message;
};

} // namespace talvorn
