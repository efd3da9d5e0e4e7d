/*
 * Shows one recording at a time in a window, lets the user pick a part between two handles and has
 * that part copied to a new file. The window holds the state (range, head, duration, export flag);
 * the range bar and the picture area read it back to paint, and the bar changes it through
 * setRange, setPosition and setPlaying. Each move of the head asks for a picture, which a
 * one-thread pool decodes. Pictures, sound and copy are made on worker threads and come back as
 * work queued on the application, where a QPointer tells whether the window still exists. Closing
 * sets a shared flag that the sound decoding and the copy poll.
 */
#include "TALVORN/capture/coordinator/VideoTrimmer.h"

#include "TALVORN/capture/dictation/DictationSoundFile.h"
#include "TALVORN/capture/library/CaptureLibrary.h"
#include "TALVORN/capture/recording/ScreenRecordingMedia.h"
#include "TALVORN/capture/recording/ScreenRecordingVideoWriter.h"
#include "TALVORN/kit/QueuedContinuation.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <utility>

namespace talvorn {

namespace {

// The handles never meet: a part shorter than this holds no picture worth a file.
constexpr double shortestPart = 0.1;

// The preview's sound is kept decoded whole, so Play and every move of the head start at once: at
// the recorder's own 48 kHz stereo (about 11.5 MB a minute), and for recordings longer than this at
// 16 kHz mono, so that neither ten minutes of the one nor an hour of the other passes 120 MB.
constexpr double fullSoundSeconds = 10 * 60;

// Minutes, seconds and tenths, such as 75.25 as "1:15.3".
QString clockText(double seconds)
{
    // Rounded to tenths before it is split, so that a carry reaches the minutes: 59.96 becomes 600
    // tenths and reads "1:00.0", not "0:60.0". Negative times read as zero, and minutes run on
    // past 59.
    const auto tenths = qint64(std::llround(std::max(seconds, 0.0) * 10));
    return QStringLiteral("%1:%2.%3")
        .arg(tenths / 600)
        .arg((tenths / 10) % 60, 2, 10, QLatin1Char('0'))
        .arg(tenths % 10);
}

} // namespace

// ---- The trimmer -----------------------------------------------------------------------------------

VideoTrimmer::VideoTrimmer(std::shared_ptr<platform::SoundPlayer> sound, QObject* parent)
    : QObject(parent)
    , m_sound(std::move(sound))
{
}

VideoTrimmer::~VideoTrimmer()
{
    // The window has no parent widget, so nothing else deletes it when the trimmer goes. One that
    // was closed already has left m_window and goes by its own deferred deletion.
    delete m_window.data();
}

QString VideoTrimmer::trimmedPath(const QString& source, const std::function<bool(const QString&)>& exists)
{
    const QFileInfo file(source);
    const QDir folder = file.dir();
    // Only the last extension is split off: "a.b.mp4" gives the base "a.b (trimmed)" and the
    // extension "mp4".
    const QString base = CaptureLibrary::sanitizedCaptureFileName(file.completeBaseName() + QStringLiteral(" (trimmed)"));
    const QString extension = file.suffix().isEmpty() ? QStringLiteral("mp4") : file.suffix();
    QString candidate = folder.filePath(base + QLatin1Char('.') + extension);
    // With "Demo (trimmed).mp4" taken the next try is "Demo (trimmed) 2.mp4". The bound ends the
    // search even if `exists` says yes to every name.
    for (int n = 2; exists(candidate) && n <= lastCounter; ++n)
        candidate = folder.filePath(base + QLatin1Char(' ') + QString::number(n) + QLatin1Char('.') + extension);
    return candidate;
}

void VideoTrimmer::open(const QString& path)
{
    // Closed before the new window is stored, since closeEvent clears m_window when it still
    // points to the closing window.
    if (m_window)
        m_window->close(); // its own closing runs as usual; nothing is saved from it
    m_source = path;
    auto* window = new VideoTrimmerWindow(*this, path);
    m_window = window;
    window->resize(VideoTrimmerWindow::width, VideoTrimmerWindow::height);
    // The window opens centred on the screen with the mouse pointer, or on the primary one when
    // the pointer is on none. Without any screen its place is left to the window system.
    if (QScreen* screen = QGuiApplication::screenAt(QCursor::pos()) ? QGuiApplication::screenAt(QCursor::pos())
                                                                     : QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), window->size());
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    window->show();
    window->raise();
    window->activateWindow();
}

void VideoTrimmer::save(VideoTrimmerWindow* window, double start, double end)
{
    // Refuses a window that was closed or replaced since, and a second Trim while the first still
    // copies.
    if (!m_source || window != m_window || window->exporting())
        return;
    // A copy of the path, as another open may change m_source while the worker still reads this
    // recording.
    const QString source = *m_source;
    // The copy is made only where nothing is: a name taken between here and there is refused.
    const QString target = trimmedPath(source, [](const QString& candidate) { return QFileInfo::exists(candidate); });
    // The recording may have been moved or deleted while the window was open. This is checked
    // before the export state is set, so the controls stay usable.
    if (!QFileInfo(source).isFile()) {
        if (onProblem)
            onProblem(cannotMakeMessage);
        return;
    }
    window->setExporting(true);
    QPointer<VideoTrimmer> self(this);
    QPointer<VideoTrimmerWindow> shown(window);
    // Shared with the window rather than read through it: the worker polls the flag even after the
    // window is deleted.
    const auto cancelled = window->m_cancelled;
    // Called on the copying thread. The window is looked up and touched only in the queued part,
    // on the main thread, so a report that arrives after its deletion does nothing.
    const auto progress = [shown](double done) {
        QMetaObject::invokeMethod(qApp, [shown, done] {
            if (shown)
                shown->setProgress(done);
        });
    };
    // Continued on the application, not on the window, which may close before the copy ends.
    thenQueued(QtConcurrent::run([source, start, end, target, progress, cancelled] {
        return copyRecordingRange(source, start, end, target, progress, [cancelled] { return cancelled->load(); });
    }), qApp, [self, shown, target, cancelled](std::expected<void, QString> copied) {
        // A copy stopped by closing its window is nobody's news; one that ended first still is.
        if (!self || (!copied && cancelled->load()))
            return;
        // The export state ends before the outcome is told: after a failure the window stays open
        // with its controls enabled, and the user can try again.
        if (shown)
            shown->setExporting(false);
        if (!copied) {
            if (self->onProblem)
                self->onProblem(cannotSaveMessage.arg(copied.error()));
            return;
        }
        if (shown)
            shown->close();
        if (self->onSaved)
            self->onSaved(target);
    });
}

// ---- The picture -----------------------------------------------------------------------------------

class VideoTrimmerWindow::Screen final : public QWidget {
public:
    explicit Screen(VideoTrimmerWindow& window)
        : QWidget(&window)
        , m_window(window)
    {
        setMinimumSize(320, 200);
        // paintEvent fills the whole widget, so Qt need not erase the background first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        const QImage& picture = m_window.picture();
        if (picture.isNull())
            return;
        // The largest rectangle of the picture's shape that fits, centred with black around it: a
        // 1920 × 1080 picture in an area of 900 × 450 is drawn 800 × 450, with 50 black pixels at
        // each side.
        QRect place(QPoint(), picture.size().scaled(size(), Qt::KeepAspectRatio));
        place.moveCenter(rect().center());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(place, picture);
    }

private:
    VideoTrimmerWindow& m_window;
};

// ---- The range bar ---------------------------------------------------------------------------------

// The whole recording as a bar: the kept part between two yellow handles, the play head across it. A
// handle moves with a drag, the play head with a click or drag anywhere else.
class VideoTrimmerWindow::RangeBar final : public QWidget {
public:
    explicit RangeBar(VideoTrimmerWindow& window)
        : QWidget(&window)
        , m_window(window)
    {
        setFixedHeight(44);
        setMouseTracking(true);
        // Takes the focus by click and Tab. The bar handles no keys itself, so Space, Escape and
        // the arrows pass on to the window's keyPressEvent.
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(QStringLiteral("Part to keep"));
        setAccessibleDescription(QStringLiteral("Drag the handles to choose where the copy starts and ends."));
    }

    // The handles' and head's places, for painting and hits.
    QRect track() const { return rect().adjusted(handleWidth, 6, -handleWidth, -6); }
    // The track is inset by one handle's width at each end, which leaves room for the handles
    // outside the kept part. In a bar 868 wide it starts at 12 and is 844 wide, so 30 s of a 60 s
    // recording lies at 12 + 422 = 434. Before the recording is loaded every time maps to the left
    // end.
    int xOf(double seconds) const
    {
        const double duration = m_window.duration();
        const QRect t = track();
        return t.left() + int(std::lround(duration > 0 ? seconds / duration * t.width() : 0));
    }
    // The reverse of xOf. A drag past either end of the track gives 0 or the full duration, never
    // a time outside the recording.
    double secondsAt(int x) const
    {
        const QRect t = track();
        return t.width() > 0 ? std::clamp(double(x - t.left()) / t.width(), 0.0, 1.0) * m_window.duration() : 0;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRect t = track();
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Mid));
        painter.drawRoundedRect(t, 6, 6);
        if (!m_window.loaded())
            return;
        const int left = xOf(m_window.start());
        const int right = xOf(m_window.end());
        const QColor yellow(255, 204, 0);
        // A rectangle between two corner points includes both, so even a part too short to measure
        // in pixels shows as one column.
        const QRect kept(QPoint(left, t.top()), QPoint(right, t.bottom()));
        painter.setBrush(yellow.lighter(160));
        painter.drawRect(kept);
        painter.setBrush(isEnabled() ? yellow : palette().color(QPalette::Dark));
        // The handles stand outside the kept part: the start handle ends just before `left`, the
        // end handle begins at `right`. Their inner edges mark the cut.
        painter.drawRoundedRect(QRect(left - handleWidth, t.top() - 4, handleWidth, t.height() + 8), 3, 3);
        painter.drawRoundedRect(QRect(right, t.top() - 4, handleWidth, t.height() + 8), 3, 3);
        painter.setBrush(palette().color(QPalette::Text));
        const int head = xOf(m_window.position());
        painter.drawRect(QRect(head - 1, 0, 2, height()));
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (!m_window.loaded() || !isEnabled())
            return;
        const int x = event->position().toPoint().x();
        // A press counts as on a handle within 12 pixels of its middle: with the start at 100 the
        // middle is 94, and 82 to 106 take hold of it. The start handle is tried first, so it wins
        // where both areas overlap.
        if (std::abs(x - (xOf(m_window.start()) - handleWidth / 2)) <= handleWidth)
            m_dragging = Drag::start;
        else if (std::abs(x - (xOf(m_window.end()) + handleWidth / 2)) <= handleWidth)
            m_dragging = Drag::end;
        else
            m_dragging = Drag::head;
        // Moving the head or a handle pauses; letting go plays on from where the head then stands,
        // the sound with the pictures.
        m_resume = m_window.playing();
        // Paused only after m_resume has noted whether it played. While the clock runs, each tick
        // would put the head back where playing has got to.
        m_window.setPlaying(false);
        follow(x);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // With mouse tracking on, moves arrive without a pressed button too; only those of a drag
        // count.
        if (m_dragging != Drag::none)
            follow(event->position().toPoint().x());
    }
    void mouseReleaseEvent(QMouseEvent*) override
    {
        m_dragging = Drag::none;
        // The exchange clears the wish, so playing resumes once per drag. After a drag of the end
        // handle the head stands at the end, and setPlaying then begins at the start of the kept
        // part.
        if (std::exchange(m_resume, false))
            m_window.setPlaying(true);
    }

private:
    static constexpr int handleWidth = 12;
    enum class Drag { none, start, end, head };

    // Applies the pointer's place to whatever is dragged. With a handle, the head goes to the edge
    // as setRange left it, not to the raw pointer time, so the picture shows exactly where the cut
    // will be.
    void follow(int x)
    {
        const double seconds = secondsAt(x);
        switch (m_dragging) {
        case Drag::start:
            m_window.setRange(seconds, m_window.end());
            m_window.setPosition(m_window.start());
            break;
        case Drag::end:
            m_window.setRange(m_window.start(), seconds);
            m_window.setPosition(m_window.end());
            break;
        case Drag::head:
            m_window.setPosition(seconds);
            break;
        case Drag::none:
            break;
        }
    }

    VideoTrimmerWindow& m_window;
    Drag m_dragging = Drag::none;
    bool m_resume = false;
};

// ---- The window ------------------------------------------------------------------------------------

VideoTrimmerWindow::VideoTrimmerWindow(VideoTrimmer& trimmer, const QString& path)
    : QWidget(nullptr, Qt::Window)
    , m_trimmer(&trimmer)
    , m_screen(new Screen(*this))
    , m_range(new RangeBar(*this))
    , m_times(new QLabel(this))
    , m_progress(new QProgressBar(this))
    , m_play(new QPushButton(QStringLiteral("Play"), this))
    , m_cancel(new QPushButton(QStringLiteral("Cancel"), this))
    , m_trim(new QPushButton(QStringLiteral("Trim"), this))
    , m_clock(new QTimer(this))
{
    m_reader.setMaxThreadCount(1);
    // Closing deletes the window later, from the event loop. Work still on its way therefore holds
    // it by QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("videoTrimmer"));
    setWindowTitle(QStringLiteral("Trim “%1”").arg(QFileInfo(path).completeBaseName()));
    m_play->setObjectName(QStringLiteral("trimPlay"));
    m_cancel->setObjectName(QStringLiteral("trimCancel"));
    m_trim->setObjectName(QStringLiteral("trimSave"));
    m_trim->setToolTip(QStringLiteral("Keep the part between the handles as a new file beside the recording"));
    static_cast<QPushButton*>(m_trim)->setDefault(true);
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(false);
    m_progress->setFixedWidth(160);
    m_progress->hide();
    m_times->setObjectName(QStringLiteral("trimTimes"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(10);
    column->addWidget(m_screen, 1);
    auto* rangeRow = new QHBoxLayout;
    rangeRow->setContentsMargins(16, 0, 16, 0);
    rangeRow->addWidget(m_range);
    column->addLayout(rangeRow);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 0, 16, 0);
    buttons->addWidget(m_play);
    buttons->addWidget(m_times);
    buttons->addStretch(1);
    buttons->addWidget(m_progress);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_trim);
    column->addLayout(buttons);

    connect(m_play, &QAbstractButton::clicked, this, [this] { setPlaying(!playing()); });
    connect(m_cancel, &QAbstractButton::clicked, this, &QWidget::close);
    connect(m_trim, &QAbstractButton::clicked, this, [this] {
        // The preview must not run on during the copy: setPlaying refuses to start while
        // exporting, but does not stop by itself what already plays.
        setPlaying(false);
        if (m_trimmer)
            m_trimmer->save(this, m_start, m_end);
    });
    // 33 ms, about 30 ticks a second. The interval sets only how often the head is refreshed; tick
    // takes the time itself from the system clock.
    m_clock->setInterval(1000 / 30);
    connect(m_clock, &QTimer::timeout, this, &VideoTrimmerWindow::tick);
    // Nothing is loaded yet, so this disables Play, Trim and the bar until loadPictures has its
    // first picture.
    refreshControls();
    loadPictures(path);
    loadSound(path);
}

VideoTrimmerWindow::~VideoTrimmerWindow()
{
    // Set here as well as in closeEvent, because deleting the window directly, as the trimmer's
    // destructor does, sends no close event.
    m_cancelled->store(true);
    stopSound();
    // The reader's one task holds the pictures it reads; it is waited for so that none outlives us.
    m_reader.waitForDone();
}

// The sound is decoded beside the pictures, on a thread of its own, so the first picture never waits
// for it; a recording without sound (or one it can't read) plays silent.
void VideoTrimmerWindow::loadSound(const QString& path)
{
    QPointer<VideoTrimmerWindow> self(this);
    const auto cancelled = m_cancelled;
    // Not on m_reader: its single thread would make the pictures wait until the whole sound is
    // decoded.
    QThreadPool::globalInstance()->start([self, cancelled, path] {
        DictationSoundReadHandlers handlers;
        const std::optional<double> seconds = soundFileDuration(path);
        // An unknown duration counts as short. Ten minutes at 48 kHz stereo (600 × 48000 × 4
        // bytes) and an hour at 16 kHz mono (3600 × 16000 × 2 bytes) both come to 115.2 million
        // bytes.
        if (!seconds || *seconds <= fullSoundSeconds)
            handlers.format = DictationSoundFormat{ScreenRecordingVideoWriter::soundRate, ScreenRecordingVideoWriter::soundChannels};
        auto pcm = std::make_shared<QByteArray>();
        handlers.samples = [&pcm](const qint16* samples, qsizetype count) {
            pcm->append(reinterpret_cast<const char*>(samples), count * qsizetype(sizeof(qint16)));
        };
        // An unreadable file, a closed window and a track without samples all end here, with
        // m_sound left null and hasSound false.
        if (!readSoundFile(path, handlers, [cancelled] { return cancelled->load(); }) || pcm->isEmpty())
            return;
        QMetaObject::invokeMethod(qApp, [self, pcm, format = handlers.format] {
            if (!self)
                return;
            // Samples, rate and channels are set together before the sound starts, as startSound
            // works out its byte offset from all three.
            self->m_sound = pcm;
            self->m_soundRate = format.sampleRate;
            self->m_soundChannels = format.channels;
            if (self->playing())
                self->startSound();
            emit self->soundChanged();
        });
    });
}

// Starts the sound at the play head, in step with the clock that moves the pictures from there.
void VideoTrimmerWindow::startSound()
{
    // At most one playback runs; an earlier one is ended before the next is made.
    stopSound();
    if (!m_sound || !m_trimmer || !m_trimmer->m_sound)
        return;
    // Where the pictures stand now: the sound may have arrived after Play was pressed.
    const double at = m_playFrom + double(QDateTime::currentMSecsSinceEpoch() - m_playStartedMs) / 1000.0;
    // Time is rounded to whole frames before it becomes bytes, so the offset never falls between
    // the two channels. 1.5 s at 48 kHz stereo is 72000 frames of 4 bytes, offset 288000. A head
    // beyond a shorter sound track starts at its end.
    const qint64 frameBytes = qint64(m_soundChannels) * qint64(sizeof(qint16));
    const qint64 offset = std::clamp(qint64(std::llround(at * m_soundRate)) * frameBytes, qint64(0), qint64(m_sound->size()));
    // The sound ran out (a track shorter than the pictures) or the server went away: the pictures
    // play on, silent.
    platform::SoundPlayer::Handlers handlers;
    handlers.context = this;
    handlers.ended = [this](const std::optional<platform::PlatformError>&) { stopSound(); };
    auto playback = m_trimmer->m_sound->play({m_soundRate, m_soundChannels}, m_sound, offset, windowTitle(), std::move(handlers));
    if (!playback)
        return;
    m_playback = std::move(*playback);
    emit soundChanged();
}

// Called for pause, for the sound's own end and before each start, so it may find nothing playing.
// soundChanged is then not emitted.
void VideoTrimmerWindow::stopSound()
{
    if (!m_playback)
        return;
    m_playback.reset();
    emit soundChanged();
}

void VideoTrimmerWindow::loadPictures(const QString& path)
{
    QPointer<VideoTrimmerWindow> self(this);
    m_reading = true;
    m_reader.start([self, path] {
        // Opened on the reader's thread, since opening and decoding may take long. The shared
        // pointer carries the pictures over to the window and into later reads.
        std::shared_ptr<RecordingPictures> pictures(RecordingPictures::open(path));
        std::optional<QImage> first;
        if (pictures)
            first = pictures->pictureAt(0, QSize(VideoTrimmerWindow::width, VideoTrimmerWindow::height));
        QMetaObject::invokeMethod(qApp, [self, pictures, first] {
            if (!self)
                return;
            self->m_reading = false;
            // A recording that opens but gives no first picture counts as unreadable too.
            // m_duration stays 0, so loaded() stays false and the controls stay disabled, while
            // the window remains open.
            if (!pictures || !first) {
                self->refreshControls();
                if (self->m_trimmer && self->m_trimmer->onProblem)
                    self->m_trimmer->onProblem(VideoTrimmer::cannotTrimMessage);
                return;
            }
            self->m_pictures = pictures;
            // A duration above zero is what makes loaded() true, so refreshControls must come
            // after it to enable the controls. The range starts as the whole recording.
            self->m_duration = pictures->duration();
            self->m_rate = pictures->framesPerSecond();
            self->m_start = 0;
            self->m_end = self->m_duration;
            self->m_picture = *first;
            self->refreshControls();
            self->m_screen->update();
            emit self->rangeChanged();
            emit self->pictureShown();
            if (self->m_readAgain)
                self->requestPicture();
        });
    });
}

// One picture is read at a time; while one is read, only the latest wish is kept.
void VideoTrimmerWindow::requestPicture()
{
    if (!m_pictures)
        return;
    // If the head moves to 3.1 and then 3.2 while the picture at 3.0 is read, only 3.2 is read
    // next: the follow-up takes m_position as it then stands. Dragging thus never builds up a
    // queue.
    if (m_reading) {
        m_readAgain = true;
        return;
    }
    m_reading = true;
    m_readAgain = false;
    QPointer<VideoTrimmerWindow> self(this);
    const double seconds = m_position;
    // Position and size are taken here, as widgets may be used only on the main thread. The size
    // is in device pixels: an area of 900 × 450 at a ratio of 2 asks for up to 1800 × 900.
    const QSize bound = m_screen->size() * m_screen->devicePixelRatioF();
    m_reader.start([self, pictures = m_pictures, seconds, bound] {
        std::optional<QImage> picture = pictures->pictureAt(seconds, bound);
        QMetaObject::invokeMethod(qApp, [self, picture = std::move(picture)] {
            if (!self)
                return;
            // Cleared even when no picture came, or every later request would wait for good. The
            // picture shown before then stays.
            self->m_reading = false;
            if (picture) {
                self->m_picture = *picture;
                self->m_screen->update();
                emit self->pictureShown();
            }
            if (self->m_readAgain)
                self->requestPicture();
        });
    });
}

void VideoTrimmerWindow::setRange(double start, double end)
{
    if (!loaded())
        return;
    // A recording shorter than a tenth of a second can only be kept whole.
    const double shortest = std::min(shortestPart, m_duration);
    // The end is settled first and the start then fits before it, so the handles act differently.
    // setRange(7, 5) on a 10 s recording gives 4.9 to 5: an end dragged leftwards pushes the start
    // along, while a start dragged rightwards stops a tenth before the end.
    end = std::clamp(end, shortest, m_duration);
    start = std::clamp(start, 0.0, end - shortest);
    if (start == m_start && end == m_end)
        return;
    m_start = start;
    m_end = end;
    refreshControls();
    emit rangeChanged();
}

// The head may stand anywhere in the recording, also outside the kept part. It does not move the
// base that playing counts from, so while playing the next tick overrides it; whoever moves the
// head by hand pauses first.
void VideoTrimmerWindow::setPosition(double seconds)
{
    seconds = std::clamp(seconds, 0.0, m_duration);
    if (seconds == m_position)
        return;
    m_position = seconds;
    m_range->update();
    refreshTimes();
    requestPicture();
}

QWidget* VideoTrimmerWindow::rangeBar() const { return m_range; }

// The running clock is itself the playing state, so the two cannot disagree.
bool VideoTrimmerWindow::playing() const { return m_clock->isActive(); }

void VideoTrimmerWindow::setPlaying(bool play)
{
    // Pausing is possible at any time, starting only with a loaded recording and no copy under
    // way. A call that changes nothing returns here and leaves the clock's base alone.
    if (play == playing() || (play && (!loaded() || m_exporting)))
        return;
    if (play) {
        // Playing plays the kept part: from its start when the head stands outside it or at its end.
        if (m_position < m_start || m_position >= m_end - 0.5 / m_rate)
            setPosition(m_start);
        // Taken after the possible jump to the start and before startSound, which computes its
        // offset from these two values. The test above allows half a picture: at 30 a second with
        // the end at 10 s, a head at 9.99 begins again.
        m_playFrom = m_position;
        m_playStartedMs = QDateTime::currentMSecsSinceEpoch();
        m_clock->start();
        startSound();
    } else {
        m_clock->stop();
        stopSound();
    }
    m_play->setText(play ? QStringLiteral("Pause") : QStringLiteral("Play"));
}

void VideoTrimmerWindow::tick()
{
    // Counted from real time, not from ticks: started at 2.0 and 1500 ms ago gives 3.5. Slow
    // reading or late ticks skip pictures but do not slow the preview against its sound.
    const double at = m_playFrom + double(QDateTime::currentMSecsSinceEpoch() - m_playStartedMs) / 1000.0;
    if (at >= m_end) {
        // The head is put exactly on the end, so that the next Play finds it there and begins
        // again from the start.
        setPosition(m_end);
        setPlaying(false);
        return;
    }
    setPosition(at);
}

void VideoTrimmerWindow::refreshControls()
{
    // Cancel is left out on purpose of this condition: closing the window is how a running copy is
    // stopped.
    const bool ready = loaded() && !m_exporting;
    m_play->setEnabled(ready);
    m_trim->setEnabled(ready);
    m_range->setEnabled(ready);
    refreshTimes();
    m_range->update();
}

void VideoTrimmerWindow::refreshTimes()
{
    // For a part from 5 to 20 s with the head at 7.25 this reads "0:07.3   Keeping 0:05.0 – 0:20.0
    // (0:15.0)".
    m_times->setText(loaded() ? QStringLiteral("%1   Keeping %2 – %3 (%4)")
                                    .arg(clockText(m_position), clockText(m_start), clockText(m_end),
                                         clockText(m_end - m_start))
                              : QString());
}

void VideoTrimmerWindow::setExporting(bool exporting)
{
    m_exporting = exporting;
    m_progress->setValue(0);
    m_progress->setVisible(exporting);
    m_trim->setText(exporting ? QStringLiteral("Trimming…") : QStringLiteral("Trim"));
    refreshControls();
}

void VideoTrimmerWindow::setProgress(double done)
{
    // `done` is a fraction, so 0.42 shows as 42. Reports still queued when the export has ended
    // are dropped.
    if (m_exporting)
        m_progress->setValue(int(std::lround(done * 100)));
}

void VideoTrimmerWindow::closeEvent(QCloseEvent* event)
{
    // A copy under way stops, and what it wrote is removed.
    m_cancelled->store(true);
    // Stops the clock and the sound at once, rather than when the deferred deletion gets to the
    // window.
    setPlaying(false);
    QWidget::closeEvent(event);
    // From now on the trimmer has no window: the next open starts afresh.
    if (m_trimmer && m_trimmer->m_window == this)
        m_trimmer->m_window = nullptr;
}

void VideoTrimmerWindow::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
        setPlaying(!playing());
        return;
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Pausing comes first, or the next tick would undo the step. One press moves by one
        // picture, 1/30 s at 30 a second, and setPosition holds it within the recording.
        setPlaying(false);
        setPosition(m_position + (event->key() == Qt::Key_Left ? -1.0 : 1.0) / m_rate);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace talvorn
