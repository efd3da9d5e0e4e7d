#pragma once

#include "TALVORN/capture/dictation/DictationFileTranscriber.h"
#include "TALVORN/capture/dictation/DictationPreferences.h"
#include "TALVORN/capture/dictation/DictationRecord.h"
#include "TALVORN/capture/dictation/DictationSoundFile.h"
#include "TALVORN/capture/dictation/DictationSpeechModel.h"
#include "platform/input/GlobalInput.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/power/ContinuousClock.h"

#include <QObject>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QThreadPool;

namespace talvorn {

namespace platform {
class AudioSystem;
class Defaults;
class KeySender;
class SpeechRecognizer;
} // namespace platform

class DictationHUD;
class DictationLevel;
class DictationRecorder;
class DictationSpeechEngine;

// The speech model's state for the chosen language, as the dictation page shows it.
struct DictationModelState {
    enum class Kind { unknown, checking, ready, unavailable, downloading } kind = Kind::unknown;
    // ready: the language's name; unavailable: the sentence to show; downloading: the model's name.
    QString text;
    // ready: the engine and model the language is recognised with.
    std::optional<DictationPreparedModel> model;
    bool operator==(const DictationModelState&) const = default;
    // "English (United States): PocketSphinx with the en-us model, on this computer." …; nothing for
    // unknown and checking.
    std::optional<QString> summary() const;
};

// One language offered on the dictation page.
struct DictationLanguage {
    QString id;
    QString name;
    bool onDevice = true;
    bool operator==(const DictationLanguage&) const = default;
};

// The one owner of dictation: its settings and history, the watch on the dictation key, the phase
// machine that decides when listening starts and ends, the session (microphone, recogniser, muted
// output, overlay) and the insertion of the finished text into the application that was in front.
// Main thread; the microphone and the recogniser run on the speech engine's thread.
class DictationController final : public QObject {
    Q_OBJECT

public:
    struct Phase {
        enum class Kind { idle, listening, writing } kind = Kind::idle;
        bool handsFree = false;
        bool operator==(const Phase&) const = default;
        static Phase idle() { return {}; }
        static Phase listening(bool handsFree) { return {Kind::listening, handsFree}; }
        static Phase writing() { return {Kind::writing, false}; }
    };

    // The application in front when listening began: its active window, desktop-file id and name.
    struct Target {
        quint32 window = 0;
        std::optional<QString> bundleID;
        std::optional<QString> name;
    };

    struct Dependencies {
        platform::Defaults& defaults;
        platform::ContinuousClock& clock;
        // Null: the key is never watched.
        platform::GlobalInput* input = nullptr;
        // Null: text cannot be typed into other applications, and dictation does not start.
        platform::KeySender* keys = nullptr;
        platform::Pasteboard* pasteboard = nullptr;
        std::shared_ptr<platform::AudioSystem> audio;
        std::shared_ptr<platform::SpeechRecognizer> speech;
        // The front application now; nothing when it cannot be told.
        std::function<std::optional<Target>()> frontmost;
        // Raises a window of the target (the desktop's active-window request).
        std::function<void(quint32 window)> activate;
        // "Dictation Recordings" in the application's data folder.
        QString recordingsFolder;
        // The locale used when no language is chosen ("en-US").
        QString systemLocale = QStringLiteral("en-US");
    };

    struct Timing {
        std::chrono::milliseconds holdToStart{180};
        std::chrono::milliseconds tapLimit{300};
        std::chrono::milliseconds doubleTapLimit{450};
        std::chrono::milliseconds safetyLimit{300000};
        std::chrono::milliseconds finishPoll{60};
        int finishPolls = 50;
        std::chrono::milliseconds pasteDelay{60};
        std::chrono::milliseconds returnDelay{180};
        std::chrono::milliseconds modifierPoll{50};
        int modifierPolls = 30;
        // How long the target may take to read the text before the clipboard comes back anyway.
        std::chrono::milliseconds fetchLimit{5000};
    };

    static const QString settingsKey;
    static const QString historyKey;
    static const QString historyRecoveryKey;

    explicit DictationController(Dependencies dependencies, QObject* parent = nullptr);
    ~DictationController() override;

    void setTiming(Timing timing) { m_timing = timing; }

    const DictationPreferences& preferences() const { return m_preferences; }
    Phase phase() const { return m_phase; }
    const QString& partial() const { return m_partial; }
    const QList<DictationRecord>& history() const { return m_history; }
    const std::optional<QString>& message() const { return m_message; }
    const DictationModelState& modelState() const { return m_modelState; }
    const QList<DictationLanguage>& languages() const { return m_languages; }
    const QSet<QUuid>& retranscribing() const { return m_retranscribing; }
    const std::optional<DictationFileJob>& fileJob() const { return m_fileJob; }
    DictationLevel& meter() const { return *m_meter; }
    // The wall clock the controller dates records and jobs by.
    QDateTime now() const { return m_deps.clock.wallNow(); }
    DictationHUD& hud();
    bool isWatchingKey() const { return m_monitor != nullptr; }
    // Whether the finished text can reach other applications, and the microphone can be asked for.
    bool isReady() const;
    // A sentence saying why dictated text cannot be typed here; empty when it can.
    QString deliveryProblem() const;
    // The muted output this session will unmute; nothing when dictation muted nothing.
    std::optional<quint32> mutedOutput() const { return m_mutedOutput; }

    // Settings changes: validated, published, saved, and followed by what they call for.
    void updatePreferences(const std::function<void(DictationPreferences&)>& change);
    void setEnabled(bool enabled);
    void setKey(DictationKey key);
    void setLanguage(const QString& language);
    void setRecordingRetention(DictationRecordingRetention retention);
    // A vocabulary word or an app's style; nothing when it was added, else the sentence saying why not
    // (the settings' limits), so the page keeps what the user typed.
    std::optional<QString> addWord(const QString& heard, const QString& written);
    std::optional<QString> addApp(const QString& bundleID, const std::optional<QString>& name);
    void removeWord(const QUuid& id);
    void removeApp(const QString& bundleID);
    void setAppFlag(const QString& bundleID, bool DictationAppRule::*flag, bool on);

    void installKeyMonitors();
    void removeKeyMonitors();
    // One key event of the session: the dictation key going down or up, or another key down.
    void handleKeyEvent(const platform::InputEvent& event);
    void startListening(bool handsFree);
    void stopListening();
    // Abandons whatever runs and returns to idle at once; `done` runs once the output is unmuted.
    void shutDown(std::function<void()> done = {});

    void refreshModelState();
    void refreshLanguages();
    void requestPermissions() { emit stateChanged(); }

    // A language's name in the user's language: "English (United States)" for "en-US"; keywords after
    // "@" are no part of it.
    static QString displayName(const QString& locale);

    // The file this dictation's sound is kept in, while the history and recordings are kept; nothing
    // otherwise or when no file could be opened.
    std::shared_ptr<DictationRecorder> makeRecorder(DictationSoundFormat format) const;

    // History actions.
    std::optional<QString> recordingURL(const DictationRecord& record) const;
    void deleteRecord(const QUuid& id);
    // Hears the record's kept sound again and replaces its text; problems land in message().
    void retranscribe(const DictationRecord& record);

    // Transcribes a sound or video file off the main thread, replacing (and cancelling) any job shown.
    void transcribeFile(const QString& path);
    // Cancels the running job and forgets the one shown.
    void clearFileJob();
    void clearHistory();
    void pruneRecordings(const QDateTime& now);
    void deleteRecording(const QString& name) const;
    QStringList recordingFileNames() const;

signals:
    void phaseChanged();
    void partialChanged();
    void preferencesChanged();
    void historyChanged();
    void messageChanged();
    void stateChanged();
    void fileJobChanged();
    void retranscribingChanged();

private:
    void applyPreferences(const DictationPreferences& changed);
    void loadStore();
    void saveHistory();
    void keepUndecodableHistory();
    void setPhase(Phase phase);
    void setMessage(std::optional<QString> message);
    void setPartial(const QString& partial);
    QString chosenLocale() const;
    void pendingStartFired();
    void abandonStart(quint64 session, const QString& failure);
    void waitForFinalText(int pollsLeft);
    void finish();
    void restoreOutput(std::function<void()> done = {});
    // Closes the recorder of the session; its name when the file is to stay, else the file goes.
    std::optional<QString> closeRecorder(bool keep);
    // Runs `work` on the file threads and `then` with its result on the main thread, while this lives.
    void offMainThread(std::function<std::expected<QString, DictationFileTranscriber::Failure>()> work,
                       std::function<void(std::expected<QString, DictationFileTranscriber::Failure>)> then);
    void setFileJob(std::optional<DictationFileJob> job);
    void insert(const QString& text, bool sendsReturn, quint32 window);
    void pasteLent(qint64 ownChange, const QString& text, bool sendsReturn, quint32 window);
    void typeLent(qint64 ownChange, const QString& text, bool sendsReturn, quint32 window);
    // Ends the loan of a text that could not be typed, and tells where the text is kept.
    void keepUntyped(const QString& text);
    void whenModifiersReleased(int pollsLeft, std::function<void()> next);
    std::unique_ptr<platform::ContinuousClock::Wakeup> after(std::chrono::milliseconds delay, std::function<void()> fired);

    Dependencies m_deps;
    Timing m_timing;
    DictationPreferences m_preferences;
    Phase m_phase;
    QString m_partial;
    QList<DictationRecord> m_history;
    std::optional<QString> m_message;
    DictationModelState m_modelState;
    QList<DictationLanguage> m_languages;
    QSet<QUuid> m_retranscribing;
    std::optional<DictationFileJob> m_fileJob;
    // The running file job's cancellation; every job has its own flag.
    std::shared_ptr<std::atomic_bool> m_fileJobCancelled;
    // Set when the controller goes: a recording still being heard again stops at once.
    std::shared_ptr<std::atomic_bool> m_closing = std::make_shared<std::atomic_bool>(false);
    std::unique_ptr<QThreadPool> m_fileThreads;
    std::shared_ptr<DictationRecorder> m_recorder;

    std::shared_ptr<DictationLevel> m_meter;
    std::unique_ptr<DictationSpeechEngine> m_engine;
    std::unique_ptr<DictationHUD> m_hud;
    std::unique_ptr<platform::InputMonitor> m_monitor;

    std::optional<platform::ContinuousClock::Instant> m_heldSince;
    bool m_otherKey = false;
    std::optional<platform::ContinuousClock::Instant> m_lastTap;
    std::unique_ptr<platform::ContinuousClock::Wakeup> m_pendingStart;
    std::unique_ptr<platform::ContinuousClock::Wakeup> m_safety;
    std::unique_ptr<platform::ContinuousClock::Wakeup> m_finishing;

    quint64 m_session = 0;
    std::optional<QString> m_finalText;
    std::optional<platform::ContinuousClock::Instant> m_startedAt;
    std::optional<Target> m_target;
    std::optional<quint32> m_mutedOutput;
    // A mute asked for and not answered yet: the answer is undone when the session has ended.
    bool m_muting = false;

    // The stored history could not be read: it is kept under ".recovery" before the first write, and
    // no recording counts as an orphan this run (the unreadable history may name any of them).
    bool m_historyUnreadable = false;
    std::optional<QByteArray> m_unreadableHistory;

    // Loans of the clipboard out for insertions whose paste has not ended.
    int m_loansOut = 0;
    std::vector<std::unique_ptr<platform::ContinuousClock::Wakeup>> m_insertionWaits;
    // Returns posted after a paste that have not gone out yet.
    int m_returnsDue = 0;
};

} // namespace talvorn
