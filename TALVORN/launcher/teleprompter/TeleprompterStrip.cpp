/*
 * Draws the scrolling script with its reading marker, edge fades and countdown, and lays a bar of
 * playback buttons over it. The buttons call the controller, and its signals come back here to lay
 * out the text, refresh the bar or start and stop the frame timer. The text is laid out apart from
 * painting, so a frame just asks the controller's motion for a position and shifts the finished
 * layout. Each paint records the position it drew, and that is where an eased move to a heard word
 * begins.
 */
#include "TALVORN/launcher/teleprompter/TeleprompterStrip.h"

#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/launcher/teleprompter/TeleprompterController.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>

namespace talvorn {

namespace {

using Kind = TeleprompterController::PhaseKind;

// Builds a flat icon button owned by `parent`. It refuses the focus so that a click leaves the
// keys with the strip's window, and its tool tip is also what button() searches by.
QToolButton* barButton(const QString& symbol, const QString& tip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(QIcon(KitSymbols::pixmap(symbol, 12, Qt::white, 2.0)));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    button->setFixedSize(24, 22);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    return button;
}

QWidget* divider(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedSize(1, 16);
    line->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.3);"));
    return line;
}

} // namespace

TeleprompterStrip::TeleprompterStrip(TeleprompterController& controller, QWidget* parent)
    : QWidget(parent), m_controller(&controller) {
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    setAccessibleName(QStringLiteral("Teleprompter"));
    // Without a margin the first line begins at the document's very top, which textTop() relies
    // on.
    m_text.setDocumentMargin(0);
    m_text.setUndoRedoEnabled(false);
    m_frames.setInterval(frameInterval);
    connect(&m_frames, &QTimer::timeout, this, [this] {
        // update() merely schedules the paint, so when updateTimeline() ends an ease and stops the
        // timer, one more paint still follows and lands exactly on the target.
        update();
        updateTimeline();
    });

    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("teleprompterControls"));
    // The background is tied to the bar's object name so that the widgets inside it do not take it
    // too.
    m_bar->setStyleSheet(QStringLiteral("#teleprompterControls { background: rgba(60,60,64,0.85); border-radius: 17px; }"
                                        "QLabel { color: rgba(255,255,255,0.85); }"));
    auto* row = new QHBoxLayout(m_bar);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(6);
    m_play = barButton(QStringLiteral("play.fill"), QStringLiteral("Go on (Space)"), m_bar);
    auto* top = barButton(QStringLiteral("backward.end.fill"), QStringLiteral("Back to the top (Ctrl+↑)"), m_bar);
    m_voice = new QLabel(m_bar);
    m_voice->setFont(KitFont::make(11, QFont::DemiBold));
    auto* slower = barButton(QStringLiteral("tortoise.fill"), QStringLiteral("Slower (↓)"), m_bar);
    m_speed = new QLabel(m_bar);
    m_speed->setFont(KitFont::make(11, QFont::DemiBold));
    m_speed->setMinimumWidth(54);
    m_speed->setAlignment(Qt::AlignCenter);
    auto* faster = barButton(QStringLiteral("hare.fill"), QStringLiteral("Faster (↑)"), m_bar);
    auto* smaller = barButton(QStringLiteral("textformat.size.smaller"), QStringLiteral("Smaller text"), m_bar);
    auto* larger = barButton(QStringLiteral("textformat.size.larger"), QStringLiteral("Larger text"), m_bar);
    auto* mirror = barButton(QStringLiteral("arrow.left.and.right.righttriangle.left.righttriangle.right"),
                             QStringLiteral("Mirror"), m_bar);
    auto* close = barButton(QStringLiteral("xmark"), QStringLiteral("Close (Esc)"), m_bar);
    QWidget* speedDivider = divider(m_bar);
    row->addWidget(m_play);
    row->addWidget(top);
    row->addWidget(divider(m_bar));
    row->addWidget(m_voice);
    row->addWidget(slower);
    row->addWidget(m_speed);
    row->addWidget(faster);
    row->addWidget(speedDivider);
    row->addWidget(smaller);
    row->addWidget(larger);
    row->addWidget(mirror);
    row->addWidget(divider(m_bar));
    row->addWidget(close);
    // These give way as a group to the voice label while the script follows the voice.
    m_speedItems = {slower, m_speed, faster};

    TeleprompterController* c = &controller;
    connect(m_play, &QToolButton::clicked, c, &TeleprompterController::togglePlayback);
    connect(top, &QToolButton::clicked, c, &TeleprompterController::backToTop);
    connect(slower, &QToolButton::clicked, c, &TeleprompterController::slower);
    connect(faster, &QToolButton::clicked, c, &TeleprompterController::faster);
    connect(smaller, &QToolButton::clicked, c, &TeleprompterController::smaller);
    connect(larger, &QToolButton::clicked, c, &TeleprompterController::larger);
    connect(mirror, &QToolButton::clicked, c, &TeleprompterController::toggleMirrored);
    connect(close, &QToolButton::clicked, c, &TeleprompterController::stop);

    connect(c, &TeleprompterController::showingChanged, this, [this] {
        // No real width is negative, so this defeats relayout()'s early return and the controller
        // is told the text height again even for an unchanged text.
        m_layoutWidth = -1;
        relayout();
        update();
    });
    connect(c, &TeleprompterController::preferencesChanged, this, [this] {
        // The font size may have changed, which needs a new layout; for the other settings
        // relayout() can return early.
        relayout();
        refreshControls();
        update();
    });
    connect(c, &TeleprompterController::phaseChanged, this, [this] {
        refreshControls();
        updateTimeline();
        update();
    });
    connect(c, &TeleprompterController::hearingChanged, this, &TeleprompterStrip::refreshControls);
    connect(c, &TeleprompterController::motionChanged, this, &TeleprompterStrip::motionChanged);
    // The signals report later changes only, so the present state is fetched once here.
    relayout();
    refreshControls();
}

// Finds a button of the bar by its exact tool tip, or returns null. The play button's tip changes
// with the phase, so it is found as "Pause (Space)" while running and as "Go on (Space)"
// otherwise.
QToolButton* TeleprompterStrip::button(const QString& toolTip) const {
    for (QToolButton* b : m_bar->findChildren<QToolButton*>()) {
        if (b->toolTip() == toolTip)
            return b;
    }
    return nullptr;
}

void TeleprompterStrip::relayout() {
    if (!m_controller)
        return;
    const qint64 font = m_controller->preferences().fontSize;
    // The floor of 100 keeps a usable wrapping width when the widget is very narrow or not yet
    // sized.
    const qreal width = std::max<qreal>(100, this->width() - 2 * inset);
    const QString text = m_controller->showing() ? m_controller->showing()->text : QString();
    if (m_layoutWidth == width && m_layoutFont == font && m_text.toPlainText() == text)
        return;
    // Laid out once per text, width or size; frames only move it.
    m_layoutWidth = width;
    m_layoutFont = font;
    m_text.setDefaultFont(KitFont::make(qreal(font), QFont::DemiBold, KitFont::Design::rounded));
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_text.setDefaultTextOption(option);
    m_text.setPlainText(text);
    // The spacing has to follow setPlainText(), which replaces the blocks. It adds a quarter of
    // the font size between lines: 7 pixels at size 28.
    QTextCursor cursor(&m_text);
    cursor.select(QTextCursor::Document);
    QTextBlockFormat block;
    block.setLineHeight(qreal(font) * 0.25, QTextBlockFormat::LineDistanceHeight);
    block.setAlignment(Qt::AlignHCenter);
    cursor.mergeBlockFormat(block);
    m_text.setTextWidth(width);
    m_textHeight = std::max<qreal>(1, m_text.size().height());
    // StripPanel::wheelEvent divides its pixels by the controller's textHeight(), so the
    // controller must hear of each new layout.
    m_controller->setTextHeight(m_textHeight);
}

// Maps a position to the y of the text's top edge: at 0 the first line starts on the reading line,
// and at 1 the text has risen until about its last line is there. With size 28 and a height of
// 1036.4 the travel is 1036.4 - 36.4 = 1000, so position 0.5 lifts the text by 500 pixels.
qreal TeleprompterStrip::textTop(qreal position) const {
    const qreal font = m_controller ? qreal(m_controller->preferences().fontSize) : 28;
    const qreal travel = std::max<qreal>(1, m_textHeight - 1.3 * font);
    return height() * readingLine - travel * position;
}

qreal TeleprompterStrip::shownPosition() const {
    if (!m_controller)
        return 0;
    const double now = m_controller->now();
    const qreal target = m_controller->motion().position(now);
    // A negative start time means that no ease is under way.
    if (m_easeStart < 0)
        return target;
    const double t = std::clamp((now - m_easeStart) * 1000.0 / easeMs, 0.0, 1.0);
    // Fast at first and slowing to the end: halfway through the time, 1 - 0.5 * 0.5 = 0.75 of the
    // way is covered, so a move from 0.2 to 0.4 stands at 0.35.
    const double eased = 1 - (1 - t) * (1 - t);
    return m_easeFrom + (target - m_easeFrom) * eased;
}

void TeleprompterStrip::motionChanged() {
    if (!m_controller)
        return;
    // A move to a heard word eases over half a second from where the strip was last drawn.
    if (m_controller->preferences().followsVoice && m_controller->motion().rate == 0 &&
        m_controller->phase().kind == Kind::running) {
        // Starting from the drawn position, not the previous target, keeps the text from jumping
        // when a new word is heard in the middle of an ease.
        m_easeFrom = m_lastShown;
        m_easeStart = m_controller->now();
    } else {
        // In the other cases, such as steady scrolling or a pause, the motion's own position is
        // shown at once.
        m_easeStart = -1;
    }
    // Has to come after m_easeStart is set, because it decides from it whether frames are needed.
    updateTimeline();
    update();
}

void TeleprompterStrip::updateTimeline() {
    if (!m_controller)
        return;
    const bool moving = m_controller->phase().kind == Kind::running && m_controller->motion().rate != 0;
    bool easing = false;
    if (m_easeStart >= 0) {
        easing = (m_controller->now() - m_easeStart) * 1000.0 < easeMs;
        if (!easing)
            m_easeStart = -1;
    }
    // Frames run while the script scrolls or eases, and not for a hidden strip.
    const bool run = (moving || easing) && isVisible();
    // Starting an active timer would restart its interval, so a burst of changes could keep
    // putting off the next frame.
    if (run && !m_frames.isActive())
        m_frames.start();
    else if (!run && m_frames.isActive())
        m_frames.stop();
}

// While paused the bar stays up without the pointer, so the way to go on remains in view.
bool TeleprompterStrip::controlsShown() const {
    return m_hovering || (m_controller && m_controller->phase().kind == Kind::paused);
}

void TeleprompterStrip::refreshControls() {
    if (!m_controller)
        return;
    const bool running = m_controller->phase().kind == Kind::running;
    m_play->setIcon(QIcon(KitSymbols::pixmap(running ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"),
                                             12, Qt::white, 2.0)));
    m_play->setToolTip(running ? QStringLiteral("Pause (Space)") : QStringLiteral("Go on (Space)"));
    const TeleprompterPreferences& p = m_controller->preferences();
    m_voice->setVisible(p.followsVoice);
    m_voice->setText(m_controller->hearing() ? QStringLiteral("Following your voice")
                                             : QStringLiteral("Starting to listen…"));
    for (QWidget* item : m_speedItems)
        item->setVisible(!p.followsVoice);
    m_speed->setText(QStringLiteral("%1 wpm").arg(p.wordsPerMinute));
    // The size depends on which items are visible and on their texts, so it is taken after those
    // are set and before the bar is centred. Its lower edge sits 10 above the strip's: a 34-high
    // bar in a 210-high strip goes to y 166.
    m_bar->adjustSize();
    m_bar->move((width() - m_bar->width()) / 2, height() - 10 - m_bar->height());
    m_bar->setVisible(controlsShown());
}

void TeleprompterStrip::resizeEvent(QResizeEvent*) {
    relayout();
    // Needed even when only the height changed and the layout stands, as the bar is placed from
    // the bottom edge.
    refreshControls();
}

void TeleprompterStrip::enterEvent(QEnterEvent*) {
    m_hovering = true;
    refreshControls();
}

void TeleprompterStrip::leaveEvent(QEvent*) {
    // Moving onto the bar does not come here, since Qt sends a widget no leave event when the
    // pointer enters its child; the bar would otherwise flicker.
    m_hovering = false;
    refreshControls();
}

void TeleprompterStrip::paintEvent(QPaintEvent*) {
    if (!m_controller)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = rect();
    // A tab hanging from the top of the screen: square top corners, round bottom ones.
    QPainterPath shape;
    shape.moveTo(frame.topLeft());
    shape.lineTo(frame.topRight());
    // Qt's angles grow counterclockwise, so -90 sweeps clockwise: from the right side to the
    // bottom here, then from the bottom to the left side. arcTo() draws the joining straight edges
    // itself.
    shape.arcTo(QRectF(frame.right() - 2 * cornerRadius, frame.bottom() - 2 * cornerRadius, 2 * cornerRadius,
                       2 * cornerRadius),
                0, -90);
    shape.arcTo(QRectF(frame.left(), frame.bottom() - 2 * cornerRadius, 2 * cornerRadius, 2 * cornerRadius), 270, -90);
    shape.closeSubpath();
    const QColor background(0, 0, 0, int(0.96 * 255));
    painter.fillPath(shape, background);
    // The clip holds for the rest of the painting, so the text, the fade and the countdown's
    // dimming stay inside the round corners.
    painter.setClipPath(shape);

    const TeleprompterPreferences& p = m_controller->preferences();
    m_lastShown = shownPosition();
    const qreal top = textTop(m_lastShown);
    painter.save();
    if (p.mirrored) {
        // Flips about the vertical centre line: in a 640-wide strip x 100 goes to 540. The restore
        // below ends it, so the marker and the countdown are not mirrored.
        painter.translate(frame.center().x(), 0);
        painter.scale(-1, 1);
        painter.translate(-frame.center().x(), 0);
    }
    painter.translate((frame.width() - m_layoutWidth) / 2, top);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, Qt::white);
    // The clip is in the document's coordinates, where the strip's top edge is at -top: with top
    // at -300 and a height of 210, the band from 300 to 510 is drawn and the layout can pass over
    // blocks outside it.
    context.clip = QRectF(0, -top, m_layoutWidth, frame.height());
    m_text.documentLayout()->draw(&painter, context);
    painter.restore();

    // The fade toward both edges: the background's colour over the text.
    QLinearGradient fade(0, 0, 0, frame.height());
    QColor clear = background;
    clear.setAlpha(0);
    fade.setColorAt(0, background);
    fade.setColorAt(0.18, clear);
    fade.setColorAt(0.8, clear);
    fade.setColorAt(1, background);
    painter.fillRect(frame, fade);

    // The current line's top is on the reading line, so 0.45 of the font size, 12.6 pixels at size
    // 28, brings the marker near its middle. It is painted after the fade so as not to be dimmed
    // by it.
    const qreal marker = frame.height() * readingLine + 0.45 * qreal(p.fontSize);
    KitSymbols::paint(painter, QRectF(8, marker - 6, 12, 12), u"arrowtriangle.right.fill", 10, QColor(255, 149, 0));

    const TeleprompterController::Phase phase = m_controller->phase();
    // Comes last so that the shade covers the script and the marker and the number stands out on
    // top.
    if (phase.kind == Kind::countdown) {
        painter.fillRect(frame, QColor(0, 0, 0, int(0.55 * 255)));
        painter.setPen(Qt::white);
        painter.setFont(KitFont::make(64, QFont::Bold, KitFont::Design::rounded));
        painter.drawText(frame, Qt::AlignCenter, QString::number(phase.count));
    }
}

} // namespace talvorn
