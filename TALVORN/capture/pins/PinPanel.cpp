#include "TALVORN/capture/pins/PinPanel.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "platform/appearance/Appearance.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <cmath>

namespace talvorn {

namespace {

constexpr int buttonSide = 22;
constexpr int buttonSpacing = 4;
constexpr int buttonInset = 6;
// A wheel notch (120 eighths of a degree) counts as 30 points of scrolling: a tenth of the size.
constexpr qreal wheelPointsPerNotch = 30;
constexpr qreal scrollPointsPerResize = 300;

// A white symbol on a dark disc.
class PinButton final : public QAbstractButton {
public:
    PinButton(QString symbol, const QString& label, QWidget* parent)
        : QAbstractButton(parent)
        , m_symbol(std::move(symbol)) {
        setFixedSize(buttonSide, buttonSide);
        setToolTip(label);
        setAccessibleName(label);
        setCursor(Qt::ArrowCursor);
        setFocusPolicy(Qt::NoFocus);
    }
    void setSymbol(const QString& symbol) {
        m_symbol = symbol;
        update();
    }
    const QString& symbol() const { return m_symbol; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 153));
        painter.drawEllipse(QRectF(rect()));
        KitSymbols::paint(painter, QRectF(rect()), m_symbol, KitSymbols::sideForFont(10), Qt::white);
    }

private:
    QString m_symbol;
};

} // namespace

PinPanel::PinPanel(QImage image, QString path, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_image(std::move(image))
    , m_path(std::move(path)) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setToolTip(helpText);
    setAccessibleName(QStringLiteral("Pinned screenshot"));
    setWindowTitle(QStringLiteral("Pinned screenshot"));
    setFocusPolicy(Qt::StrongFocus);
    const qreal aspect = qreal(m_image.height()) / std::max(1, m_image.width());
    setMinimumSize(qRound(minimumPanelWidth), std::max(1, qRound(minimumPanelWidth * aspect)));

    auto* copy = new PinButton(QStringLiteral("doc.on.doc"), QStringLiteral("Copy"), this);
    auto* seeThrough =
        new PinButton(QStringLiteral("circle.lefthalf.filled"), QStringLiteral("See through"), this);
    auto* close = new PinButton(QStringLiteral("xmark"), QStringLiteral("Close"), this);
    connect(copy, &QAbstractButton::clicked, this, [this] {
        if (onCopy)
            onCopy();
    });
    connect(seeThrough, &QAbstractButton::clicked, this, [this] { stepSeeThrough(); });
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (onClose)
            onClose();
    });
    m_buttons = {copy, seeThrough, close};
    for (QAbstractButton* button : std::as_const(m_buttons))
        button->hide();
}

QRectF PinPanel::scaledFrame(const QRectF& frame, qreal factor, qreal minimumWidth) {
    const qreal width = std::min(std::max(frame.width() * factor, minimumWidth), maximumPanelWidth);
    const qreal height = frame.height() * width / std::max<qreal>(1, frame.width());
    const QPointF centre = frame.center();
    return QRectF(centre.x() - width / 2, centre.y() - height / 2, width, height);
}

qreal PinPanel::nextOpacity(qreal opacity) {
    if (opacity > 0.8)
        return 0.6;
    if (opacity > 0.5)
        return 0.35;
    return 1.0;
}

void PinPanel::resizeBy(qreal factor) {
    if (!std::isfinite(factor) || factor <= 0)
        return;
    setGeometry(scaledFrame(QRectF(geometry()), factor, minimumWidth()).toRect());
    update();
}

void PinPanel::stepSeeThrough() {
    m_opacity = nextOpacity(m_opacity);
    // Seen only under a compositing manager; without one the window stays opaque.
    setWindowOpacity(m_opacity);
    static_cast<PinButton*>(m_buttons[1])
        ->setSymbol(m_opacity >= 1 ? QStringLiteral("circle.lefthalf.filled")
                                   : QStringLiteral("circle.fill"));
}

bool PinPanel::event(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        const auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            resizeBy(1 + gesture->value());
            return true;
        }
    }
    return QWidget::event(event);
}

void PinPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(bounds, cornerRadius, cornerRadius);
    painter.setClipPath(shape);
    // Filled: the picture covers the whole pin, cut at the sides that do not fit.
    const QSizeF picture = QSizeF(m_image.size()).scaled(bounds.size(), Qt::KeepAspectRatioByExpanding);
    painter.drawImage(QRectF(bounds.center() - QPointF(picture.width() / 2, picture.height() / 2), picture),
                      m_image);
    QColor border = KitSystemColors::accent().resolve(KitEnvironment::appearance(this));
    border.setAlphaF(m_hovering ? 0.8 : 0.25);
    const qreal line = m_hovering ? 2 : 1;
    painter.setPen(QPen(border, line));
    painter.setBrush(Qt::NoBrush);
    QPainterPath inner;
    inner.addRoundedRect(bounds.adjusted(line / 2, line / 2, -line / 2, -line / 2), cornerRadius,
                         cornerRadius);
    painter.drawPath(inner);
}

void PinPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Without a compositing manager a translucent corner would show black: the shape cuts it instead.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
    placeButtons();
}

void PinPanel::placeButtons() {
    int x = width() - buttonInset - buttonSide;
    for (auto it = m_buttons.crbegin(); it != m_buttons.crend(); ++it) {
        (*it)->move(x, buttonInset);
        x -= buttonSide + buttonSpacing;
    }
}

void PinPanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (onClose)
            onClose();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PinPanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = event->position().toPoint();
    m_pressedWithControl = event->modifiers().testFlag(Qt::ControlModifier);
    m_moving = false;
}

void PinPanel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    // The move ends with the button: the press's implicit grab goes with the release.
    m_moving = false;
}

void PinPanel::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // Once moving, the pin keeps the pointer where it was pressed, so the distance no longer counts.
    if (!m_moving &&
        (event->position().toPoint() - m_pressed).manhattanLength() < QApplication::startDragDistance())
        return;
    if (m_pressedWithControl) {
        // The picture dragged out is its file.
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(m_path)});
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        drag->setPixmap(
            QPixmap::fromImage(m_image.scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        drag->exec(Qt::CopyAction);
        return;
    }
    // The pin follows the pointer itself while the button is held. A move handed to the window manager
    // (_NET_WM_MOVERESIZE) never ends under openbox for a window that grabbed no pointer: after the
    // release the pin kept following the bare pointer and swallowed the next keys.
    m_moving = true;
    move(event->globalPosition().toPoint() - m_pressed);
}

void PinPanel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && onClose) {
        onClose();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void PinPanel::wheelEvent(QWheelEvent* event) {
    // Many window managers take Alt with the wheel for themselves, so Ctrl resizes too. A touchpad's
    // scroll carries a phase and always resizes.
    const bool resizes = event->modifiers().testAnyFlags(Qt::AltModifier | Qt::ControlModifier) ||
                         event->phase() != Qt::NoScrollPhase;
    if (!resizes)
        return QWidget::wheelEvent(event);
    qreal points = event->pixelDelta().y();
    if (points == 0) {
        // Qt turns a wheel with Alt held into a horizontal one.
        const int angle = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
        points = angle / 120.0 * wheelPointsPerNotch;
    }
    resizeBy(1 + points / scrollPointsPerResize);
    event->accept();
}

void PinPanel::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setHovering(true);
}

void PinPanel::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovering(false);
}

void PinPanel::setHovering(bool hovering) {
    if (m_hovering == hovering)
        return;
    m_hovering = hovering;
    for (QAbstractButton* button : std::as_const(m_buttons))
        button->setVisible(hovering);
    update();
}

} // namespace talvorn
