/*
 * Plans, starts and stops the recording of a display or a window, with one stream at a time.
 * start() turns the target and options into a plan, opens the frame source and the sounds, and
 * starts the stream; stop() ends the capture and waits for the writer. The stream's events return
 * through report() as queued calls that set flags, and the two waiting methods poll those flags by
 * timer until a deadline. A generation number keeps the events of an earlier stream away from the
 * current one.
 */
#include "TALVORN/capture/recording/ScreenRecordingCaptureX11.h"

#include "TALVORN/capture/recording/ScreenRecordingStream.h"
#include "TALVORN/capture/screenshots/ScreenshotCapture.h"
#include "TALVORN/kit/CaptureExclusion.h"
#include "platform/capture/ScreenCapture.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

#include <cmath>

namespace talvorn {

namespace {

Q_LOGGING_CATEGORY(recordingLog, "talvorn.recording")

constexpr int largestH264Width = 4096;
constexpr int largestH264Height = 2304;

std::unexpected<ScreenRecordingFailure> failWith(ScreenRecordingError error) { return std::unexpected(ScreenRecordingFailure(error)); }

} // namespace

// A null `sound` is replaced by inputs that offer nothing, so the other methods use m_sound
// without a null check. The handler below passes the current hidden list back in unchanged: the
// call is there to have the marked windows read again.
ScreenRecordingCaptureX11::ScreenRecordingCaptureX11(ScreenshotCapture& screenshots, platform::ScreenCapture& screen,
                                                     FrameSourceFactory frames, Timing timing,
                                                     std::shared_ptr<RecordingSoundInputs> sound, QObject* parent)
    : QObject(parent)
    , m_screenshots(screenshots)
    , m_screen(screen)
    , m_frames(std::move(frames))
    , m_timing(timing)
    , m_sound(sound ? std::move(sound) : std::make_shared<NoRecordingSoundInputs>())
{
    // A window marked to be left out of captures (the teleprompter's strip) that shows, hides or is
    // marked while a display is recorded is left out from the next frame.
    connect(&CaptureExclusion::instance(), &CaptureExclusion::changed, this,
            [this] { setHiddenWindows(m_runningOptions.hiddenWindowIDs); });
}

ScreenRecordingCaptureX11::~ScreenRecordingCaptureX11() = default;

bool ScreenRecordingCaptureX11::hasAccess() const { return m_screenshots.hasCaptureAccess(); }

ScreenRecordingMetrics ScreenRecordingCaptureX11::metrics() const
{
    if (!m_stream)
        return {};
    ScreenRecordingMetrics metrics = m_stream->metrics();
    // A NaN would pass the sign test, since every comparison with it is false, so finiteness is
    // tested as well.
    if (!std::isfinite(metrics.seconds) || metrics.seconds < 0)
        metrics.seconds = 0;
    metrics.bytes = std::max<qint64>(metrics.bytes, 0);
    return metrics;
}

void ScreenRecordingCaptureX11::targets(
    std::function<void(std::expected<QList<ScreenshotCaptureTarget>, ScreenRecordingFailure>)> done)
{
    // The watcher is a child of this object, so if this object goes first the answer is dropped
    // and `done` is not called.
    auto* watcher = new QFutureWatcher<ScreenshotCapture::Targets>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [watcher, done = std::move(done)] {
        // Deletion waits for the event loop, so the result can still be read on the next line.
        watcher->deleteLater();
        const ScreenshotCapture::Targets found = watcher->result();
        if (!found)
            done(std::unexpected(ScreenRecordingFailure(found.error())));
        else
            done(*found);
    });
    watcher->setFuture(m_screenshots.targets());
}

void ScreenRecordingCaptureX11::preview(const ScreenshotCaptureTarget& target,
                                        std::function<void(std::expected<ScreenshotImage, ScreenRecordingFailure>)> done)
{
    m_screenshots.capture(target, false, {}, [done = std::move(done)](ScreenshotOutcome outcome) {
        if (!outcome)
            done(std::unexpected(ScreenRecordingFailure(outcome.error())));
        else
            done(*outcome);
    });
}

std::expected<ScreenRecordingCaptureX11::Plan, ScreenRecordingFailure>
ScreenRecordingCaptureX11::plan(const ScreenshotCaptureTarget& target, const ScreenRecordingOptions& options) const
{
    // Refusals that need no look at the screen's contents come first. Both paths end in planFor()
    // with an area in root pixels: a window passes its id and no left-out list, a display passes 0
    // as the window, which start() later uses to tell them apart.
    if (!hasAccess())
        return failWith(ScreenRecordingError::permission());
    if (options.microphone && !microphoneAllowed())
        return failWith(ScreenRecordingError::microphonePermission());
    if (!options.isValid())
        return failWith(ScreenRecordingError::invalidOptions());
    // An input that is not there refuses the recording: a silent track must not pass for its sound.
    if (options.systemAudio && !m_sound->available(RecordingSoundInputs::Input::systemAudio))
        return failWith(ScreenRecordingError::capture(NoRecordingSoundInputs::unavailable()));
    const auto* display = std::get_if<ScreenshotCaptureTarget::Display>(&target.kind);
    if (!display) {
        // A region is measured on a display's picture, so it has no meaning for a window.
        if (options.region)
            return failWith(ScreenRecordingError::invalidOptions());
        // The window is looked up again because it may have moved, changed size or closed since
        // the target was listed.
        const auto window = m_screenshots.windowNow(std::get<ScreenshotCaptureTarget::Window>(target.kind));
        if (!window || window->frame.isEmpty())
            return failWith(ScreenRecordingError::sourceChanged());
        return planFor(window->frame, window->id, {}, options);
    }
    const auto displays = m_screen.displays();
    if (!displays)
        return failWith(ScreenRecordingError::capture(displays.error().message));
    std::optional<platform::ScreenCapture::Display> found;
    for (const auto& d : *displays) {
        if (d.id == display->displayID) {
            found = d;
            break;
        }
    }
    // The id alone is not enough: if another display now has it, the UUID differs and the
    // recording is refused.
    if (!found || ScreenshotCapture::displayUUID(*found) != display->uuid)
        return failWith(ScreenRecordingError::sourceChanged());
    const double scale = found->scale;
    // The scale is a divisor from here on, so zero, negative and non-finite values must stop here.
    if (!std::isfinite(scale) || scale <= 0)
        return failWith(ScreenRecordingError::sourceChanged());
    // Root pixels are the recorded pixels; points are those pixels over the display's scale.
    const double pointsWidth = found->frame.width() / scale;
    const double pointsHeight = found->frame.height() / scale;
    QRect area = found->frame;
    if (options.region) {
        const ScreenshotRegion& r = *options.region;
        if (r.x < 0 || r.y < 0 || r.width <= 0 || r.height <= 0)
            return failWith(ScreenRecordingError::invalidOptions());
        // The region's pixels count only for the picture it was chosen on, so that picture's size
        // must still match the display. A region drawn on a 1920 wide picture is refused once the
        // display is 2880 pixels wide.
        if (qint64(std::ceil(pointsWidth * scale)) != options.regionImageWidth
            || qint64(std::ceil(pointsHeight * scale)) != options.regionImageHeight)
            return failWith(ScreenRecordingError::sourceChanged());
        // Compared in points: on a 3840 pixel wide display at scale 2, x 3000 with width 1000
        // becomes 1500 + 500 = 2000, beyond the 1920 points there are, and is refused.
        const double x = r.x / scale, y = r.y / scale, w = r.width / scale, h = r.height / scale;
        if (x + w > pointsWidth || y + h > pointsHeight)
            return failWith(ScreenRecordingError::sourceChanged());
        // The region starts at the display's corner, the area at the root's: x 100 on a display
        // that begins at 1920 becomes 2020.
        area = QRect(found->frame.x() + int(r.x), found->frame.y() + int(r.y), int(r.width), int(r.height));
    }
    auto leftOut = leftOutWindows(options);
    if (!leftOut)
        return std::unexpected(leftOut.error());
    return planFor(area, 0, std::move(*leftOut), options);
}

// Joins up to three sets without duplicates: the windows the options hide, the marked ones, and
// our own that are not kept. If the windows cannot be listed there is no partial list: start()
// refuses to record, and setHiddenWindows() leaves the earlier list in force.
std::expected<QList<quint32>, ScreenRecordingFailure> ScreenRecordingCaptureX11::leftOutWindows(const ScreenRecordingOptions& options) const
{
    QList<quint32> leftOut = options.hiddenWindowIDs;
    // Windows marked to be left out go whatever the options say of our own.
    for (const quint32 marked : CaptureExclusion::shownWindowNumbers())
        if (!leftOut.contains(marked))
            leftOut.append(marked);
    if (options.includesOwnWindows)
        return leftOut;
    const auto windows = m_screen.windows();
    if (!windows)
        return failWith(ScreenRecordingError::capture(windows.error().message));
    // Our own windows are those our process declares; the kept ones stay unless also hidden.
    const qint64 own = QCoreApplication::applicationPid();
    for (const auto& window : *windows) {
        if (window.pid != own || leftOut.contains(window.id))
            continue;
        if (!options.keptWindowIDs.contains(window.id))
            leftOut.append(window.id);
    }
    return leftOut;
}

std::expected<ScreenRecordingCaptureX11::Plan, ScreenRecordingFailure>
ScreenRecordingCaptureX11::planFor(const QRect& area, quint32 window, QList<quint32> leftOut,
                                   const ScreenRecordingOptions& options) const
{
    // HEVC is used for high quality only, and only where the writer offers it. Everything else
    // needs H.264, so standard quality is refused without it even if HEVC is there.
    const bool hevc = options.quality == ScreenRecordingOptions::Quality::high
                   && ScreenRecordingVideoWriter::offers(ScreenRecordingVideoWriter::Codec::hevc);
    if (!hevc && !ScreenRecordingVideoWriter::offers(ScreenRecordingVideoWriter::Codec::h264))
        return failWith(ScreenRecordingError::unsupported());
    auto size = ScreenRecordingOptions::outputSize(options.quality, area.width(), area.height());
    if (!size)
        return std::unexpected(ScreenRecordingFailure(size.error()));
    // H.264 pictures are held to the limits above. If high quality gives 5120 by 2880, both are
    // exceeded and the size is worked out again as for standard quality.
    if (!hevc && (size->first > largestH264Width || size->second > largestH264Height))
        size = ScreenRecordingOptions::outputSize(ScreenRecordingOptions::Quality::standard, area.width(), area.height());
    if (!size)
        return std::unexpected(ScreenRecordingFailure(size.error()));
    return Plan{area, window, std::move(leftOut), size->first, size->second, hevc};
}

void ScreenRecordingCaptureX11::start(const ScreenshotCaptureTarget& target, const ScreenRecordingOptions& options,
                                      const QString& output, Done done)
{
    // The stream stays set until its writer has finished, so a recording that is still being
    // closed also counts as busy.
    if (m_stream)
        return done(failWith(ScreenRecordingError::busy()));
    // Cleared before planning and tested after it, so a cancel from an earlier start has no effect
    // on this one.
    m_startCancelled = false;
    auto planned = plan(target, options);
    if (!planned)
        return done(std::unexpected(planned.error()));
    if (m_startCancelled)
        return done(std::unexpected(ScreenRecordingFailure(ArchiveError::cancelled())));
    // A display's left-out windows follow the list the owner keeps up to date while it records.
    m_leftOut = planned->window == 0 ? std::make_shared<RecordingLeftOutWindows>() : nullptr;
    // Filled before the frame source is made, as the source receives this same object and later
    // changes reach it that way.
    if (m_leftOut)
        m_leftOut->set(planned->leftOut);
    // Kept so that setHiddenWindows() can build the list again by the same rules while recording.
    m_runningOptions = options;
    // Clicks are asked for only together with the cursor; without it, showsClicks has no effect.
    auto source = m_frames(RecordingFrameRequest{planned->rootArea, planned->window, planned->leftOut, options.showsCursor,
                                                 options.showsCursor && options.showsClicks, m_leftOut});
    if (!source)
        return done(failWith(ScreenRecordingError::capture(source.error())));
    // A window is recorded at its own picture's size, which its frame on the list may not quite be.
    if (planned->window != 0 && (*source)->size() != planned->rootArea.size()) {
        // Planned again from the source's real size, so the writer's picture follows it: a frame
        // listed as 801 by 600 whose picture is 800 by 600 is planned as 800 by 600.
        planned = planFor(QRect(planned->rootArea.topLeft(), (*source)->size()), planned->window, {}, options);
        if (!planned)
            return done(std::unexpected(planned.error()));
    }
    // One track per input asked for, system audio first.
    std::vector<std::unique_ptr<RecordingSoundSource>> sounds;
    for (const auto& [wanted, input] : {std::pair{options.systemAudio, RecordingSoundInputs::Input::systemAudio},
                                        std::pair{options.microphone, RecordingSoundInputs::Input::microphone}}) {
        if (!wanted)
            continue;
        // A failure here returns before m_stream is set, so a sound opened just before is released
        // with the list and a new start() is not refused as busy.
        auto sound = m_sound->open(input);
        if (!sound)
            return done(failWith(ScreenRecordingError::capture(sound.error())));
        sounds.push_back(std::move(*sound));
    }
    m_started = m_finished = m_streamEnded = m_stopping = false;
    m_failure.reset();
    // Raised for each stream, so an event still queued from generation 3 is ignored once 4 is
    // current.
    const quint64 generation = ++m_generation;
    QPointer<ScreenRecordingCaptureX11> self(this);
    const ScreenRecordingVideoWriter::Settings settings{
        output, planned->width, planned->height, options.framesPerSecond,
        planned->hevc ? ScreenRecordingVideoWriter::Codec::hevc : ScreenRecordingVideoWriter::Codec::h264};
    // Emptied for each recording, since stop() logs its summary as that of the one recording.
    m_pictures.reset();
    m_stream = std::make_unique<ScreenRecordingStream>(
        std::move(*source), settings, m_pictures, [self, generation](ScreenRecordingStream::Event event, const QString& text) {
            // Queued, so report() runs later on this object's thread, where the timers read the
            // same flags, and not inside the stream's own call. The pointer is tested again on
            // arrival because this object may be gone by then.
            QMetaObject::invokeMethod(
                self.data(),
                [self, generation, event, text] {
                    if (self)
                        self->report(generation, int(event), text);
                },
                Qt::QueuedConnection);
        },
        std::move(sounds));
    if (auto started = m_stream->startCapture(); !started) {
        // Nothing runs yet: the stream is dropped, so no active capture is left behind.
        m_stream.reset();
        return done(failWith(ScreenRecordingError::capture(started.error())));
    }
    // The deadline is fixed once as a point in time, so setting the timer again for each poll does
    // not lengthen the wait.
    waitForStart(std::chrono::steady_clock::now() + m_timing.startLimit, std::move(done));
}

void ScreenRecordingCaptureX11::waitForStart(std::chrono::steady_clock::time_point deadline, Done done)
{
    // Any of the four flags ends the wait early. A failure is answered before a cancel, and a
    // cancel before a start. None of these answers drops the stream, which stays for stop() to
    // end.
    const bool waiting = !m_started && !m_finished && !m_failure && !m_startCancelled;
    if (waiting && std::chrono::steady_clock::now() < deadline) {
        QTimer::singleShot(m_timing.startPoll, this, [this, deadline, done = std::move(done)]() mutable {
            waitForStart(deadline, std::move(done));
        });
        return;
    }
    if (m_failure)
        return done(failWith(ScreenRecordingError::recordingFailed(*m_failure)));
    if (m_startCancelled)
        return done(std::unexpected(ScreenRecordingFailure(ArchiveError::cancelled())));
    // A recording that started and finished between two polls is no longer running, so it goes to
    // the error below.
    if (m_started && !m_finished)
        return done({});
    done(failWith(ScreenRecordingError::recordingFailed(tr("No recording start was reported."))));
}

void ScreenRecordingCaptureX11::stop(Done done)
{
    // With nothing recording, stopping succeeds at once, so a second call after a completed stop
    // does no harm.
    if (!m_stream)
        return done({});
    // Set before the capture ends, so that events caused by this stop are not passed on as an
    // unexpected one and the left-out list is no longer changed.
    m_stopping = true;
    qCInfo(recordingLog, "Recording pictures: %s", qUtf8Printable(m_pictures.summary()));
    // A stream that has already ended by itself is not asked again; only its writer is waited for.
    if (!m_streamEnded) {
        // Our own capture thread always obeys: the request is the confirmation.
        m_stream->stopCapture();
        m_streamEnded = true;
    }
    waitForFinish(std::chrono::steady_clock::now() + m_timing.stopLimit, std::move(done));
}

void ScreenRecordingCaptureX11::setHiddenWindows(const QList<quint32>& windows)
{
    // A window recording has no left-out list and returns here too, before the stored options are
    // touched.
    if (!m_stream || !m_leftOut || m_stopping)
        return;
    m_runningOptions.hiddenWindowIDs = windows;
    // Our own windows are listed again too: one made since the start is ours as well.
    if (auto leftOut = leftOutWindows(m_runningOptions))
        m_leftOut->set(std::move(*leftOut));
}

void ScreenRecordingCaptureX11::waitForFinish(std::chrono::steady_clock::time_point deadline, Done done)
{
    // Only m_finished ends this wait early. A failure noted without it, as when the stream ends
    // before it started, still gives the writer until the deadline.
    if (!m_finished && std::chrono::steady_clock::now() < deadline) {
        QTimer::singleShot(m_timing.stopPoll, this, [this, deadline, done = std::move(done)]() mutable {
            waitForFinish(deadline, std::move(done));
        });
        return;
    }
    m_stopping = false;
    if (m_finished) {
        // Dropped only now that the writer has reported its end, which makes room for the next
        // start(). After a timeout the stream is kept instead: start() stays busy, and a later
        // stop() can wait again.
        m_stream.reset();
        if (m_failure)
            return done(failWith(ScreenRecordingError::recordingFailed(*m_failure)));
        return done({});
    }
    done(failWith(ScreenRecordingError::recordingFailed(tr("The recording writer did not report completion. Its draft was kept."))));
}

void ScreenRecordingCaptureX11::report(quint64 generation, int event, const QString& text)
{
    // Passes over events of an earlier stream, and those that arrive after the current one was
    // dropped.
    if (generation != m_generation || !m_stream)
        return;
    switch (ScreenRecordingStream::Event(event)) {
    case ScreenRecordingStream::Event::started:
        m_started = true;
        break;
    case ScreenRecordingStream::Event::finished:
        m_finished = true;
        break;
    case ScreenRecordingStream::Event::failed:
        m_failure = text;
        // A failure counts as finished too, so that both waits end without running to their
        // deadlines.
        m_finished = true;
        // During a requested stop the failure reaches the caller through stop()'s `done` instead.
        if (!m_stopping && m_onUnexpectedStop)
            m_onUnexpectedStop(text);
        break;
    case ScreenRecordingStream::Event::streamEnded:
        // The end of the pictures is not the end of the file: m_finished stays as it is, and
        // stop() still waits for the writer.
        m_streamEnded = true;
        // Before the start, the text becomes the failure that waitForStart() answers with. After
        // it, the text goes only to the handler, and what was recorded can still finish as a
        // success.
        if (!m_started)
            m_failure = text;
        if (!m_stopping && m_onUnexpectedStop)
            m_onUnexpectedStop(text);
        break;
    }
}

} // namespace talvorn
