/*
 * Shows typed keys as a short-lived bubble near the bottom of a screen. start creates the window,
 * still hidden, and subscribes to the key listener; describe turns each key into text on the
 * listener's thread, and a queued call brings that text to present on the main thread. present
 * stores it, lets the view follow and schedules its removal, with m_fade telling the newest
 * removal from outdated ones. stop ends the listening before it takes the window away, and start
 * may be called again afterwards.
 */
#include "TALVORN/capture/coordinator/KeystrokeOverlay.h"

#include "TALVORN/capture/coordinator/CapturePanel.h"
#include "TALVORN/kit/KitFont.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>

namespace talvorn {

namespace {

using platform::KeyModifier;
using platform::ObservedKey;

// The keys shown even without Ctrl, Alt or Super, by the names the application gives them elsewhere.
QString specialName(const ObservedKey& key) {
    switch (key.key) {
    case ObservedKey::Key::returnKey: return QStringLiteral("Return");
    case ObservedKey::Key::tab: return QStringLiteral("Tab");
    case ObservedKey::Key::backspace: return QStringLiteral("Backspace");
    case ObservedKey::Key::escape: return QStringLiteral("Esc");
    case ObservedKey::Key::forwardDelete: return QStringLiteral("Delete");
    case ObservedKey::Key::left: return QStringLiteral("←");
    case ObservedKey::Key::right: return QStringLiteral("→");
    case ObservedKey::Key::down: return QStringLiteral("↓");
    case ObservedKey::Key::up: return QStringLiteral("↑");
    case ObservedKey::Key::home: return QStringLiteral("Home");
    case ObservedKey::Key::end: return QStringLiteral("End");
    case ObservedKey::Key::pageUp: return QStringLiteral("Page Up");
    case ObservedKey::Key::pageDown: return QStringLiteral("Page Down");
    case ObservedKey::Key::keypadEnter: return QStringLiteral("Enter");
    case ObservedKey::Key::character:
        // Space types a character but is shown as the key it is, with or without modifiers.
        if (key.text == QLatin1String(" ") || key.name == QLatin1String(" ") || key.name == QLatin1String("space"))
            return QStringLiteral("Space");
        // Empty means the key is not shown on its own; describe then uses the key's own name, and
        // only together with Ctrl, Alt or Super.
        return {};
    case ObservedKey::Key::modifier:
    case ObservedKey::Key::other:
        if (key.name == QLatin1String("space"))
            return QStringLiteral("Space");
        return {};
    }
    return {};
}

// The bubble: the chord in white on translucent black, sized to the text, centred in the panel. The
// panel takes the bubble's shape, so without a compositing manager nothing around it is drawn.
class KeystrokeView final : public QWidget {
public:
    explicit KeystrokeView(KeystrokeOverlay& overlay)
        : m_overlay(overlay) {
        CapturePanel::makeSeeThrough(*this, QStringLiteral("keystrokeOverlay"), QStringLiteral("TALVORN Keystrokes"));
        setFixedSize(KeystrokeOverlay::panelWidth, KeystrokeOverlay::panelHeight);
    }

    static QFont font() { return KitFont::make(26, QFont::DemiBold, KitFont::Design::rounded); }

    // Leaves 20 on each side of the text and 10 above and below: a text 100 wide gets a bubble of
    // 140, unless the panel is narrower. The mask and the painting both take their rectangle from
    // here, so they agree.
    QRect bubble() const {
        const QFontMetrics metrics(font());
        const int width = std::min(this->width(), metrics.horizontalAdvance(m_overlay.text()) + 40);
        const int height = std::min(this->height(), metrics.height() + 20);
        return QRect((this->width() - width) / 2, (this->height() - height) / 2, width, height);
    }

    // Brings the window in line with the overlay's text, so it has to be called after each change
    // of that text. Empty text hides the window but keeps it for the next key.
    void follow() {
        if (m_overlay.text().isEmpty()) {
            hide();
            return;
        }
        QPainterPath shape;
        shape.addRoundedRect(QRectF(bubble()), 14, 14);
        // Set before show, so the window does not appear with the previous chord's shape.
        setMask(QRegion(shape.toFillPolygon().toPolygon()));
        show();
        raise();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        const QRect area = bubble();
        shape.addRoundedRect(QRectF(area), 14, 14);
        // An alpha of 184 out of 255 is about 72 % opaque.
        painter.fillPath(shape, QColor(0, 0, 0, 184));
        painter.setFont(font());
        painter.setPen(Qt::white);
        painter.drawText(area, Qt::AlignCenter, m_overlay.text());
    }

private:
    KeystrokeOverlay& m_overlay;
};

} // namespace

KeystrokeOverlay::KeystrokeOverlay(platform::KeyListener* keys, Scheduler scheduler, QObject* parent)
    : QObject(parent)
    , m_keys(keys)
    , m_scheduler(std::move(scheduler)) {
    // The default timer has the overlay as its context, so Qt drops the pending work when the
    // overlay is destroyed. A scheduler passed in may lack that, which is why present guards its
    // work with a QPointer.
    if (!m_scheduler)
        m_scheduler = [this](std::chrono::milliseconds delay, std::function<void()> work) {
            QTimer::singleShot(delay, this, std::move(work));
        };
}

KeystrokeOverlay::~KeystrokeOverlay() {
    m_listening.reset();
    // The view holds a reference to this overlay, so it is deleted at once instead of later from
    // the event loop.
    delete m_panel.data();
}

// Gives the text to show for a key, or an empty string for one that must not appear. Ctrl and
// Shift with the left arrow give "Ctrl+Shift+←". Shift with a letter gives nothing, because Shift
// does not count as a chord, while Shift with Tab gives "Shift+Tab" because Tab has a special
// name.
QString KeystrokeOverlay::describe(const ObservedKey& key) {
    if (key.kind != ObservedKey::Kind::key || key.key == ObservedKey::Key::modifier)
        return {};
    const bool chord = key.modifiers.testAnyFlags(KeyModifier::control | KeyModifier::alt | KeyModifier::super);
    const QString special = specialName(key);
    if (!chord && special.isEmpty())
        return {};
    QString name = special.isEmpty() ? key.name : special;
    if (name.isEmpty())
        return {};
    QString prefix;
    // The order is fixed here, so a chord reads the same whichever modifier was pressed first.
    for (const auto& [modifier, word] : {std::pair{KeyModifier::control, "Ctrl+"}, std::pair{KeyModifier::alt, "Alt+"},
                                         std::pair{KeyModifier::shift, "Shift+"}, std::pair{KeyModifier::super, "Super+"}})
        if (key.modifiers.testFlag(modifier))
            prefix += QLatin1String(word);
    return prefix + name;
}

void KeystrokeOverlay::start(QScreen* screen) {
    if (m_listening)
        return;
    // Without a screen a 1440 by 900 area at the origin is assumed.
    const QRect frame = screen ? screen->availableGeometry() : QRect(0, 0, 1440, 900);
    auto* view = new KeystrokeView(*this);
    // Centred across the area, with the panel's lower edge aboveBottom above the area's bottom.
    view->move(frame.x() + frame.width() / 2 - panelWidth / 2, frame.y() + frame.height() - aboveBottom - panelHeight);
    // The window exists from the start, so a recording can keep it in its picture by its number.
    (void)view->winId();
    // A start that could not listen leaves its window behind with m_listening empty, so the next
    // start gets this far and must remove it.
    delete m_panel.data();
    m_panel = view;
    m_problem.clear();
    if (!m_keys) {
        m_problem = tr("Typed keys can't be read in this session.");
        return;
    }
    QPointer<KeystrokeOverlay> self(this);
    auto listening = m_keys->listen([self](const platform::ObservedKey& key) {
        // Keys typed into TALVORN's own windows are ours, not the recorded application's. Described on
        // the listener's thread: only the chord's text crosses to the main thread.
        if (key.ownApplication)
            return;
        const QString text = describe(key);
        if (text.isEmpty())
            return;
        // Queued to the application object, so self and m_listening are tested on its thread when
        // the call runs. A key still in the queue when stop is called is therefore dropped.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, text] {
                if (self && self->m_listening)
                    self->present(text);
            },
            Qt::QueuedConnection);
    });
    if (!listening) {
        // The window stays and the reason is kept in m_problem; as m_listening is still empty,
        // start can be tried again.
        m_problem = listening.error().message;
        return;
    }
    m_listening = std::move(*listening);
}

void KeystrokeOverlay::stop() {
    m_listening.reset();
    // Makes any removal still scheduled by present outdated, so it cannot clear a text shown after
    // a new start.
    ++m_fade;
    if (!m_text.isEmpty()) {
        m_text.clear();
        emit textChanged();
    }
    if (m_panel) {
        // deleteLater waits for the event loop, so the window is hidden first to vanish at once.
        m_panel->hide();
        m_panel->deleteLater();
        m_panel = nullptr;
    }
}

void KeystrokeOverlay::present(const QString& text) {
    if (text.isEmpty())
        return;
    // Replaces the chord on show; chords are not queued or joined.
    m_text = text;
    emit textChanged();
    // The cast holds because start is the only place that fills m_panel, and it puts a
    // KeystrokeView there.
    if (auto* view = static_cast<KeystrokeView*>(m_panel.data()))
        view->follow();
    // Each chord takes a new number. If Ctrl+C took 5 and Ctrl+V then took 6, the removal for 5
    // finds 6 and does nothing, so Ctrl+V stays for its full fadeAfter.
    const quint64 fade = ++m_fade;
    QPointer<KeystrokeOverlay> self(this);
    m_scheduler(fadeAfter, [self, fade] {
        if (!self || fade != self->m_fade)
            return;
        self->m_text.clear();
        emit self->textChanged();
        // The text is empty now, so follow hides the window.
        if (auto* view = static_cast<KeystrokeView*>(self->m_panel.data()))
            view->follow();
    });
}

} // namespace talvorn
