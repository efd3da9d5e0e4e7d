#pragma once

#include "TALVORN/capture/scrolling/ScrollStitcher.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace talvorn {

// A scrolling screenshot in progress: photographs one screen area again and again while its content
// scrolls (by the user's hand, or by itself when asked), keeps what moved and joins it into one tall
// picture at the end. Of each accepted frame only the rows that scrolled into view are kept, so a slow
// scroll costs no more memory than the picture itself. Main thread; frames are taken one at a time.
class ScrollingCapture final : public QObject {
    Q_OBJECT

public:
    using Scheduler = std::function<void(std::chrono::milliseconds delay, std::function<void()> work)>;
    // Takes one frame of the area (without the pointer and the capture's own panels) and answers on the
    // main thread; nothing when the frame could not be taken.
    using FrameSource = std::function<void(std::function<void(std::optional<QImage>)> done)>;
    // Turns the wheel `notches` times down over the area and answers on the main thread once the wheel
    // turned: nothing, or the sentence saying why it cannot scroll for the user.
    using Scrolled = std::function<void(std::optional<QString> failure)>;
    using Scroller = std::function<void(int notches, Scrolled done)>;

    static constexpr int band = 48;
    static constexpr int smallestShift = 3;
    static constexpr int stillFramesToEnd = 3;
    static constexpr int largestNotches = 20;
    static constexpr std::chrono::milliseconds handInterval{180};
    static constexpr std::chrono::milliseconds automaticInterval{260};
    static constexpr std::chrono::milliseconds settleWait{120};
    // Scrolling by itself moves the content by about this share of the matcher's reach per step, so a
    // step never moves it past what the next frame can be matched against.
    static constexpr double reachShare = 0.6;

    static inline const QString handNote = QStringLiteral("Scroll down slowly inside the area.");
    static inline const QString automaticNote = QStringLiteral("Scrolling by itself. Done stops it.");
    // After the display server's own reason, or alone when there is none.
    static inline const QString scrollByHand = QStringLiteral("Scroll by hand.");
    static inline const QString cannotScrollNote =
        QStringLiteral("TALVORN can't scroll this area by itself. Scroll by hand.");
    static inline const QString limitNote = QStringLiteral("That's as tall as a picture gets.");

    ScrollingCapture(FrameSource frames, Scroller scroller, Scheduler scheduler, QObject* parent = nullptr);
    // Resumes a waiting caller with nothing.
    ~ScrollingCapture() override;

    // Published state.
    int frames() const { return m_frames; }
    int heightPixels() const { return m_heightPixels; }
    bool automatic() const { return m_automatic; }
    const QString& note() const { return m_note; }
    // "Scrolling screenshot" up to one frame, then "N pictures · H px tall".
    QString title() const;

    // Collects until finished, then calls `done` once with the joined picture, or nothing when cancelled
    // or nothing was taken. A second run ends the first as cancelled and goes on from its frames.
    void run(std::function<void(std::optional<QImage>)> done);
    void toggleAutomatic();
    // Ends collecting; the picture goes to the waiting caller unless `cancelled`.
    void finish(bool cancelled);
    // Takes one frame into the picture, or counts it as still.
    void add(const QImage& frame);

    // How many notches to turn next for an area `height` rows tall, when one notch moved the content by
    // `rowsPerNotch` (nothing measured yet: one notch).
    static int notchesFor(int height, std::optional<double> rowsPerNotch);

signals:
    void changed();

private:
    void step(quint64 run);
    void takeFrame(quint64 run);
    void scheduleNext(quint64 run);
    void scrollOnce(quint64 run);
    void scrollFailed(const std::optional<QString>& failure);

    FrameSource m_source;
    Scroller m_scroller;
    Scheduler m_scheduler;

    int m_frames = 0;
    int m_heightPixels = 0;
    bool m_automatic = false;
    QString m_note = handNote;

    QImage m_first;
    QList<QImage> m_strips;
    std::optional<ScrollStitcher::Signature> m_lastSignature;
    int m_still = 0;
    // Which run the loop belongs to; a finished or superseded loop stops at its next step.
    quint64 m_run = 0;
    bool m_running = false;
    std::function<void(std::optional<QImage>)> m_finished;
    // The notches of the last automatic scroll and what one notch moved the content.
    int m_lastNotches = 0;
    std::optional<double> m_rowsPerNotch;
};

} // namespace talvorn
