#include "TALVORN/devices/input/QuitHintPanel.h"

#include <QCursor>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace talvorn {

namespace {

constexpr QSize panelSize(360, 44);

// Fixed: the hint is one short line centred in a fixed 360 x 44 capsule over the screen.
QFont hintFont() {
    QFont font;
    font.setPixelSize(13);
    font.setWeight(QFont::DemiBold);
    return font;
}

// The capsule behind the text, padded 16 px at the sides and 10 px above and below, centred.
QRect capsuleRect(const QString& text) {
    const QFontMetrics metrics(hintFont());
    const int width = std::min(panelSize.width(), metrics.horizontalAdvance(text) + 32);
    const int height = std::min(panelSize.height(), metrics.height() + 20);
    return QRect((panelSize.width() - width) / 2, (panelSize.height() - height) / 2, width, height);
}

} // namespace

QuitHintPanel::QuitHintPanel()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                           | Qt::WindowTransparentForInput | Qt::X11BypassWindowManagerHint) {
    setObjectName(QStringLiteral("QuitHintPanel"));
    setWindowTitle(QStringLiteral("TALVORN quit hint"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(panelSize);
    m_hiding.setSingleShot(true);
    m_hiding.setInterval(hideAfterMs);
    connect(&m_hiding, &QTimer::timeout, this, &QWidget::hide);
}

void QuitHintPanel::show(const QString& text) {
    m_text = text;
    // Without a compositor the translucent corners would be black: the window is cut to the capsule.
    const QRect capsule = capsuleRect(text);
    QPainterPath path;
    path.addRoundedRect(capsule, capsule.height() / 2.0, capsule.height() / 2.0);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect visible = screen->availableGeometry();
        move(visible.center().x() - panelSize.width() / 2, visible.bottom() + 1 - 80 - panelSize.height());
    }
    QWidget::show();
    raise();
    update();
    m_hiding.start();
}

void QuitHintPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect capsule = capsuleRect(m_text);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, int(0.78 * 255)));
    painter.drawRoundedRect(capsule, capsule.height() / 2.0, capsule.height() / 2.0);
    painter.setPen(Qt::white);
    painter.setFont(hintFont());
    painter.drawText(capsule, Qt::AlignCenter, m_text);
}

} // namespace talvorn
