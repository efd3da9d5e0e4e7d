#pragma once

#include "TALVORN/launcher/teleprompter/TeleprompterListener.h"
#include "TALVORN/launcher/teleprompter/TeleprompterScript.h"
#include "TALVORN/launcher/teleprompter/TeleprompterWords.h"
#include "platform/power/ContinuousClock.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn {

namespace platform {
class Defaults;
} // namespace platform

// The strip's position as a linear function of time on the continuous clock (seconds since boot).
struct TeleprompterMotion {
    double progress = 0;
    // The distant past: long enough ago for any position, short enough that no sum overflows.
    double since = -1e12;
    double rate = 0;

    bool operator==(const TeleprompterMotion&) const = default;
    // progress + rate × (t − since, never negative), within 0…1.
    double position(double t) const;
};

// The teleprompter's one model: the library of scripts and the settings, stored as one record, and
// playback of one script on the strip, by speed or by the voice. Main thread; the countdown, the end
// of playback and the delayed save wait on the continuous clock, so tests run them on a virtual one.
class TeleprompterController final : public QObject {
    Q_OBJECT

public:
    enum class PhaseKind { idle, countdown, running, paused };
    struct Phase {
        PhaseKind kind = PhaseKind::idle;
        int count = 0;
        bool operator==(const Phase&) const = default;
    };
    enum class Flag { mirrored, countsDown, followsVoice, visibleWhenSharing };

    static const QString storageKey;
    static const QString recoveryKey;
    static constexpr int scriptLimit = 50;
    static constexpr std::chrono::milliseconds saveDelay{600};

    struct Dependencies {
        platform::Defaults& defaults;
        platform::ContinuousClock& clock;
        // Makes a listener for following the voice; empty where no recogniser can run.
        std::function<std::unique_ptr<TeleprompterListener>()> makeListener = {};
        // Makes the strip window at the first start; empty where nothing is shown (tests of the logic).
        std::function<std::unique_ptr<TeleprompterStripHost>(TeleprompterController&)> makeStrip = {};
    };

    explicit TeleprompterController(Dependencies dependencies, QObject* parent = nullptr);
    ~TeleprompterController() override;

    const TeleprompterPreferences& preferences() const { return m_preferences; }
    const QList<TeleprompterScript>& scripts() const { return m_scripts; }
    Phase phase() const { return m_phase; }
    const TeleprompterMotion& motion() const { return m_motion; }
    const std::optional<TeleprompterScript>& showing() const { return m_showing; }
    const std::optional<QString>& message() const { return m_message; }
    bool hearing() const { return m_hearing; }
    int followIndex() const { return m_followIndex; }
    const TeleprompterWords::Index& wordIndex() const { return m_index; }
    double textHeight() const { return m_textHeight; }
    void setTextHeight(double height) { m_textHeight = std::max(1.0, height); }
    // Seconds on the continuous clock, the time base of `motion`.
    double now() const;
    std::optional<TeleprompterScript> script(const QUuid& id) const;

    // Library.
    std::optional<QUuid> addScript(const QString& text);
    void updateScript(const QUuid& id, const QString& text);
    void deleteScript(const QUuid& id);
    void saveNow();
    void flushSave();
    // The page reports an import failure here.
    void setMessage(std::optional<QString> message);

    // Settings.
    void setWordsPerMinute(double value);
    void setFontSize(double value);
    void setFlag(Flag flag, bool on);
    void faster();
    void slower();
    void larger();
    void smaller();
    void toggleMirrored();
    void stopFollowingVoice();

    // Playback.
    void start(const QUuid& id);
    void stop();
    void togglePlayback();
    void backToTop();
    void seek(double fraction);

    // Following the voice: the listener's handler of heard words.
    void hear(const QStringList& words);

signals:
    void preferencesChanged();
    void scriptsChanged();
    void phaseChanged();
    void motionChanged();
    void showingChanged();
    void messageChanged();
    void hearingChanged();

private:
    void applyPreferences(TeleprompterPreferences next);
    void scheduleSave();
    void begin(bool resume);
    void countdownStep(int n);
    void run();
    void pause();
    double speedRate() const;
    void rebaseMotion();
    void setMotion(const TeleprompterMotion& motion);
    void setPhase(Phase phase);
    void syncListening();
    void stopListening();
    void setHearing(bool hearing);
    void moveToPlace(double place);

    Dependencies m_dependencies;
    TeleprompterPreferences m_preferences;
    QList<TeleprompterScript> m_scripts;
    Phase m_phase;
    TeleprompterMotion m_motion;
    std::optional<TeleprompterScript> m_showing;
    std::optional<QString> m_message;
    bool m_hearing = false;
    double m_textHeight = 1;
    std::unique_ptr<TeleprompterStripHost> m_strip;
    std::unique_ptr<platform::ContinuousClock::Wakeup> m_countdown;
    std::unique_ptr<TeleprompterListener> m_listener;
    // Renewed with every listener, so the answer of a dropped one's start is recognised as late.
    quint64 m_listenerGeneration = 0;
    TeleprompterWords::Index m_index;
    int m_followIndex = 0;
    std::unique_ptr<platform::ContinuousClock::Wakeup> m_saves;
    std::unique_ptr<platform::ContinuousClock::Wakeup> m_ending;
    // The stored bytes that did not decode; kept under the recovery key before the first save.
    std::optional<QByteArray> m_undecodable;
};

} // namespace talvorn
