/*
 * Turns pointer gestures and typed text on the picture into edits of the document, and paints the
 * picture with a live preview of the gesture. Mouse events arrive in canvas points, are mapped to
 * picture pixels through m_layout, and are kept as pixels in m_drag, m_pen, m_hover and
 * m_textPoint, which painting maps back to points. On release CaptureDrawing::commit decides
 * between an edit, an open text entry and nothing. The entry has its own path: it is placed again
 * on each text change and ends through commitText or closeText. A change of picture, room or zoom
 * must pass through relayout, which renews m_layout.
 */
#include "TALVORN/capture/editor/CaptureEditorCanvas.h"
#include "TALVORN/kit/KitFont.h"

#include "TALVORN/capture/editor/CaptureDocument.h"
#include "TALVORN/kit/KitShapes.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTimer>
#include <cmath>

namespace talvorn {

namespace {

// The given opacity replaces any alpha the ink's colour had, and is held to 0 to 1 first because
// setAlphaF accepts no other range.
QColor inkColour(const ScreenshotInk& ink, double opacity = 1) {
    QColor colour = ink.color();
    colour.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
    return colour;
}

// `line` matters only to the rectangle's corners; the other two kinds ignore it.
QPainterPath outlinePath(ScreenshotShapeKind kind, const QRectF& rect, double line) {
    QPainterPath path;
    const double shorter = std::min(rect.width(), rect.height());
    switch (kind) {
    case ScreenshotShapeKind::rectangle: {
        // The corner grows with the line but stays within a quarter of the shorter side. A line of
        // 4 on a shorter side of 40 gives min(10, 6) = 6, and on a side of 12 gives min(3, 6) = 3.
        // A line of 0 gives sharp corners.
        const double radius = std::min(shorter * 0.25, line * 1.5);
        path.addRoundedRect(rect, radius, radius);
        break;
    }
    case ScreenshotShapeKind::rounded:
        path.addRoundedRect(rect, shorter / 5, shorter / 5);
        break;
    case ScreenshotShapeKind::oval:
        path.addEllipse(rect);
        break;
    }
    return path;
}

// The shaft and two barbs of 30 degrees, at most `head` long and never more than 0.45 of the arrow.
QPainterPath arrowPath(QPointF from, QPointF to, double head, bool curved) {
    QPainterPath path(from);
    QPointF base = from;
    if (curved) {
        // The control point sits a fifth of the arrow's length to one side of its middle. From (0,
        // 0) to (100, 0) it is (50, -20), so the curve bows upwards and is 10 above the straight
        // line halfway along.
        const QPointF d = to - from;
        const QPointF middle = (from + to) / 2;
        const QPointF control(middle.x() + 0.2 * d.y(), middle.y() - 0.2 * d.x());
        path.quadTo(control, to);
        // A quadratic curve arrives at its end in the direction from the control point, so the
        // barbs are turned by that direction and not by the straight line between the ends.
        base = control;
    } else {
        path.lineTo(to);
    }
    const QPointF direction = to - base;
    const double angle = std::atan2(direction.y(), direction.x());
    // The length is measured straight from end to end, for a curved arrow too. When both ends
    // coincide it is 0 and the barbs shrink to the tip.
    const double barb = std::min(0.45 * std::hypot(to.x() - from.x(), to.y() - from.y()), head);
    constexpr double spread = M_PI / 6;
    path.moveTo(to);
    path.lineTo(to - barb * QPointF(std::cos(angle - spread), std::sin(angle - spread)));
    path.moveTo(to);
    path.lineTo(to - barb * QPointF(std::cos(angle + spread), std::sin(angle + spread)));
    return path;
}

void paintCheckerboard(QPainter& painter, const QRectF& rect) {
    constexpr double cell = 8;
    painter.save();
    // Cells are whole squares of 8 and may run past the right and bottom edges. With a width of 20
    // the third column covers 16 to 24 and is cut at 20. The restore below lifts this clip again,
    // or it would also cut what is painted afterwards.
    painter.setClipRect(rect);
    const QColor gray(128, 128, 128, 46);
    for (int row = 0; row * cell < rect.height(); ++row)
        for (int column = 0; column * cell < rect.width(); ++column)
            if ((row + column) % 2 == 0)
                painter.fillRect(QRectF(rect.left() + column * cell, rect.top() + row * cell, cell, cell), gray);
    painter.restore();
}

} // namespace

// The entry is a child of the canvas, so it moves and is destroyed with it. It stays hidden until
// a click of the text tool opens it.
CaptureEditorCanvas::CaptureEditorCanvas(CaptureDocument& document, QWidget* parent)
    : QWidget(parent), m_document(document), m_entry(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("captureEditorCanvas"));
    // Without tracking, Qt sends move events only while a button is held, and the hover preview
    // would never follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    m_entry->setObjectName(QStringLiteral("captureEditorTextEntry"));
    m_entry->setPlaceholderText(QStringLiteral("Type, then press Return"));
    m_entry->setFrameShape(QFrame::NoFrame);
    m_entry->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_entry->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_entry->document()->setDocumentMargin(6);
    // Return and Escape must be seen before the entry handles them; eventFilter takes them there.
    m_entry->installEventFilter(this);
    m_entry->hide();
    // Each change of the text measures the entry again, so that it grows and shrinks with its
    // lines.
    connect(m_entry, &QPlainTextEdit::textChanged, this, &CaptureEditorCanvas::placeEntry);
}

// Measures the document's image, which edits are made for, and not m_picture, whose size sets the
// layout.
std::optional<QSize> CaptureEditorCanvas::imageSize() const {
    if (const auto& image = m_document.image())
        return QSize(static_cast<int>(image->width), static_cast<int>(image->height));
    return std::nullopt;
}

double CaptureEditorCanvas::unit() const { return CaptureEditorStyle::annotationScale(imageSize()); }

// The old tool's hover point goes, or the new tool would show its preview there before the pointer
// moves. An open text entry is closed and its text dropped.
void CaptureEditorCanvas::setTool(CaptureEditorTool tool) {
    m_tool = tool;
    m_hover.reset();
    closeText();
    update();
}

void CaptureEditorCanvas::setStyle(const CaptureEditorStyle& style) {
    m_style = style;
    // An open entry takes its font size and colours from the style, so it has to be placed again.
    placeEntry();
    update();
}

void CaptureEditorCanvas::setZoom(double zoom) {
    m_zoom = zoom;
    relayout();
}

void CaptureEditorCanvas::setPicture(const QImage& picture) {
    m_picture = picture;
    relayout();
}

void CaptureEditorCanvas::setAvailable(QSizeF available) {
    m_available = available;
    relayout();
}

void CaptureEditorCanvas::setNumber(int number) {
    // The number stays within 1 and lastStep: 0 becomes 1 and 100 becomes 99. An unchanged result
    // returns without a signal, so a listener that writes the same number back starts no loop.
    const int held = std::clamp(number, 1, CaptureDrawing::lastStep);
    if (held == m_number)
        return;
    m_number = held;
    emit numberChanged(m_number);
    update();
}

void CaptureEditorCanvas::relayout() {
    m_layout = CanvasLayout::make(m_picture.size(), m_available, m_zoom);
    // Without a layout the canvas simply fills the room it has. A default QSizeF is invalid, so
    // until setAvailable has been called this size is not applied.
    const QSize size = m_layout ? m_layout->canvasSize.toSize() : m_available.toSize();
    if (size.isValid() && size != this->size())
        setFixedSize(size);
    // The entry is anchored to a picture pixel, so its place in canvas points changes with every
    // new layout.
    placeEntry();
    update();
}

// Judged by where the press began, so a drag may leave the picture and still count; toImage holds
// its points to the edges. A true result also promises an image and a layout, which the callers
// dereference without asking again. While a text entry is open no gesture is followed.
bool CaptureEditorCanvas::follows(QPointF start) const {
    return m_document.image() && !m_document.isRendering() && !m_exporting && m_tool != CaptureEditorTool::select &&
           m_layout && m_layout->contains(start) && !m_textPoint;
}

void CaptureEditorCanvas::dragChanged(QPointF startView, QPointF currentView, bool shift) {
    if (!follows(startView))
        return;
    const QPointF start = m_layout->toImage(startView);
    const QPointF current = m_layout->toImage(currentView);
    switch (m_tool) {
    case CaptureEditorTool::line:
        // Shift is applied to the stored end, so the preview shows the line already snapped.
        m_drag = std::pair{start, shift ? CaptureDrawing::snapped(start, current) : current};
        break;
    case CaptureEditorTool::marker:
    case CaptureEditorTool::pen:
        // The press itself comes through here with the current point equal to the start, which
        // gives the stroke its first point.
        m_pen.append(current);
        break;
    case CaptureEditorTool::text:
    case CaptureEditorTool::number:
    case CaptureEditorTool::magnify:
    case CaptureEditorTool::select:
        // These tools act on release, at one point. They leave m_drag empty, which keeps the hover
        // preview on screen while the button is down.
        break;
    default:
        // The raw end is stored, for a crop as well; paintPreview holds it to the crop shape when
        // it draws.
        m_drag = std::pair{start, current};
        break;
    }
    update();
}

// The conditions are checked again at release, because rendering or an export may have begun
// during the drag. In that case the gesture makes no edit.
void CaptureEditorCanvas::dragEnded(QPointF startView, QPointF endView, bool shift) {
    if (follows(startView)) {
        const QPointF start = m_layout->toImage(startView);
        // The end comes afresh from the release point, so the line has to be snapped again to
        // match its preview.
        QPointF end = m_layout->toImage(endView);
        if (m_tool == CaptureEditorTool::line && shift)
            end = CaptureDrawing::snapped(start, end);
        const auto outcome = CaptureDrawing::commit(m_tool, m_style, start, end, m_pen, m_number, *imageSize());
        if (outcome.textPoint) {
            // The point is set before the entry is cleared and placed, since placeEntry hides the
            // entry when there is no point.
            m_textPoint = outcome.textPoint;
            m_entry->clear();
            placeEntry();
            m_entry->show();
            // The focus moves once control is back in the event loop, after the release has been
            // handled. With m_entry as the timer's context the call is dropped if the entry is
            // destroyed first.
            QTimer::singleShot(0, m_entry, [entry = m_entry] { entry->setFocus(Qt::OtherFocusReason); });
        }
        if (outcome.edit) {
            // The tool's title goes along with the edit; the inspector finds a row's icon by
            // comparing layer titles with the tools' titles.
            m_document.addLayer(*outcome.edit, QString::fromUtf8(editortools::texts(m_tool).title));
            emit edited();
        }
        setNumber(outcome.nextNumber);
    }
    // Outside the check on purpose: a gesture that was refused at release must not leave its
    // preview or its pen points to the next one.
    m_drag.reset();
    m_pen.clear();
    update();
}

void CaptureEditorCanvas::updateHover(std::optional<QPointF> location) {
    // Only tools that place something at a single point show where it will land; for the others,
    // or outside the picture, the hover point is cleared.
    const bool hovers = m_tool == CaptureEditorTool::text || m_tool == CaptureEditorTool::number ||
                        m_tool == CaptureEditorTool::magnify;
    if (hovers && m_layout && location && m_layout->contains(*location))
        m_hover = m_layout->toImage(*location);
    else
        m_hover.reset();
    update();
}

bool CaptureEditorCanvas::pickToolForKey(QChar key) {
    // While a text entry is open, letters belong to the text and must not switch tools.
    if (m_textPoint)
        return false;
    const auto tool = editortools::forKey(key);
    if (!tool)
        return false;
    // The tool is announced and not changed here; m_tool changes when setTool is called.
    emit toolPicked(*tool);
    return true;
}

void CaptureEditorCanvas::releaseEntry() {
    // A hidden entry that kept the focus would swallow the tool letters and Undo.
    if (m_entry->hasFocus())
        setFocus(Qt::OtherFocusReason);
    m_entry->hide();
}

// The typed text stays in the hidden entry; the next click of the text tool clears it.
void CaptureEditorCanvas::closeText() {
    m_textPoint.reset();
    releaseEntry();
    update();
}

void CaptureEditorCanvas::commitText() {
    const auto size = imageSize();
    if (!size || !m_textPoint)
        return;
    // Point and text are copied before both are cleared. The point goes first, so that the text
    // change caused by clear() finds none and placeEntry does not lay the entry out again. Blank
    // text gives no edit, but the entry closes all the same.
    const QPointF point = *m_textPoint;
    const QString typed = m_entry->toPlainText();
    m_textPoint.reset();
    releaseEntry();
    m_entry->clear();
    if (auto edit = CaptureDrawing::textEdit(m_style, point, typed, *size)) {
        m_document.addLayer(*edit, QString::fromUtf8(editortools::texts(m_tool).title));
        emit edited();
    }
    update();
}

void CaptureEditorCanvas::placeEntry() {
    if (!m_textPoint || !m_layout) {
        releaseEntry();
        return;
    }
    const QPointF at = m_layout->toView(*m_textPoint);
    // The text size is in picture pixels and is scaled to canvas points, with 12 as the smallest
    // so that typing stays readable. A size of 40 at scale 0.25 would be 10 and shows at 12.
    const double fontSize = std::max(12.0, CaptureDrawing::textSize(m_style, unit()) * m_layout->scale);
    // The text being typed shows at the size it will have in the picture, not the desktop's.
    QFont font = m_entry->font();
    font.setPixelSize(static_cast<int>(std::lround(fontSize)));
    font.setWeight(QFont::DemiBold);
    m_entry->setFont(font);
    const ScreenshotInk& ink = m_style.ink;
    // A weighted brightness picks black text on a light label and white on a dark one. Full yellow
    // (1, 1, 0) gives 0.886 and black; full red gives 0.299 and white.
    const bool light = 0.299 * ink.red + 0.587 * ink.green + 0.114 * ink.blue > 0.5;
    const QColor text = m_style.labelled ? (light ? Qt::black : Qt::white) : inkColour(ink);
    const QColor back = m_style.labelled ? inkColour(ink) : QColor(255, 255, 255, 217);
    m_entry->setStyleSheet(QStringLiteral("QPlainTextEdit { color: %1; background: %2; border: 1.5px solid palette(highlight); "
                                          "border-radius: 6px; }")
                               .arg(text.name(QColor::HexArgb), back.name(QColor::HexArgb)));
    // The entry takes the room up to the picture's right edge, between 120 and 360. With 50 left
    // it is still 120 wide and reaches past the edge.
    const int width = static_cast<int>(std::clamp(m_layout->picture.right() - at.x(), 120.0, 360.0));
    const int lines = std::max(1, m_entry->document()->lineCount());
    // The extra 16 holds the document margin of 6 above and below and the border of 1.5 on both
    // sides.
    const int height = static_cast<int>(lines * QFontMetricsF(font).lineSpacing() + 16);
    m_entry->setGeometry(QRect(at.toPoint(), QSize(width, height)));
}

bool CaptureEditorCanvas::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_entry && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // With Shift held the key passes on to the entry and starts a new line. Otherwise true is
        // returned, so the Return that commits is not typed as well.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
            commitText();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            closeText();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CaptureEditorCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = event->position();
    // Start and current point are the same here, which begins the stroke or drag at once. Shift is
    // read from each event, so it can be pressed or let go during a drag.
    dragChanged(*m_pressed, event->position(), event->modifiers() & Qt::ShiftModifier);
}

void CaptureEditorCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (m_pressed)
        dragChanged(*m_pressed, event->position(), event->modifiers() & Qt::ShiftModifier);
    else
        updateHover(event->position());
}

void CaptureEditorCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_pressed)
        return QWidget::mouseReleaseEvent(event);
    const QPointF start = *m_pressed;
    // The press is over before the edit is made, so code reached through the signals of dragEnded
    // sees no drag in progress.
    m_pressed.reset();
    dragEnded(start, event->position(), event->modifiers() & Qt::ShiftModifier);
    // Brings the hover preview back at once after a click, already with the next step number.
    updateHover(event->position());
}

void CaptureEditorCanvas::leaveEvent(QEvent* event) {
    updateHover(std::nullopt);
    QWidget::leaveEvent(event);
}

void CaptureEditorCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!m_layout || m_picture.isNull())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF picture = m_layout->picture;
    // Three faint rectangles, 3, 2 and 1 points larger than the picture and moved down by 3,
    // overlap into a soft shadow that is darkest near the picture. They are painted first, so the
    // picture covers their middle.
    for (int i = 3; i >= 1; --i)
        KitShapes::fillInBands(painter, picture.translated(0, 3).adjusted(-i, -i, i, i), QColor(0, 0, 0, 10));
    paintCheckerboard(painter, picture);
    painter.drawImage(picture, m_picture);
    if (m_tool != CaptureEditorTool::select)
        paintPreview(painter);
}

void CaptureEditorCanvas::paintPreview(QPainter& painter) const {
    const double s = m_layout->scale;
    // Tool sizes are in picture pixels; times the scale they give the preview the width the edit
    // will have on screen.
    const double lw = CaptureDrawing::lineWidth(m_style, unit()) * s;
    const QColor ink = inkColour(m_style.ink);
    const QRectF picture = m_layout->picture;
    const QColor accent = palette().color(QPalette::Highlight);
    if (m_drag) {
        const QPointF a = m_layout->toView(m_drag->first);
        const QPointF b = m_layout->toView(m_drag->second);
        // A drag up or to the left gives a negative width or height, which normalized() turns into
        // a proper rectangle.
        const QRectF box = QRectF(a, b).normalized();
        const auto darkenAround = [&](const QPainterPath& hole, double opacity) {
            QPainterPath path;
            path.addRect(picture);
            path.addPath(hole);
            // With the odd-even rule the area inside both the picture and the hole counts twice
            // and stays unfilled, so just the surroundings darken.
            path.setFillRule(Qt::OddEvenFill);
            painter.fillPath(path, QColor(0, 0, 0, static_cast<int>(255 * opacity)));
        };
        switch (m_tool) {
        case CaptureEditorTool::arrow:
            // The head is four line widths long but at least 10. A width of 2 would give 8 and
            // gets 10.
            painter.strokePath(arrowPath(a, b, std::max(4 * lw, 10.0), m_style.curved),
                               QPen(ink, std::max(lw, 1.5), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            break;
        case CaptureEditorTool::line:
            painter.setPen(QPen(ink, std::max(lw, 1.5), Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
            painter.drawLine(a, b);
            break;
        case CaptureEditorTool::box:
        case CaptureEditorTool::ellipse: {
            const QPainterPath path = outlinePath(
                m_tool == CaptureEditorTool::ellipse ? ScreenshotShapeKind::oval : m_style.boxShape, box, lw);
            painter.fillPath(path, inkColour(m_style.ink, m_style.fill / 100.0));
            painter.strokePath(path, QPen(ink, std::max(lw, 1.5), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            break;
        }
        case CaptureEditorTool::highlight:
            painter.fillRect(box, inkColour(m_style.highlightInk, m_style.highlightStrength / 100.0));
            break;
        case CaptureEditorTool::blur: {
            painter.fillRect(box, QColor(255, 255, 255, 90));
            // No blur is computed for the preview; a grey veil stands for it and thickens with the
            // strength. Strength 6 gives 6 / 30 + 0.1 = 0.3.
            painter.fillRect(box, QColor(128, 128, 128, static_cast<int>(255 * std::min(1.0, m_style.blurStrength / 30 + 0.1))));
            QPen dashed(Qt::white, 1);
            dashed.setDashPattern({4, 3});
            painter.setPen(dashed);
            painter.drawRect(box);
            break;
        }
        case CaptureEditorTool::spotlight: {
            // A line of 0 gives a rectangular spot sharp corners.
            const QPainterPath spot = outlinePath(m_style.spotShape, box, 0);
            darkenAround(spot, m_style.dim / 100);
            painter.strokePath(spot, QPen(QColor(255, 255, 255, 204), 1));
            break;
        }
        case CaptureEditorTool::blackOut: {
            painter.fillRect(box, inkColour(m_style.coverInk));
            QPen dashed(accent, 1);
            dashed.setDashPattern({4, 3});
            painter.setPen(dashed);
            painter.drawRect(box);
            break;
        }
        case CaptureEditorTool::crop: {
            // m_drag holds the raw end, so the crop's ratio and the picture's limits are applied
            // here, in pixels, before the end is mapped to the canvas.
            const QPointF end = CaptureDrawing::constrainedCropEnd(m_style.cropShape, m_drag->first, m_drag->second,
                                                                   m_layout->imageSize);
            const QRectF crop = QRectF(a, m_layout->toView(end)).normalized();
            QPainterPath hole;
            hole.addRect(crop);
            darkenAround(hole, 0.5);
            painter.setPen(QPen(Qt::white, 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(crop);
            // Sizes are cut to whole pixels: a drag of 120.7 by 80.2 reads 120 × 80.
            const QString label = QStringLiteral("%1 × %2")
                                      .arg(static_cast<qint64>(std::abs(m_drag->first.x() - end.x())))
                                      .arg(static_cast<qint64>(std::abs(m_drag->first.y() - end.y())));
            QFont font = KitFont::make(11, QFont::DemiBold);
            painter.setFont(font);
            const QSizeF text = QFontMetricsF(font).size(0, label);
            const QRectF capsule(crop.topLeft() + QPointF(6, 6), text + QSizeF(12, 4));
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 153));
            painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
            painter.setPen(Qt::white);
            painter.drawText(capsule, Qt::AlignCenter, label);
            break;
        }
        default:
            break;
        }
    }
    // A single point has no length to stroke, so the preview starts with the second one.
    if ((m_tool == CaptureEditorTool::pen || m_tool == CaptureEditorTool::marker) && m_pen.size() >= 2) {
        QPainterPath stroke(m_layout->toView(m_pen.first()));
        for (qsizetype i = 1; i < m_pen.size(); ++i)
            stroke.lineTo(m_layout->toView(m_pen[i]));
        const bool marker = m_tool == CaptureEditorTool::marker;
        // The stroke is painted as one path, so the translucent marker does not darken where it
        // crosses itself.
        painter.strokePath(stroke, QPen(marker ? inkColour(m_style.ink, 0.4) : ink,
                                        marker ? std::max(CaptureDrawing::markerWidth(m_style, unit()) * s, 1.5)
                                               : std::max(lw, 1.5),
                                        Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
    if (!m_drag && m_hover) {
        const QPointF h = m_layout->toView(*m_hover);
        if (m_tool == CaptureEditorTool::number) {
            const double d = CaptureDrawing::stepDiameter(m_style, unit()) * s;
            const QRectF circle(h - QPointF(d / 2, d / 2), QSizeF(d, d));
            painter.setPen(Qt::NoPen);
            painter.setBrush(inkColour(m_style.ink, 0.55));
            painter.drawEllipse(circle);
            // A step's number fills its disc, which is drawn at the picture's scale.
            QFont font = painter.font();
            // The digits are half the disc's diameter high, and at least 1 because Qt refuses a
            // pixel size of 0.
            font.setPixelSize(std::max(1, static_cast<int>(0.5 * d)));
            font.setBold(true);
            painter.setFont(font);
            painter.setPen(Qt::white);
            painter.drawText(circle, Qt::AlignCenter, QString::number(m_number));
        } else if (m_tool == CaptureEditorTool::magnify) {
            const double r = CaptureDrawing::magnifierRadius(m_style, unit()) * s;
            const QRectF circle(h - QPointF(r, r), QSizeF(2 * r, 2 * r));
            painter.setBrush(Qt::NoBrush);
            // A dark ring of 4 lies under a white one of 2, leaving a dark edge of 1 on each side,
            // so the circle shows on light and dark pictures alike.
            painter.setPen(QPen(QColor(0, 0, 0, 102), 4));
            painter.drawEllipse(circle);
            painter.setPen(QPen(Qt::white, 2));
            painter.drawEllipse(circle);
        }
    }
}

} // namespace talvorn
