#pragma once

#include "TALVORN/devices/displays/DisplayInventoryRecord.h"
#include "platform/power/ContinuousClock.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn {

namespace platform {
class Defaults;
class DisplayServer;
} // namespace platform

// Changes one display's size or refresh rate for the session behind a keep-or-revert countdown,
// works out the size and rate choices offered for a display, and puts each screen's number on it for
// a moment. Main thread.
class DisplayModeSwitcher final : public QObject {
    Q_OBJECT

public:
    static constexpr int countdownSeconds = 15;
    static constexpr int identifyMilliseconds = 3000;

    struct Pending {
        quint32 displayID = 0;
        QString displayName;
        QString label;
        friend bool operator==(const Pending&, const Pending&) = default;
    };

    // An unconfirmed change is kept under this key until it is kept or reverted, so that the start
    // after a crash puts the mode back.
    static inline const QString pendingKey = QStringLiteral("talvorn.displays.pendingMode.v1");

    // `server`, `clock` and `journal` outlive the switcher; `journal` null keeps nothing across runs.
    // With a journal, a change a crashed run left unconfirmed is reverted here, and `onChange` is called
    // for it once the event loop runs.
    DisplayModeSwitcher(platform::DisplayServer& server, platform::ContinuousClock& clock,
                        platform::Defaults* journal = nullptr, QObject* parent = nullptr);
    // Reverts a change still waiting for its confirmation: quitting is no answer to "Keep".
    ~DisplayModeSwitcher() override;

    const std::optional<Pending>& pending() const { return m_pending; }
    int secondsLeft() const { return m_secondsLeft; }
    const std::optional<QString>& message() const { return m_message; }

    void apply(const DisplayModeRecord& mode, const DisplayInventoryRecord& display);
    void keep();
    void revert();
    void identifyScreens();
    // Puts back the mode of a change that a run ended before confirming (a crash, kill -9), when the
    // display still shows it. Answers whether a mode was put back.
    bool revertLeftover();
    // The panels shown by identifyScreens, for checks.
    QList<QWidget*> identifyPanels() const;

    static QList<DisplayModeRecord> sizeChoices(const DisplayInventoryRecord& display);
    static QList<DisplayModeRecord> refreshChoices(const DisplayInventoryRecord& display);
    static QString label(const DisplayModeRecord& mode);

    // Called after a change was applied and after a revert: the owner refreshes the inventory.
    std::function<void()> onChange;

signals:
    void changed();

private:
    void tick();
    void finish();
    void writeJournal(quint32 displayID, const QString& connector, quint32 previous, quint32 target);
    bool stillConnected(quint32 displayID) const;

    platform::DisplayServer& m_server;
    platform::ContinuousClock& m_clock;
    platform::Defaults* m_journal = nullptr;
    std::optional<Pending> m_pending;
    int m_secondsLeft = 0;
    std::optional<QString> m_message;
    quint32 m_previousMode = 0;
    quint32 m_targetMode = 0;
    int m_ticks = 0;
    std::unique_ptr<platform::ContinuousClock::Wakeup> m_timer;
    QList<QPointer<QWidget>> m_panels;
};

} // namespace talvorn
