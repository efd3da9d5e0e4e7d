#pragma once

#include "TALVORN/windows/switcher/SwitcherWindow.h"
#include "TALVORN/windows/switcher/SwitcherWindowCommand.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

namespace talvorn {

// TALVORN's own titled windows in the switcher, beside other applications' windows: each gets a
// stable identifier and a recency stamp on the same clock as the inventory's, and can be brought
// forward or given a window command. Panels, pop-ups and frameless windows never take part. Main
// thread.
class SwitcherOwnWindows final {
public:
    static constexpr int activationChecks = 12;
    static constexpr std::chrono::milliseconds activationInterval{50};

    // `topLevels`: the application's top-level windows (QApplication::topLevelWidgets by default).
    SwitcherOwnWindows(std::function<quint64()> uptime, qint32 ownPid,
                       std::function<QList<QWidget*>()> topLevels = {});

    // The eligible windows as switcher windows, in list order; updates the entries.
    QList<SwitcherWindow> windows();
    // Stamps the active window (else the first eligible visible one) and answers its identifier.
    std::optional<QUuid> markFocused();
    // The eligible window with that identifier, while it is visible or minimised.
    QWidget* window(const QUuid& id);
    // Brings the window forward and waits, without blocking, until it is active; `done` gets none, or
    // the message for the user. Not called once `context` is gone.
    void activate(const QUuid& id, QObject* context, std::function<void(std::optional<QString>)> done);
    std::optional<QString> perform(SwitcherWindowCommand command, const QUuid& id);

    static bool isEligible(const QWidget* widget);

private:
    struct Entry {
        QPointer<QWidget> window;
        QUuid id;
        quint64 recency = 0;
    };

    std::function<quint64()> m_uptime;
    qint32 m_ownPid;
    std::function<QList<QWidget*>()> m_topLevels;
    std::vector<Entry> m_entries;
};

} // namespace talvorn
