/*
 * Drives the overlay pill from a 50 ms timer: each tick pulls a Reading from the source and pushes
 * its level, title and hint into m_state, which the pill was built on. show() creates the pill on
 * first use, places it and starts the timer; hide() stops the timer and keeps the pill for the
 * next time. flash() adds a note and a timed hide on top of these.
 */
#include "TALVORN/capture/dictation/DictationHUD.h"

#include "TALVORN/capture/dictation/DictationPill.h"
#include "platform/power/ContinuousClock.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace talvorn {

namespace {

// Keeps a pending hide alive as a QObject child; destroying it cancels the wake-up.
class PendingHide final : public QObject {
public:
    std::unique_ptr<platform::ContinuousClock::Wakeup> wakeup;
};

} // namespace

DictationHUD::DictationHUD(platform::ContinuousClock& clock, Source source, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_source(std::move(source)) {
    m_ticker.setInterval(tickInterval);
    m_ticker.setTimerType(Qt::PreciseTimer);
    connect(&m_ticker, &QTimer::timeout, this, &DictationHUD::tick);
}

// Defined here because destroying m_panel needs the full DictationPill type, which the header only
// declares.
DictationHUD::~DictationHUD() = default;

QWidget* DictationHUD::panel() const { return m_panel.get(); }

bool DictationHUD::isShown() const { return m_panel && m_panel->isVisible(); }

void DictationHUD::show() {
    // Drops the hide left by an earlier flash(), which would otherwise close the pill in the
    // middle of a new dictation.
    m_hiding.reset();
    m_state.setNote(std::nullopt);
    if (!m_panel) {
        m_panel = std::make_unique<DictationPill>(m_state);
        // Override-redirect: above every window and on every desktop, never managed or focused; the
        // empty input region lets clicks through to what lies below.
        m_panel->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus |
                                Qt::WindowTransparentForInput);
        m_panel->setAttribute(Qt::WA_ShowWithoutActivating);
        m_panel->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_panel->setWindowTitle(QStringLiteral("Dictation"));
    }
    place();
    m_panel->show();
    m_panel->raise();
    m_ticker.start();
    tick();
}

void DictationHUD::hide() {
    m_ticker.stop();
    if (m_panel)
        m_panel->hide();
}

void DictationHUD::flash(const QString& note) {
    m_state.setNote(note);
    if (!isShown()) {
        show();
        // show() has just cleared the note, so it is set again.
        m_state.setNote(note);
    }
    auto pending = std::make_unique<PendingHide>();
    QPointer<DictationHUD> self(this);
    pending->wakeup = m_clock.wakeAt(m_clock.continuousNow() + noteDuration, [self] {
        if (self)
            self->hide();
    });
    // Replacing the old one cancels its wake-up: with flashes at 0 s and 0.5 s the pill hides at
    // 1.6 s, not 1.1 s.
    m_hiding = std::move(pending);
}

void DictationHUD::tick() {
    const std::optional<Reading> reading = m_source ? m_source() : std::nullopt;
    if (!reading) {
        m_ticker.stop();
        return;
    }
    m_state.pushLevel(reading->level);
    switch (reading->phase) {
    case Reading::Phase::idle:
        m_state.setHint(QString());
        break;
    case Reading::Phase::writing:
        m_state.setTitle(QStringLiteral("Writing…"));
        m_state.setHint(QString());
        break;
    case Reading::Phase::listening:
        // Keeps the end of the partial text, the newest words: of 50 characters the first 12 are
        // dropped.
        m_state.setTitle(reading->partial.isEmpty() ? QStringLiteral("Listening") : reading->partial.right(38));
        m_state.setHint(reading->handsFree
                            ? QStringLiteral("Tap ") + dictationKeyDisplayName(reading->key) + QStringLiteral(" to finish")
                            : QStringLiteral("Let go to write"));
        break;
    }
}

void DictationHUD::place() {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize size = DictationPill::panelSize;
    // QRect::bottom() is the last row inside the area, hence the + 1: in an area of rows 0 to 1079
    // the pill ends 28 rows above 1080.
    m_panel->setGeometry(area.center().x() - size.width() / 2, area.bottom() + 1 - 28 - size.height(), size.width(),
                         size.height());
}

} // namespace talvorn
