/*
 * Lays out a sheet as header, divider and body, and passes clicks and keys on to the callbacks it
 * was given. Whether actions are present decides the set of buttons, and rebuildButtons() makes
 * that set anew at construction and on each setActions(). Return and Escape become clicks on those
 * same buttons, so mouse and keyboard share one path. The size limits come from the host window
 * and the screen, and showEvent() applies them again on each show.
 */
#include "TALVORN/kit/V3SheetFrame.h"

#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitScreenFit.h"
#include "TALVORN/kit/KitStyle.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace talvorn {

namespace {

constexpr int buttonHeight = 28;

QPushButton* makeButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    // An auto-default button in a dialog can claim Return for itself; here the frame's
    // keyPressEvent() picks the button.
    button->setAutoDefault(false);
    button->setMinimumHeight(buttonHeight);
    button->setFont(V3Palette::body());
    return button;
}

} // namespace

V3SheetFrame::V3SheetFrame(const QString& title, bool scrollsItself, std::optional<V3SheetActions> actions,
                           std::function<void()> done, QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_title(title)
    , m_actions(std::move(actions))
    , m_doneAction(std::move(done))
    , m_content(content) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(24, 16, 24, 16);
    // Starts empty; rebuildButtons() at the end of the constructor sets the text, since the
    // actions may bring their own title.
    m_heading = new KitText(QString(), KitFont::make(17, QFont::Bold, KitFont::Design::rounded),
                            KitSystemColors::label(), header);
    m_heading->setMaxLines(1);
    m_heading->setHeading(true);
    headerLayout->addWidget(m_heading, 0, Qt::AlignVCenter);
    headerLayout->addStretch(1);
    m_buttonRow = new QWidget(header);
    auto* buttons = new QHBoxLayout(m_buttonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    headerLayout->addWidget(m_buttonRow, 0, Qt::AlignVCenter);
    layout->addWidget(header);
    layout->addWidget(new KitDivider(this));

    // Without content an empty widget stands in, so the layout below and content() have a widget
    // to work with.
    QWidget* body = content ? content : new QWidget(this);
    m_content = body;
    if (scrollsItself) {
        layout->addWidget(body, 1);
    } else {
        auto* scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroll->viewport()->setAutoFillBackground(false);
        auto* padded = new QWidget(scroll);
        padded->setAutoFillBackground(false);
        auto* paddedLayout = new QVBoxLayout(padded);
        // The padding lies inside the scrolled widget, so it moves with the content instead of
        // framing the viewport.
        paddedLayout->setContentsMargins(24, 24, 24, 24);
        paddedLayout->addWidget(body);
        // Takes up the spare height, so short content stays at the top.
        paddedLayout->addStretch(1);
        scroll->setWidget(padded);
        m_scroll = scroll;
        layout->addWidget(scroll, 1);
    }

    setMinimumSize(minimumWidth, minimumHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setFocusPolicy(Qt::StrongFocus);
    // Comes last because it needs the heading and the button row to exist.
    rebuildButtons();
}

void V3SheetFrame::setActions(std::optional<V3SheetActions> actions) {
    m_actions = std::move(actions);
    rebuildButtons();
}

void V3SheetFrame::setHostWindow(QWidget* window) {
    m_hostWindow = window;
    setMaximumHeight(limit());
    updateGeometry();
}

QString V3SheetFrame::headingText() const {
    return m_heading->text();
}

void V3SheetFrame::focusFirstControl() {
    const auto firstIn = [this](const QWidget* within) -> QWidget* {
        // The focus chain is a ring, so the walk ends when it comes back to the frame.
        // isVisibleTo() asks whether the widget would show along with the frame, which also works
        // before the sheet is on screen.
        for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
            if (within->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(this))
                return w;
        return nullptr;
    };
    QWidget* first = m_content ? firstIn(m_content) : nullptr;
    if (!first)
        first = firstIn(this);
    (first ? first : this)->setFocus(Qt::TabFocusReason);
}

void V3SheetFrame::rebuildButtons() {
    m_heading->setText(m_actions && m_actions->title ? *m_actions->title : m_title);
    // A button may be rebuilding its own frame from its click handler: let it finish first.
    for (QPushButton* button : {m_done, m_cancel, m_primary}) {
        if (button) {
            // Hidden and taken out of the row at once, because deletion waits for the event loop
            // and the old buttons would otherwise stand beside the new ones.
            button->hide();
            m_buttonRow->layout()->removeWidget(button);
            button->deleteLater();
        }
    }
    // Cleared so that stylePrimary() and the key handling cannot reach a button that awaits
    // deletion.
    m_done = m_cancel = m_primary = nullptr;
    auto* buttons = static_cast<QHBoxLayout*>(m_buttonRow->layout());
    if (m_actions) {
        m_cancel = makeButton(QStringLiteral("Cancel"), m_buttonRow);
        m_primary = makeButton(m_actions->primary, m_buttonRow);
        m_primary->setEnabled(m_actions->enabled);
        stylePrimary();
        connect(m_cancel, &QPushButton::clicked, this, [this] {
            if (m_actions && m_actions->cancel)
                m_actions->cancel();
        });
        connect(m_primary, &QPushButton::clicked, this, [this] {
            if (m_actions && m_actions->enabled && m_actions->run)
                m_actions->run();
        });
        buttons->addWidget(m_cancel);
        buttons->addWidget(m_primary);
    } else {
        m_done = makeButton(QStringLiteral("Done"), m_buttonRow);
        connect(m_done, &QPushButton::clicked, this, [this] {
            if (m_doneAction)
                m_doneAction();
        });
        buttons->addWidget(m_done);
    }
}

void V3SheetFrame::stylePrimary() {
    if (!m_primary)
        return;
    // The style paints the prominent role (the accent behind white text) in both appearances.
    KitStyle::setProminent(*m_primary);
}

bool V3SheetFrame::event(QEvent* event) {
    // Restyles the primary button when the kit's environment changes; on a sheet with only Done
    // there is none and the call does nothing.
    if (event->type() == KitEnvironment::changeEventType())
        stylePrimary();
    return QWidget::event(event);
}

int V3SheetFrame::heightLimit(const QWidget* mainWindow) {
    const QWidget* window = mainWindow ? mainWindow : QApplication::activeWindow();
    if (!window)
        return 760;
    // A window 900 high allows 840; one 500 high would allow 440, so the minimum of 460 applies.
    return std::max(minimumHeight, window->frameGeometry().height() - 60);
}

int V3SheetFrame::limit() const {
    // The screen has the last word: heightLimit() does not go below 460, but a screen with room
    // for 430 brings the limit down to 430.
    return std::min(heightLimit(m_hostWindow.data()), screenRoom().height());
}

QSize V3SheetFrame::screenRoom() const {
    // The host window's screen counts when there is a host, otherwise the frame's own.
    const QRect area = KitScreenFit::availableArea(m_hostWindow ? *m_hostWindow : static_cast<const QWidget&>(*this));
    // An empty area gives nothing to measure against, so the frame is left unbounded by the
    // screen.
    if (area.isEmpty())
        return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    // What the window manager's frame leaves of the screen's available area.
    return KitScreenFit::room(area);
}

QSize V3SheetFrame::sizeHint() const {
    // With ample screen room, a host 900 high gives 780 by 700, and one 600 high gives 780 by 540.
    return QSize(idealWidth, std::min(limit(), idealHeight)).boundedTo(screenRoom());
}

QSize V3SheetFrame::minimumSizeHint() const {
    // The minimum gives way on a screen smaller than it (a small screen at scale 2).
    return QSize(minimumWidth, minimumHeight).boundedTo(screenRoom());
}

void V3SheetFrame::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        // A text field passes Return on after doing its own action with it (QLineEdit emits returnPressed,
        // then ignores the key): that Return applied the field and must not close the sheet too. An
        // action sheet's primary button still answers it, as a form's default button does.
        const QWidget* focus = QApplication::focusWidget();
        const bool fromField = focus && isAncestorOf(focus) &&
                               (qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QAbstractSpinBox*>(focus));
        // With actions the primary button answers, even from a field. Without them Done answers,
        // unless the key came from a field, which leaves no target.
        QPushButton* target = m_actions ? m_primary : (fromField ? nullptr : m_done);
        if (target && target->isEnabled())
            target->click();
        // Accepted even when nothing was clicked, so that Return does not travel on to a parent
        // such as a dialog that would act on it.
        event->accept();
        return;
    }
    // Escape is the way out: Cancel where the sheet has one, Done where Done is all it has.
    if (key == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        QPushButton* out = m_actions ? m_cancel : m_done;
        // With no enabled button to press, Escape falls through to the base class.
        if (out && out->isEnabled()) {
            out->click();
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void V3SheetFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), V3Palette::window().resolve(KitEnvironment::appearance(this)));
}

void V3SheetFrame::showEvent(QShowEvent* event) {
    // Replaces the fixed 640 by 460 from the constructor, which would not give way on a small
    // screen. Both bounds are cut to the same screen room and the limit starts from at least 460,
    // so the minimum height does not exceed the maximum.
    setMinimumSize(minimumSizeHint());
    setMaximumHeight(limit());
    QWidget::showEvent(event);
}

} // namespace talvorn
