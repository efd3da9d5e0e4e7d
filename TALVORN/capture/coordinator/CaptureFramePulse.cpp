/*
 * Keeps a tiny marker window on the screen and changes its tint on request. Placing swaps in a
 * fresh marker at the resting tint; a pulse then steps through the tints, one scheduled wait after
 * each, and reports when it is done. The window paints from the owner's alpha, so a tint is a
 * store followed by a repaint.
 */
#include "TALVORN/capture/coordinator/CaptureFramePulse.h"

#include "TALVORN/capture/coordinator/CapturePanel.h"

#include <QPainter>
#include <QTimer>
#include <memory>

namespace talvorn {

namespace {

class Marker final : public QWidget {
public:
    explicit Marker(const int& alpha)
        : m_alpha(alpha) {
        CapturePanel::makeSeeThrough(*this, QStringLiteral("recordingMarker"), QStringLiteral("TALVORN Recording Marker"));
        setFixedSize(CaptureFramePulse::side, CaptureFramePulse::side);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), QColor(0, 0, 0, m_alpha));
    }

private:
    // Refers to the owner's m_alpha, so the owner must outlive the widget; its destructor deletes
    // the marker first.
    const int& m_alpha;
};

} // namespace

CaptureFramePulse::CaptureFramePulse(Scheduler scheduler, QObject* parent)
    : QObject(parent)
    , m_scheduler(std::move(scheduler)) {
    if (!m_scheduler)
        m_scheduler = [this](std::chrono::milliseconds delay, std::function<void()> work) {
            QTimer::singleShot(delay, this, std::move(work));
        };
}

CaptureFramePulse::~CaptureFramePulse() { delete m_panel.data(); }

void CaptureFramePulse::place(const QRect& area) {
    remove();
    m_alpha = restingAlpha;
    auto* marker = new Marker(m_alpha);
    // For an area at (100, 200) sized 800 × 600 this gives (101, 795): rows 795 to 798, one short
    // of the area's last row, 799.
    marker->move(area.x() + 1, area.y() + area.height() - 1 - side);
    marker->show();
    marker->raise();
    m_panel = marker;
}

void CaptureFramePulse::remove() {
    if (!m_panel)
        return;
    m_panel->hide();
    m_panel->deleteLater();
    m_panel = nullptr;
}

void CaptureFramePulse::tint(int alpha) {
    m_alpha = alpha;
    if (m_panel)
        m_panel->repaint();
}

// One flicker: each tint holds for its wait; each wait holds the flicker.
struct CaptureFramePulse::Flicker : std::enable_shared_from_this<Flicker> {
    QPointer<CaptureFramePulse> owner;
    std::function<void()> done;
    size_t index = 0;

    void next() {
        // Also ends early when the marker or its owner has gone. With all three tints the waits
        // add up to 180 ms before done runs.
        if (!owner || !owner->m_panel || index == std::size(pulseAlphas)) {
            const auto finish = std::move(done);
            finish();
            return;
        }
        owner->tint(pulseAlphas[index++]);
        owner->m_scheduler(tintWait, [self = shared_from_this()] { self->next(); });
    }
};

void CaptureFramePulse::pulse(std::function<void()> done) {
    auto flicker = std::make_shared<Flicker>();
    flicker->owner = this;
    flicker->done = std::move(done);
    flicker->next();
}

} // namespace talvorn
