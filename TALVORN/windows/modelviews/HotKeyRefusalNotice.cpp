/*
 * Shows a short message in a floating panel near the top of a given window, or in the middle of
 * the pointer's screen, and hides it after m_shownFor. The first present() builds the panel and
 * later calls reuse it: they set the text, fit the size, place the panel, show it and restart the
 * timer. That order matters, because origin() needs the final size.
 */
#include "TALVORN/windows/modelviews/HotKeyRefusalNotice.h"

#include "TALVORN/kit/DSGlass.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/KitWindowShape.h"
#include "TALVORN/windows/hints/ArrangeHintService.h"
#include "platform/appearance/Appearance.h"
#include "platform/x11/Compositing.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>
#include <algorithm>

namespace talvorn {

namespace {

constexpr qreal cornerRadius = 12;
constexpr int maximumTextWidth = 360;

// The flags let clicks pass through to the window beneath, keep the keyboard focus where it is and
// bypass the window manager. Placing and raising the panel is therefore left to present().
class NoticePanel final : public QWidget {
public:
    NoticePanel()
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput |
                               Qt::X11BypassWindowManagerHint) {
        // Dark glass like the shortcut hints: it lies over another application's window.
        platform::AppearanceState dark;
        dark.colorScheme = platform::ColorScheme::dark;
        // Without a running compositor X11 cannot blend a translucent window with what lies below,
        // so the panel then asks for the look with reduced transparency.
        dark.reduceTransparency = !platform::compositorRunning();
        KitEnvironment::setAppearance(this, dark);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TranslucentBackground);
        setObjectName(QStringLiteral("hotKeyRefusalNotice"));
        KitWindowShape::apply(*this, cornerRadius);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        DSGlass::paintHint(painter, QRectF(rect()), cornerRadius, KitEnvironment::appearance(this));
        painter.setRenderHint(QPainter::Antialiasing);
        // Dividing by 2.0 keeps half pixels: a height of 37 puts the symbol at 10.5. Its left edge
        // of 14 and width of 16 recur in the row's left margin in present(), so change them
        // together.
        const QRectF symbol(14, (height() - 16) / 2.0, 16, 16);
        KitSymbols::paint(painter, symbol, u"exclamationmark.triangle.fill", 16,
                          KitSystemColors::orange().resolve(KitEnvironment::appearance(this)));
    }
};

// A point that lies on no screen falls back to the primary screen, and with no screen at all to a
// fixed area, so origin() always gets a rectangle with a size.
QRect screenUnder(const QPoint& point) {
    if (QScreen* screen = QGuiApplication::screenAt(point))
        return screen->availableGeometry();
    if (QScreen* primary = QGuiApplication::primaryScreen())
        return primary->availableGeometry();
    return {0, 0, 1440, 900};
}

} // namespace

HotKeyRefusalNotice::HotKeyRefusalNotice(std::chrono::milliseconds shownFor, QObject* parent)
    : QObject(parent)
    , m_shownFor(shownFor) {
    m_hide.setSingleShot(true);
    connect(&m_hide, &QTimer::timeout, this, [this] {
        if (m_panel)
            m_panel->hide();
    });
}

HotKeyRefusalNotice::~HotKeyRefusalNotice() {
    // The panel is a top-level widget without a parent, so nothing else would delete it along with
    // the notice.
    delete m_panel.data();
}

QPoint HotKeyRefusalNotice::origin(const QSize& size, const std::optional<QRect>& frame, const QRect& screen) {
    // A frame from x 100 with width 800 has its centre at 499, so a notice 300 wide starts at 349.
    QPoint point = frame ? QPoint(frame->center().x() - size.width() / 2, frame->top() + topInset)
                         : QPoint(screen.center().x() - size.width() / 2, screen.center().y() - size.height() / 2);
    const QRect inside = screen.adjusted(screenMargin, screenMargin, -screenMargin, -screenMargin);
    // QRect::right() is left + width - 1, hence the + 1: with inside from 10 to 1009, a notice 300
    // wide can start at 710 at most. std::max keeps the upper bound from dropping below the lower
    // one, which std::clamp does not allow; a notice that is too wide is held at the left edge.
    point.setX(std::clamp(point.x(), inside.left(), std::max(inside.left(), inside.right() + 1 - size.width())));
    point.setY(std::clamp(point.y(), inside.top(), std::max(inside.top(), inside.bottom() + 1 - size.height())));
    return point;
}

void HotKeyRefusalNotice::present(const std::optional<QRect>& frame, const QString& message) {
    if (!m_panel) {
        auto* panel = new NoticePanel;
        auto* row = new QHBoxLayout(panel);
        row->setContentsMargins(14 + 16 + 8, 10, 14, 10);
        // Ties the panel to the layout's size hint, so it grows and shrinks with each message.
        row->setSizeConstraint(QLayout::SetFixedSize);
        m_text = new KitText(QString(), KitFont::make(12.5, QFont::Medium), KitSystemColors::label());
        row->addWidget(m_text);
        m_panel = panel;
    }
    m_text->setText(message);
    m_text->setMaximumWidth(maximumTextWidth);
    m_panel->setAccessibleName(message);
    m_panel->adjustSize();
    // The frame is in root pixels; the notice is placed in Qt's points, on the frame's own screen.
    const std::optional<QRect> logical = frame ? std::optional(ArrangeHintService::logicalArea(*frame)) : std::nullopt;
    const QRect screen = screenUnder(logical ? logical->center() : QCursor::pos());
    m_panel->move(origin(m_panel->size(), logical, screen));
    m_panel->show();
    m_panel->raise();
    // Starting a running timer restarts it, so a second message gets its full time.
    m_hide.start(m_shownFor);
}

// The hidden panel is kept for reuse but counts as none here. shownMessage() builds on this and
// returns an empty string although m_text still holds the last message.
QWidget* HotKeyRefusalNotice::panel() const {
    return m_panel && m_panel->isVisible() ? m_panel.data() : nullptr;
}

QString HotKeyRefusalNotice::shownMessage() const {
    return panel() && m_text ? m_text->text() : QString();
}

} // namespace talvorn
