#pragma once

#include "TALVORN/capture/dictation/DictationHUDState.h"
#include "TALVORN/capture/dictation/DictationPreferences.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

namespace talvorn {

namespace platform {
class ContinuousClock;
} // namespace platform

class DictationPill;

// The dictation overlay: a small pill at the bottom of the screen under the pointer, above every
// window and on every desktop, never focused and letting every click through, so typing into the
// target application is never disturbed. Main thread.
class DictationHUD final : public QObject {
    Q_OBJECT

public:
    // What the ticker reads of the controller twenty times a second; nothing once it is gone.
    struct Reading {
        enum class Phase { idle, listening, writing } phase = Phase::idle;
        bool handsFree = false;
        QString partial;
        DictationKey key = DictationKey::rightCommand;
        float level = 0;
    };
    using Source = std::function<std::optional<Reading>()>;

    DictationHUD(platform::ContinuousClock& clock, Source source, QObject* parent = nullptr);
    ~DictationHUD() override;

    DictationHUDState& state() { return m_state; }
    // The panel; null until first shown.
    QWidget* panel() const;
    bool isShown() const;

    void show();
    void hide();
    // Shows `note` with a check mark (showing the pill first when hidden) and hides 1.1 s later.
    void flash(const QString& note);
    // One pass of the ticker, as the timer runs it.
    void tick();

    static constexpr std::chrono::milliseconds tickInterval{50};
    static constexpr std::chrono::milliseconds noteDuration{1100};

private:
    void place();

    platform::ContinuousClock& m_clock;
    Source m_source;
    DictationHUDState m_state;
    std::unique_ptr<DictationPill> m_panel;
    QTimer m_ticker;
    std::unique_ptr<QObject> m_hiding;
};

} // namespace talvorn
