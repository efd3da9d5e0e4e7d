/*
 * Keeps a row of widgets in step with three values set from outside (title, shortcut, registration
 * state) and one it flips itself, whether it is recording. Each setter stores its value and calls
 * refresh(), which rebuilds texts, visibility and accessibility from all four. startRecording()
 * hands over to the capture view, whose capture and cancel handlers go through finishRecording()
 * before they emit anything, so listeners find the control already idle. A captured shortcut is
 * only requested through changeRequested; the button shows it once the owner calls setShortcut().
 */
#include "TALVORN/shortcuts/ShortcutRecorderButton.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/V3Palette.h"
#include "TALVORN/shortcuts/ShortcutCaptureView.h"
#include "platform/appearance/Appearance.h"

#include <algorithm>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace talvorn {

namespace {

constexpr qreal conflictSymbolSide = 14;
constexpr qreal clearSymbolSide = 14;

} // namespace

ShortcutRecorderButton::ShortcutRecorderButton(const QString& actionTitle, QWidget* parent)
    : QWidget(parent)
    , m_actionTitle(actionTitle)
    , m_conflictMark(new QLabel(this))
    , m_recordButton(new QPushButton(this))
    , m_clearButton(new QToolButton(this))
    , m_captureView(new ShortcutCaptureView(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->addWidget(m_conflictMark, 0, Qt::AlignVCenter);
    layout->addWidget(m_recordButton, 0, Qt::AlignVCenter);
    layout->addWidget(m_clearButton, 0, Qt::AlignVCenter);

    m_conflictMark->setToolTip(QStringLiteral("This shortcut is already in use."));
    // 14 + 2 gives a label of 16 by 16, one pixel of room on each side of the symbol.
    m_conflictMark->setFixedSize(int(conflictSymbolSide) + 2, int(conflictSymbolSide) + 2);
    m_conflictMark->setAlignment(Qt::AlignCenter);

    m_recordButton->setMinimumWidth(minimumButtonWidth);
    // In a dialog, push buttons are auto-default and react to Return; without this, Return could
    // start a recording.
    m_recordButton->setAutoDefault(false);
    // A click must not take the focus from the capture view: while recording, clicking the button
    // again changes nothing.
    m_recordButton->setFocusPolicy(Qt::TabFocus);

    m_clearButton->setAutoRaise(true);
    m_clearButton->setFixedSize(clearButtonSide, clearButtonSide);
    m_clearButton->setIconSize(QSize(int(clearSymbolSide), int(clearSymbolSide)));
    m_clearButton->setToolTip(QStringLiteral("Clear Shortcut"));
    m_clearButton->setCursor(Qt::ArrowCursor);

    // Behind the row, centred; it only listens.
    m_captureView->lower();

    connect(m_recordButton, &QPushButton::clicked, this, &ShortcutRecorderButton::startRecording);
    // Clearing is a request with no value: m_shortcut stays as it is until the owner sets it. The
    // guard matches refresh(), which disables the button while recording.
    connect(m_clearButton, &QToolButton::clicked, this, [this] {
        if (!m_recording)
            emit changeRequested(std::nullopt);
    });
    // The request goes out before recordingChanged(false), so an owner that pauses its shortcuts
    // during recording learns of the change before it is told to resume them. An empty shortcut
    // passes through as a request to clear.
    m_captureView->setCaptureHandler([this](const std::optional<KeyboardShortcut>& shortcut) {
        finishRecording();
        emit changeRequested(shortcut);
        emit recordingChanged(false);
    });
    m_captureView->setCancelHandler([this] {
        finishRecording();
        emit recordingChanged(false);
    });

    // No setter or change event has run yet, so the first texts and symbols have to be made here.
    refresh();
    refreshSymbols();
}

// The handlers capture this, so they are taken out before the capture stops. finishRecording() is
// bypassed, which leaves out the refresh and the focus change. The signal is still delivered
// because connections last until the QObject base is destroyed, after this body.
ShortcutRecorderButton::~ShortcutRecorderButton() {
    m_captureView->setCaptureHandler(nullptr);
    m_captureView->setCancelHandler(nullptr);
    if (m_recording) {
        m_captureView->stopCapturing();
        m_recording = false;
        emit recordingChanged(false);
    }
}

void ShortcutRecorderButton::setActionTitle(const QString& title) {
    if (title == m_actionTitle)
        return;
    m_actionTitle = title;
    refresh();
}

void ShortcutRecorderButton::setShortcut(const std::optional<KeyboardShortcut>& shortcut) {
    if (shortcut == m_shortcut)
        return;
    m_shortcut = shortcut;
    refresh();
}

void ShortcutRecorderButton::setRegistrationState(GlobalHotKeyRegistrationState state) {
    if (state == m_registrationState)
        return;
    m_registrationState = state;
    refresh();
}

void ShortcutRecorderButton::startRecording() {
    // Hidden, it would hold the keyboard with no way for the user to see or end it.
    if (m_recording || !isVisible())
        return;
    // The flag is set before the signal: a slot that calls startRecording() again returns at once,
    // and a slot that hides the control runs hideEvent(), which clears the flag and so keeps the
    // capture from starting.
    m_recording = true;
    refresh();
    emit recordingChanged(true);
    // The report above may have ended the control's life on screen; record only while it is shown.
    if (m_recording)
        m_captureView->startCapturing();
}

// Emits nothing itself: its callers report the end after it returns. The flag falls before the
// capture stops, so a hideEvent() arriving from here on returns early and does not report a second
// end.
void ShortcutRecorderButton::finishRecording() {
    m_recording = false;
    m_captureView->stopCapturing();
    refresh();
    // Ended by a key, the focus would be nowhere: it goes back to the button. Ended because the focus
    // moved elsewhere, it stays there.
    const QWidget* focus = window()->focusWidget();
    if (m_recordButton->isVisible() && (!focus || focus == m_captureView))
        m_recordButton->setFocus(Qt::OtherFocusReason);
}

void ShortcutRecorderButton::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!m_recording)
        return;
    finishRecording();
    emit recordingChanged(false);
}

// The layout does not hold the capture view, so it is placed by hand: a control of 200 by 30 puts
// its top left corner at (100, 15).
void ShortcutRecorderButton::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_captureView->move(width() / 2, height() / 2);
}

void ShortcutRecorderButton::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refreshSymbols();
}

bool ShortcutRecorderButton::event(QEvent* event) {
    if (event->type() == KitEnvironment::changeEventType())
        refreshSymbols();
    return QWidget::event(event);
}

void ShortcutRecorderButton::refresh() {
    const bool conflict = m_registrationState == GlobalHotKeyRegistrationState::conflict;
    m_conflictMark->setVisible(conflict);
    m_conflictMark->setAccessibleName(m_actionTitle + QStringLiteral(" shortcut conflict"));

    const QString display = m_shortcut ? m_shortcut->displayText() : QString();
    // The text has to be set before the minimum width below, because sizeHint() is computed from
    // it: a hint of 140 gives a minimum of 140, a hint of 60 stays at 96.
    if (m_recording)
        m_recordButton->setText(QStringLiteral("Press Shortcut…"));
    else
        m_recordButton->setText(m_shortcut ? display : QStringLiteral("Record Shortcut"));
    // A set minimum replaces the button's own, so a row short of room would cut the text to the
    // minimum: the minimum follows the text.
    m_recordButton->setMinimumWidth(std::max(minimumButtonWidth, m_recordButton->sizeHint().width()));
    m_recordButton->setAccessibleName(
        (m_recording ? QStringLiteral("Recording shortcut for ") : QStringLiteral("Record shortcut for ")) +
        m_actionTitle);
    // Qt carries no separate value for a button: the value leads the description, the hint follows.
    const QString value = m_shortcut ? display : QStringLiteral("None");
    const QString hint = m_recording
                             ? QStringLiteral("Press a shortcut, Escape to cancel, or Delete to clear it.")
                             : QStringLiteral("Starts recording a new global shortcut.");
    // With no shortcut and no recording this reads "None. Starts recording a new global shortcut."
    m_recordButton->setAccessibleDescription(value + QStringLiteral(". ") + hint);

    m_clearButton->setVisible(m_shortcut.has_value());
    m_clearButton->setEnabled(!m_recording);
    m_clearButton->setAccessibleName(QStringLiteral("Clear shortcut for ") + m_actionTitle);
}

// The colours are drawn into the pixmaps and cannot follow a later change, so both symbols are
// rendered again on a palette change and on the kit's change event.
void ShortcutRecorderButton::refreshSymbols() {
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    const qreal ratio = devicePixelRatioF();
    m_conflictMark->setPixmap(KitSymbols::pixmap(u"exclamationmark.triangle.fill", conflictSymbolSide,
                                                 V3Palette::orange().resolve(appearance), ratio));
    m_clearButton->setIcon(
        QIcon(KitSymbols::pixmap(u"xmark.circle.fill", clearSymbolSide,
                                 KitSystemColors::secondaryLabel().resolve(appearance), ratio)));
}

} // namespace talvorn
