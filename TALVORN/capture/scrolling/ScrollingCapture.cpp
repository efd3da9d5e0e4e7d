/*
 * Runs the capture as a chain of callbacks: step either takes a frame or first turns the wheel and
 * waits, add measures the frame against the last accepted one, and scheduleNext leads back to
 * step. The run number passed along the chain is compared with m_run, so raising m_run in finish,
 * run or the destructor makes callbacks still under way stop. Wheel turns feed back into the loop:
 * add divides the measured shift by the notches turned, and notchesFor sizes the next turn from
 * that.
 */
#include "TALVORN/capture/scrolling/ScrollingCapture.h"

#include <QLocale>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <utility>

namespace talvorn {

ScrollingCapture::ScrollingCapture(FrameSource frames, Scroller scroller, Scheduler scheduler,
                                   QObject* parent)
    : QObject(parent)
    , m_source(std::move(frames))
    , m_scroller(std::move(scroller))
    , m_scheduler(std::move(scheduler)) {}

ScrollingCapture::~ScrollingCapture() {
    // Raised before the waiting caller is answered, and that caller is taken out of m_finished
    // first, so it is called only once.
    ++m_run;
    if (auto waiting = std::exchange(m_finished, {}))
        waiting(std::nullopt);
}

QString ScrollingCapture::title() const {
    if (m_frames <= 1)
        return QStringLiteral("Scrolling screenshot");
    return QStringLiteral("%1 pictures · %2 px tall").arg(m_frames).arg(QLocale().toString(m_heightPixels));
}

int ScrollingCapture::notchesFor(int height, std::optional<double> rowsPerNotch) {
    if (!rowsPerNotch || *rowsPerNotch <= 0)
        return 1;
    // The farthest shift offset can find. For 900 rows it is 900 - 48 - 300 = 552, so 331.2 rows
    // are wanted, and at 50 rows per notch that gives 6 notches. A very short area can make this
    // negative, and the clamp then still turns one notch.
    const int reach = height - band - height / 3;
    const double wanted = std::min(0.45 * height, reachShare * reach);
    return std::clamp(static_cast<int>(std::floor(wanted / *rowsPerNotch)), 1, largestNotches);
}

void ScrollingCapture::run(std::function<void(std::optional<QImage>)> done) {
    // The earlier caller has to be answered before its callback is overwritten below, or it would
    // wait forever.
    if (m_finished)
        finish(true);
    m_finished = std::move(done);
    m_running = true;
    step(++m_run);
}

void ScrollingCapture::toggleAutomatic() {
    // Only the flag changes here. A loop that is running picks it up at its next step, after any
    // delay already scheduled.
    m_automatic = !m_automatic;
    m_note = m_automatic ? automaticNote : handNote;
    emit changed();
}

void ScrollingCapture::step(quint64 run) {
    if (run != m_run || !m_running)
        return;
    // The first frame is taken without scrolling: it is the top of the picture, and its height
    // sets the size of the first turn.
    if (m_automatic && m_frames >= 1) {
        scrollOnce(run);
        return;
    }
    takeFrame(run);
}

void ScrollingCapture::takeFrame(quint64 run) {
    if (run != m_run || !m_running)
        return;
    const QPointer<ScrollingCapture> self(this);
    m_source([self, run](std::optional<QImage> frame) {
        if (!self)
            return;
        // A frame still in flight when the capture finished is taken, but reaches no picture returned.
        if (frame)
            self->add(*frame);
        // Reached without a frame as well, so one failed shot only costs an interval. Scheduling
        // after the answer keeps a single frame request open at a time.
        self->scheduleNext(run);
    });
}

void ScrollingCapture::scheduleNext(quint64 run) {
    if (run != m_run || !m_running)
        return;
    const QPointer<ScrollingCapture> self(this);
    m_scheduler(m_automatic ? automaticInterval : handInterval, [self, run] {
        if (self)
            self->step(run);
    });
}

void ScrollingCapture::scrollOnce(quint64 run) {
    const int notches = notchesFor(m_first.height(), m_rowsPerNotch);
    if (!m_scroller) {
        scrollFailed(std::nullopt);
        takeFrame(run);
        return;
    }
    const QPointer<ScrollingCapture> self(this);
    // The settle wait starts once the wheel turned, so a slow round trip never shortens it.
    m_scroller(notches, [self, run, notches](std::optional<QString> failure) {
        if (!self || run != self->m_run || !self->m_running)
            return;
        if (failure) {
            // Falls back to scrolling by hand, and the frame taken next keeps the loop going.
            self->scrollFailed(failure);
            self->takeFrame(run);
            return;
        }
        // Noted only after the wheel turned, so add relates the next shift to a turn that took
        // place.
        self->m_lastNotches = notches;
        self->m_scheduler(settleWait, [self, run] {
            if (self)
                self->takeFrame(run);
        });
    });
}

void ScrollingCapture::scrollFailed(const std::optional<QString>& failure) {
    m_automatic = false;
    m_note = failure && !failure->isEmpty() ? *failure + QLatin1Char(' ') + scrollByHand : cannotScrollNote;
    // Cleared so that movement made by hand is not counted as the result of a wheel turn.
    m_lastNotches = 0;
    emit changed();
}

void ScrollingCapture::add(const QImage& frame) {
    const std::optional<ScrollStitcher::Signature> signature = ScrollStitcher::signature(frame);
    if (!signature)
        return;
    if (m_first.isNull()) {
        m_first = frame;
        m_lastSignature = signature;
        m_frames = 1;
        m_heightPixels = frame.height();
        emit changed();
        return;
    }
    const std::optional<int> shift = ScrollStitcher::offset(*m_lastSignature, *signature, band);
    // Used up by this one frame, whether or not it matches.
    const int scrolled = std::exchange(m_lastNotches, 0);
    // m_lastSignature stays at the last accepted frame, so tiny movements add up: one row, then
    // two more, is measured as 3 and accepted.
    if (!shift || *shift < smallestShift) {
        ++m_still;
        // A scroll that moved nothing measurable, or too far to match, is taken more gently next time.
        if (scrolled > 1 && m_rowsPerNotch)
            m_rowsPerNotch = *m_rowsPerNotch * 2;
        // Three still frames in a row are taken as the end of the content, but only in automatic
        // mode; by hand, a pause does not end the capture.
        if (m_automatic && m_still >= stillFramesToEnd)
            finish(false);
        return;
    }
    m_still = 0;
    // A shift of 300 rows after 6 notches gives 50 rows per notch.
    if (scrolled > 0)
        m_rowsPerNotch = double(*shift) / scrolled;
    m_strips.append(ScrollStitcher::newStrip(frame, *shift));
    m_lastSignature = signature;
    ++m_frames;
    m_heightPixels += *shift;
    emit changed();
    // True from 30,000 rows on, in both modes. Rows beyond that are cut off by join.
    if (m_heightPixels > ScrollStitcher::maximumHeight - 1) {
        m_note = limitNote;
        emit changed();
        finish(false);
    }
}

void ScrollingCapture::finish(bool cancelled) {
    // Stops the loop before the caller is answered, so a callback that calls run again starts with
    // a new number.
    ++m_run;
    m_running = false;
    std::optional<QImage> picture;
    if (!cancelled && !m_first.isNull())
        picture = ScrollStitcher::join(m_first, m_strips);
    if (auto waiting = std::exchange(m_finished, {}))
        waiting(cancelled ? std::nullopt : picture);
}

} // namespace talvorn
