/*
 * Draws the editor's tool buttons, lines them up in a toolbar and turns letter keys into tool
 * picks. A click runs the button's action, which makes the toolbar move its selection through
 * setCurrent and then emit picked. The toolbar paints the accent plate itself, as one rectangle,
 * m_highlight, that slides between buttons, while the buttons above it only change their ink.
 * ToolKeys works apart from the toolbar: it filters the application's key presses and hands
 * letters to its own callback.
 */
#include "TALVORN/capture/editor/EditorToolButton.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/V3Motion.h"
#include "platform/appearance/Appearance.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QTextEdit>
#include <QVariantAnimation>

namespace talvorn {
namespace {

// The symbol table of the kit lacks some of the tools' symbols; these of the same meaning stand in.
QString drawnSymbol(const char* symbol) {
    static const QHash<QString, QString> standIns{
        {QStringLiteral("arrow.up.right"), QStringLiteral("arrow.up.forward")},
        {QStringLiteral("line.diagonal"), QStringLiteral("minus")},
        {QStringLiteral("rectangle.fill.on.rectangle.fill"), QStringLiteral("sun.max.fill")},
        {QStringLiteral("drop.halffull"), QStringLiteral("eye.slash")},
        {QStringLiteral("flashlight.on.fill"), QStringLiteral("sun.max")},
    };
    const QString name = QString::fromUtf8(symbol);
    return standIns.value(name, name);
}

} // namespace

EditorToolButton::EditorToolButton(CaptureEditorTool tool, bool labels, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), m_tool(tool), m_labels(labels), m_action(std::move(action)) {
    const auto& t = editortools::texts(tool);
    setToolTip(editortools::toolTip(tool));
    setAccessibleName(QString::fromUtf8(t.title));
    // A click must not toggle a state of its own; the selection is left to setSelected.
    setCheckable(false);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::clicked, this, [this] {
        ++m_picks;
        if (m_action)
            m_action();
        update();
    });
}

QSize EditorToolButton::sizeHint() const { return m_labels ? QSize(48, 47) : QSize(34, 34); }

// The toolbar calls this on all its buttons at each pick; the early return means that only those
// whose state flips are repainted.
void EditorToolButton::setSelected(bool selected) {
    if (m_selected == selected)
        return;
    m_selected = selected;
    // The accessible "selected" trait: a checked state for assistive tools.
    setCheckable(true);
    setChecked(selected);
    setCheckable(false);
    update();
}

void EditorToolButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    m_hovering = true;
    update();
}

void EditorToolButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    m_hovering = false;
    update();
}

void EditorToolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto appearance = KitEnvironment::appearance(this);
    const QColor accent = KitSystemColors::accent().resolve(appearance);
    // A selected face is 2 pixels shorter to leave room for the shadow drawn 2 pixels lower: with
    // labels the button is 47 high, the face ends at 45 and the shadow at 47. plateOf takes off
    // the same 2 pixels.
    const QRectF face = QRectF(rect()).adjusted(0, 0, 0, m_selected ? -2 : 0);
    QPainterPath shape;
    shape.addRoundedRect(face, 10, 10);
    if (m_selected && !m_plateByPicker) {
        QColor shadow = accent;
        shadow.setAlphaF(0.35f);
        painter.fillPath(shape.translated(0, 2), shadow);
        painter.fillPath(shape, accent);
    } else if (m_hovering) {
        QColor tint = accent;
        tint.setAlphaF(0.12f);
        painter.fillPath(shape, tint);
    }
    const QColor ink = m_selected ? QColor(Qt::white) : m_hovering ? accent : KitSystemColors::label().resolve(appearance);
    const auto& t = editortools::texts(m_tool);
    const qreal symbolSide = KitSymbols::sideForFont(m_labels ? 15 : 14);
    if (m_labels) {
        KitSymbols::paint(painter, QRectF(0, 5, face.width(), symbolSide + 2), drawnSymbol(t.symbol), symbolSide, ink);
        QFont font = KitFont::make(9, QFont::DemiBold);
        const QString label = QString::fromUtf8(t.shortTitle);
        // A labelled button is 48 wide, so a title over 44 pixels is set at 7.2 instead of 9. The
        // smaller text is not measured again.
        if (QFontMetricsF(font).horizontalAdvance(label) > face.width() - 4)
            font = KitFont::make(9 * 0.8, QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(ink);
        painter.drawText(QRectF(2, 8 + symbolSide, face.width() - 4, 14), Qt::AlignHCenter | Qt::AlignTop, label);
    } else {
        KitSymbols::paint(painter, face, drawnSymbol(t.symbol), symbolSide, ink);
    }
    // The badge shows the tool's key as a hint, so it is left off the tool already selected.
    if (m_hovering && !m_selected) {
        const QRectF badge(width() - 15, 2, 13, 13);
        QPainterPath pill;
        pill.addRoundedRect(badge, 3.5, 3.5);
        painter.fillPath(pill, KitSystemColors::secondaryLabel().withOpacity(0.16).resolve(appearance));
        painter.setFont(KitFont::make(8.5, QFont::Bold, KitFont::Design::rounded));
        painter.setPen(KitSystemColors::secondaryLabel().resolve(appearance));
        painter.drawText(badge, Qt::AlignCenter, QString(QChar(QLatin1Char(t.key)).toUpper()));
    }
}

// ---- keys ----

ToolKeys::ToolKeys(QWidget* window, Pick pick, QObject* parent)
    : QObject(parent), m_window(window), m_pick(std::move(pick)) {
    // Installed on the application, the filter sees events for every object in it, whichever
    // widget has the focus; letterFor narrows them down to one window.
    qApp->installEventFilter(this);
}

ToolKeys::~ToolKeys() { qApp->removeEventFilter(this); }

std::optional<QChar> ToolKeys::letterFor(QObject* target, const QKeyEvent& event) const {
    auto* widget = qobject_cast<QWidget*>(target);
    // Qt also delivers key presses to the QWindow, which is not a widget, so the cast drops that
    // round. Comparing top-level windows leaves out keys typed in other windows and dialogs.
    if (!m_window || !widget || widget->window() != m_window->window())
        return std::nullopt;
    // Shift is let through, and toLower below makes "R" and "r" the same letter.
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return std::nullopt;
    // Somebody is typing: letters belong to the field.
    const QWidget* focus = m_window->window()->focusWidget();
    if (qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QTextEdit*>(focus) ||
        qobject_cast<const QPlainTextEdit*>(focus) || qobject_cast<const QAbstractSpinBox*>(focus) ||
        (qobject_cast<const QComboBox*>(focus) && static_cast<const QComboBox*>(focus)->isEditable()))
        return std::nullopt;
    const QString text = event.text();
    // Arrow keys carry no text and Escape carries a control character, so both stop here. Digits
    // and punctuation pass and are left for m_pick to refuse.
    if (text.isEmpty() || !text.at(0).isPrint())
        return std::nullopt;
    return text.at(0).toLower();
}

bool ToolKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !m_pick)
        return false;
    const auto letter = letterFor(watched, *static_cast<QKeyEvent*>(event));
    // True swallows the key press, so it is returned only when m_pick takes the letter. An ignored
    // key travels on to the parent widgets and passes this filter again each time, so m_pick can
    // be asked more than once and should change nothing when it returns false.
    return letter && m_pick(*letter);
}

// ---- toolbar ----

CaptureEditorToolbar::CaptureEditorToolbar(bool labels, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("captureEditorTools"));
    auto* row = new QHBoxLayout(this);
    // Room for the plate's shadow below it.
    row->setContentsMargins(6, 6, 6, 10);
    row->setSpacing(2);
    bool first = true;
    for (const auto& group : editortools::groups()) {
        if (!first) {
            auto* rule = new QFrame;
            rule->setFrameShape(QFrame::VLine);
            rule->setFixedHeight(labels ? 30 : 22);
            row->addSpacing(3);
            row->addWidget(rule, 0, Qt::AlignVCenter);
            row->addSpacing(3);
        }
        first = false;
        for (const CaptureEditorTool tool : group) {
            auto* button = new EditorToolButton(tool, labels, [this, tool] {
                // The selection moves before the signal goes out, so listeners to picked already
                // find the new tool current.
                setCurrent(tool);
                emit picked(tool);
            });
            button->setPlateDrawnByPicker(true);
            row->addWidget(button);
            m_buttons.append(button);
        }
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Sets the first tool without emitting picked. The toolbar is not visible yet, so the plate is
    // placed without a slide, and resizeEvent places it again once the buttons have their
    // positions.
    setCurrent(CaptureEditorTool::select);
}

void CaptureEditorToolbar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plate = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -4.5);
    // Four shapes, each a pixel larger all round, are laid over each other at alpha 9 of 255. The
    // darkness adds up where they overlap, so the shadow fades outwards.
    for (int i = 1; i <= 4; ++i)
        painter.fillPath([&] {
            QPainterPath shadow;
            shadow.addRoundedRect(plate.translated(0, 4).adjusted(-i, -i, i, i), 18 + i, 18 + i);
            return shadow;
        }(), QColor(0, 0, 0, 9));
    QPainterPath path;
    path.addRoundedRect(plate, 18, 18);
    const auto appearance = KitEnvironment::appearance(this);
    QColor glass = KitSystemColors::windowBackground().resolve(appearance);
    glass.setAlpha(235);
    painter.fillPath(path, glass);
    painter.strokePath(path, QPen(KitSystemColors::separator().resolve(appearance), 0.5));
    // Qt paints a parent before its children, so the plate drawn below lies under the buttons'
    // symbols and titles.
    if (m_highlight.isEmpty())
        return;
    const QColor accent = KitSystemColors::accent().resolve(appearance);
    QColor shadow = accent;
    shadow.setAlphaF(0.35f);
    QPainterPath selection;
    selection.addRoundedRect(m_highlight, 10, 10);
    painter.fillPath(selection.translated(0, 2), shadow);
    painter.fillPath(selection, accent);
}

namespace {

constexpr double pickResponse = 0.32;
constexpr double pickDamping = 0.78;

// QEasingCurve accepts only a plain function here, so the spring's numbers are constants outside
// it. Progress from 0 to 1 is turned into seconds: 0.5 asks for the position at half the settling
// time. setCurrent must use the same settling time as duration, or the spring would run too fast
// or too slow.
qreal pickSpring(qreal progress) {
    static const double settle = V3Motion::springSettleSeconds(pickResponse, pickDamping);
    return V3Motion::springPosition(pickResponse, pickDamping, progress * settle);
}

} // namespace

// Gives an empty rectangle for a tool without a button, and paintEvent then draws no plate.
QRectF CaptureEditorToolbar::plateOf(CaptureEditorTool tool) const {
    const EditorToolButton* chosen = button(tool);
    return chosen ? QRectF(chosen->geometry()).adjusted(0, 0, 0, -2) : QRectF();
}

void CaptureEditorToolbar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A running slide would go on towards the place the button had before the resize, so it is
    // stopped and the plate jumps to the new one.
    if (m_slide)
        m_slide->stop();
    m_highlight = plateOf(m_current);
}

void CaptureEditorToolbar::setCurrent(CaptureEditorTool tool) {
    m_current = tool;
    for (auto* button : m_buttons)
        button->setSelected(button->tool() == tool);
    const QRectF target = plateOf(tool);
    if (!m_slide) {
        m_slide = new QVariantAnimation(this);
        connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& shown) {
            m_highlight = shown.toRectF();
            update();
        });
    }
    // Stopping keeps m_highlight where it was last shown. A pick made during a slide therefore
    // starts from that point and does not jump back to the previous button.
    m_slide->stop();
    QEasingCurve spring(QEasingCurve::Custom);
    spring.setCustomType(pickSpring);
    V3Motion::configure(*m_slide, KitAnimation{int(V3Motion::springSettleSeconds(pickResponse, pickDamping) * 1000), spring},
                        KitEnvironment::appearance(this).reduceMotion);
    // With no duration, a hidden toolbar or no plate to start from, there is nothing to animate,
    // so the plate goes straight to its target.
    if (m_slide->duration() == 0 || !isVisible() || m_highlight.isEmpty()) {
        m_highlight = target;
        update();
        return;
    }
    m_slide->setStartValue(m_highlight);
    m_slide->setEndValue(target);
    m_slide->start();
}

EditorToolButton* CaptureEditorToolbar::button(CaptureEditorTool tool) const {
    for (auto* b : m_buttons)
        if (b->tool() == tool)
            return b;
    return nullptr;
}

} // namespace talvorn
