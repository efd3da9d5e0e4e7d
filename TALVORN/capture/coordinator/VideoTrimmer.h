#pragma once

#include "platform/audio/SoundPlayer.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QProgressBar;
class QTimer;

namespace talvorn {

class RecordingPictures;
class VideoTrimmerWindow;

// Cuts the start and end off a recording into a new file beside it, the recording itself never
// changed: a window plays the recording between two handles, and Trim copies that part without
// encoding it again into "<name> (trimmed).<ext>". One window at a time; main thread. Pictures are
// decoded and the copy written off the main thread.
class VideoTrimmer final : public QObject {
    Q_OBJECT

public:
    static inline const QString cannotTrimMessage = QStringLiteral("This recording can't be trimmed.");
    static inline const QString cannotMakeMessage = QStringLiteral("The trimmed copy couldn't be made.");
    static inline const QString cannotSaveMessage = QStringLiteral("The trimmed copy couldn't be saved: %1");
    static constexpr int lastCounter = 9999;

    // `sound` plays the preview's sound track.
    explicit VideoTrimmer(std::shared_ptr<platform::SoundPlayer> sound = platform::makePulseSoundPlayer(), QObject* parent = nullptr);
    ~VideoTrimmer() override;

    // Opens the trim window for the recording at `path`, closing one that is open (nothing is saved
    // from it). Problems arrive later through `onProblem`.
    void open(const QString& path);

    // Told where the trimmed copy was written, once per trim, after its window closed.
    std::function<void(const QString& path)> onSaved;
    // Told a sentence for the user; the window stays open.
    std::function<void(const QString& message)> onProblem;

    // The open trim window; null while none is open (from the moment it closes).
    VideoTrimmerWindow* window() const { return m_window; }
    // The recording last opened; it keeps its value after the window closed.
    const std::optional<QString>& source() const { return m_source; }

    // Where the copy of `source` goes: beside it, its base name made safe with " (trimmed)" added,
    // its extension (or "mp4"), numbered from 2 while `exists` says a name is taken, up to 9999, after
    // which the last name is given (and the copy then refuses it, as it never overwrites).
    static QString trimmedPath(const QString& source, const std::function<bool(const QString&)>& exists);

private:
    friend class VideoTrimmerWindow;
    void save(VideoTrimmerWindow* window, double start, double end);

    std::shared_ptr<platform::SoundPlayer> m_sound;
    QPointer<VideoTrimmerWindow> m_window;
    std::optional<QString> m_source;
};

// The trim window: the recording's picture, the range bar with its two handles and the play head,
// Play, Cancel and Trim.
class VideoTrimmerWindow final : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 900;
    static constexpr int height = 560;

    VideoTrimmerWindow(VideoTrimmer& trimmer, const QString& path);
    ~VideoTrimmerWindow() override;

    // False until the recording is read, and for good when it can't be.
    bool loaded() const { return m_duration > 0; }
    double duration() const { return m_duration; }
    double start() const { return m_start; }
    double end() const { return m_end; }
    double position() const { return m_position; }
    // The recording's first sound track, decoded whole off the main thread once the window opens;
    // false while it is decoded, and for good when there is none (it then plays silent).
    bool hasSound() const { return m_sound != nullptr; }
    // What plays the sound while the recording plays; null when paused, silent or without a sound
    // server (the pictures play on). Its position counts bytes into `sound()`.
    const platform::SoundPlayer::Playback* soundOutput() const { return m_playback.get(); }
    // The decoded sound, interleaved 16-bit samples at `soundRate()` × `soundChannels()`; null while
    // it is decoded or when there is none.
    const std::shared_ptr<const QByteArray>& sound() const { return m_sound; }
    int soundRate() const { return m_soundRate; }
    int soundChannels() const { return m_soundChannels; }
    // Moves the handles (kept in order, within the recording, at least a tenth of a second apart).
    void setRange(double start, double end);
    void setPosition(double seconds);
    bool playing() const;
    void setPlaying(bool playing);
    bool exporting() const { return m_exporting; }
    const QImage& picture() const { return m_picture; }

    QAbstractButton* playButton() const { return m_play; }
    QAbstractButton* trimButton() const { return m_trim; }
    QAbstractButton* cancelButton() const { return m_cancel; }
    QProgressBar* progressBar() const { return m_progress; }
    QWidget* rangeBar() const;

signals:
    void pictureShown();
    void rangeChanged();
    // The sound started or stopped playing, or finished decoding.
    void soundChanged();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class VideoTrimmer;
    class Screen;
    class RangeBar;
    void loadPictures(const QString& path);
    void loadSound(const QString& path);
    void startSound();
    void stopSound();
    void requestPicture();
    void tick();
    void refreshControls();
    void refreshTimes();
    void setExporting(bool exporting);
    void setProgress(double done);

    // The trimmer may go first (at quit) while a closed window waits for its deletion.
    QPointer<VideoTrimmer> m_trimmer;
    // One thread: the pictures are read by one call at a time.
    QThreadPool m_reader;
    std::shared_ptr<RecordingPictures> m_pictures;
    bool m_reading = false;
    bool m_readAgain = false;
    double m_duration = 0;
    double m_rate = 30;
    double m_start = 0;
    double m_end = 0;
    double m_position = 0;
    bool m_exporting = false;
    std::shared_ptr<std::atomic_bool> m_cancelled = std::make_shared<std::atomic_bool>(false);
    QImage m_picture;
    Screen* m_screen;
    RangeBar* m_range;
    QLabel* m_times;
    QProgressBar* m_progress;
    QAbstractButton* m_play;
    QAbstractButton* m_cancel;
    QAbstractButton* m_trim;
    QTimer* m_clock;
    // Real time since Play, and where it started.
    qint64 m_playStartedMs = 0;
    double m_playFrom = 0;
    std::shared_ptr<const QByteArray> m_sound;
    int m_soundRate = 0;
    int m_soundChannels = 0;
    std::unique_ptr<platform::SoundPlayer::Playback> m_playback;
};

} // namespace talvorn
