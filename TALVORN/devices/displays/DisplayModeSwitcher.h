#pragma once

#include "TALVORN/devices/displays/DisplayInventoryRecord.h"
#include "TALVORN/vocabulary/peerchanges/PeerChange.h"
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
class DisplayServer;
} // namespace platform

class DisplayModeChange;
class PeerChangeJournal;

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

    // `server`, `clock` and `journal` outlive the switcher; `journal` null keeps nothing across runs.
    // With a journal, an unconfirmed change is in it, durably, before it is written, until it is kept
    // or reverted; the journal's start puts back what a crashed run left, and `onChange` is called
    // once it did.
    DisplayModeSwitcher(platform::DisplayServer& server, platform::ContinuousClock& clock,
                        PeerChangeJournal* journal = nullptr, QObject* parent = nullptr);
    // Reverts a change still waiting for its confirmation: quitting is no answer to "Keep".
    ~DisplayModeSwitcher() override;

    const std::optional<Pending>& pending() const { return m_pending; }
    int secondsLeft() const { return m_secondsLeft; }
    const std::optional<QString>& message() const { return m_message; }

    void apply(const DisplayModeRecord& mode, const DisplayInventoryRecord& display);
    void keep();
    void revert();
    void identifyScreens();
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
    // Ends the countdown; `forget` drops the journal's entry (not when the server gave no answer: the
    // next start tries again).
    void finish(bool forget = true);

    platform::DisplayServer& m_server;
    platform::ContinuousClock& m_clock;
    // Gone before this at the program's end (the journal puts everything back at the quit first).
    QPointer<PeerChangeJournal> m_journal;
    std::shared_ptr<DisplayModeChange> m_change;
    std::optional<Pending> m_pending;
    int m_secondsLeft = 0;
    std::optional<QString> m_message;
    // The change on trial: what the revert puts back, and the journal's entry for it.
    std::optional<PeerChange> m_entry;
    int m_ticks = 0;
    std::unique_ptr<platform::ContinuousClock::Wakeup> m_timer;
    QList<QPointer<QWidget>> m_panels;
};

} // namespace talvorn
