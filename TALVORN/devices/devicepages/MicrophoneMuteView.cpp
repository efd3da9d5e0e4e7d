/*
 * Shows the default microphone's mute state with its buttons, a running hold, a restore that
 * failed, and the shortcut recorders. Nothing is updated in place: redraw() empties the layout and
 * builds the widgets again from the controller's current state. Only the recording count, the
 * pending-redraw flag and the keep confirmation carry over between redraws. Button clicks go
 * through later(), since the redraw they lead to removes the button that was clicked. A controller
 * change that arrives while a shortcut is being recorded waits, so that the recorder in use is not
 * removed.
 */
#include "TALVORN/devices/devicepages/MicrophoneMuteView.h"

#include "TALVORN/devices/audio/MicrophoneMuteController.h"
#include "TALVORN/devices/devicepages/DevicePageColors.h"
#include "TALVORN/devices/devicepages/DevicePageLayout.h"
#include "TALVORN/kit/DSStatusStrip.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3IconButton.h"
#include "TALVORN/shortcuts/ShortcutRecorderButton.h"

#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace talvorn {

namespace {

// One row of the table below. The pointers refer to string literals, so they stay valid for the
// whole run.
struct ActionText {
    MicrophoneAction action;
    const char* title;
    const char* symbol;
    const char* description;
};

// The order here is the order of the rows in the Keys card. An action without an entry gets no
// recorder there and an empty title from titleOf().
constexpr ActionText actionTexts[] = {
    {MicrophoneAction::toggle, "Toggle Input Mute", "mic.slash", "Mute or unmute with one press, in any app."},
    {MicrophoneAction::talk, "Hold to Talk", "person.wave.2",
     "Stay muted; hold the keys to speak, let go and it's muted again."},
    {MicrophoneAction::mute, "Hold to Mute", "hand.raised", "Hold the keys to go quiet for a moment: a cough, a doorbell."},
};

QString titleOf(MicrophoneAction action) {
    for (const ActionText& text : actionTexts) {
        if (text.action == action)
            return QString::fromLatin1(text.title);
    }
    return {};
}

KitText* small(const QString& text, const AdaptiveColor& color = KitSystemColors::secondaryLabel()) {
    return new KitText(text, KitFont::make(11, QFont::Normal), color);
}

// Carried out once the click is over: the click's own button goes with the redraw it causes.
template <typename F>
void later(QObject* context, F&& work) {
    // A zero timer runs the work on the next pass of the event loop. The callers pass the view as
    // context, not the button: the work still runs if the button has gone, and is dropped if the
    // view itself is destroyed.
    QTimer::singleShot(0, context, std::forward<F>(work));
}

} // namespace

MicrophoneMuteView::MicrophoneMuteView(MicrophoneMuteController& controller, std::function<void(bool)> setShortcutRecording,
                                       QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_setShortcutRecording(std::move(setShortcutRecording)) {
    setObjectName(QStringLiteral("microphoneMuteView"));
    m_body = new QVBoxLayout(this);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(12);
    // A redraw would destroy the recorder that is taking keys, so during a recording the change is
    // only noted. The recordingChanged handler in buildKeys() catches up afterwards.
    connect(&m_controller, &MicrophoneMuteController::changed, this, [this] {
        if (m_recording > 0)
            m_redrawPending = true;
        else
            redraw();
    });
    redraw();
}

void MicrophoneMuteView::redraw() {
    // Cleared first because this pass reads the newest state, which covers any change noted during
    // a recording.
    m_redrawPending = false;
    emptyLayout(m_body);
    // A module switched off stays shown while its last work (a restore) is unfinished.
    if (!m_controller.isEnabled() && !m_controller.hasPendingWork()) {
        m_body->addStretch();
        return;
    }
    const std::optional<MicrophoneMuteState>& state = m_controller.state();
    // False also when there is no state or the mute value is absent, so the tile, headline and
    // button below must not take it as proof that the microphone is live.
    const bool muted = state && state->muted.value_or(false);
    const bool busy = m_controller.isBusy();

    auto* card = new V3Card(16);
    auto* tile = new SymbolTile(muted ? QStringLiteral("mic.slash.fill") : QStringLiteral("mic.fill"), 18,
                                muted ? KitSystemColors::red() : DevicePageColors::accentMark, QSizeF(36, 36));
    QString headline;
    // The absent mute value is tested before muted, which would otherwise show "On" for a
    // microphone whose mute can't be read. With no state at all, the headline depends on whether
    // the controller is still busy.
    if (state)
        headline = !state->muted ? QStringLiteral("Can't be muted here") : (muted ? QStringLiteral("Muted") : QStringLiteral("On"));
    else
        headline = busy ? QStringLiteral("Checking…") : QStringLiteral("Unknown");
    QWidget* texts = DevicePageLayout::column(2);
    auto* headlineText = new KitText(headline, KitFont::make(15, QFont::DemiBold), KitSystemColors::label());
    headlineText->setObjectName(QStringLiteral("microphoneHeadline"));
    texts->layout()->addWidget(headlineText);
    texts->layout()->addWidget(small(state ? state->name : QStringLiteral("The default microphone")));
    auto* check = new V3IconButton(QStringLiteral("arrow.clockwise"), QStringLiteral("Check again"), DevicePageColors::accentMark);
    check->setEnabled(m_controller.isEnabled() && !busy && !m_controller.isTerminating());
    connect(check, &QAbstractButton::clicked, this, [this] { later(this, [this] { m_controller.refresh(); }); });
    auto* toggle = new KitBorderedButton(muted ? QStringLiteral("Unmute") : QStringLiteral("Mute"));
    toggle->setObjectName(QStringLiteral("microphoneSheetToggle"));
    toggle->setProminent(true);
    toggle->setEnabled(m_controller.canToggleMute());
    connect(toggle, &QAbstractButton::clicked, this, [this] { later(this, [this] { m_controller.toggleMute(); }); });
    QWidget* row = kitRow({tile, texts}, 1, 12);
    if (busy) {
        auto* progress = new QProgressBar;
        // Equal minimum and maximum make Qt draw a moving busy bar instead of a percentage.
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setFixedWidth(40);
        row->layout()->addWidget(progress);
    }
    row->layout()->addWidget(check);
    row->layout()->addWidget(toggle);
    card->addContent(row);
    // Covers two cases: the mute value is absent, or it can be read but not changed. In the second
    // the headline still says "Muted" or "On", and this line explains why the button doesn't help.
    if (state && (!state->muted || !state->writable))
        card->addContent(small(QStringLiteral("This microphone has no mute switch TALVORN can use. Apps' own mute buttons still work.")));
    if (m_controller.issue()) {
        KitText* issue = small(*m_controller.issue());
        issue->setObjectName(QStringLiteral("microphoneIssue"));
        card->addContent(issue);
    }
    m_body->addWidget(card);

    if (const std::optional<MicrophoneAction>& held = m_controller.heldAction()) {
        auto* end = new KitBorderedButton(QStringLiteral("End Now"), KitBorderedButton::Size::small);
        end->setObjectName(QStringLiteral("microphoneEndHold"));
        // Ends the hold from the window, without waiting for the keys to be let go.
        connect(end, &QAbstractButton::clicked, this, [this] { later(this, [this] { m_controller.releaseHold(); }); });
        auto* strip = new DSStatusStrip(DSStatusStrip::Tone::active,
                                        titleOf(*held) + QStringLiteral(" is on. Let go of the keys to end it."), end);
        strip->setObjectName(QStringLiteral("microphoneHoldStrip"));
        m_body->addWidget(strip);
    }
    if (const std::optional<QString>& restore = m_controller.restoreIssue()) {
        QWidget* actions = kitRow({}, -1, 8);
        if (m_confirmKeep) {
            // The confirmation stands inline: the user reads what giving up means, then chooses.
            auto* keep = new KitBorderedButton(QStringLiteral("Leave It As It Is"), KitBorderedButton::Size::small);
            keep->setObjectName(QStringLiteral("microphoneKeep"));
            auto* cancel = new KitBorderedButton(QStringLiteral("Cancel"), KitBorderedButton::Size::small);
            cancel->setObjectName(QStringLiteral("microphoneKeepCancel"));
            connect(keep, &QAbstractButton::clicked, this, [this] {
                later(this, [this] {
                    // Reset before the controller call: if that call publishes a change, the
                    // redraw it triggers must not show the confirmation again. The redraw()
                    // afterwards updates the view even if nothing was published.
                    m_confirmKeep = false;
                    m_controller.keepInputAsIs();
                    redraw();
                });
            });
            connect(cancel, &QAbstractButton::clicked, this, [this] {
                later(this, [this] {
                    // Cancelling changes only the view's own flag. The controller has nothing to
                    // publish, so the view must redraw itself.
                    m_confirmKeep = false;
                    redraw();
                });
            });
            actions->layout()->addWidget(keep);
            actions->layout()->addWidget(cancel);
        } else {
            auto* retry = new KitBorderedButton(QStringLiteral("Try Again"), KitBorderedButton::Size::small);
            retry->setObjectName(QStringLiteral("microphoneRetry"));
            retry->setEnabled(!busy);
            // Trying again is the same releaseHold() call that End Now makes; the controller still
            // has the temporary change to undo.
            connect(retry, &QAbstractButton::clicked, this, [this] { later(this, [this] { m_controller.releaseHold(); }); });
            auto* leave = new KitBorderedButton(QStringLiteral("Leave It…"), KitBorderedButton::Size::small);
            leave->setObjectName(QStringLiteral("microphoneLeave"));
            leave->setEnabled(!busy);
            connect(leave, &QAbstractButton::clicked, this, [this] {
                later(this, [this] {
                    // Nothing is given up yet. This only swaps the two buttons for the
                    // confirmation pair, and keepInputAsIs() waits for the second click.
                    m_confirmKeep = true;
                    redraw();
                });
            });
            actions->layout()->addWidget(retry);
            actions->layout()->addWidget(leave);
        }
        QString text = *restore;
        // The question takes the place of the controller's message in the same strip, so the text
        // matches the buttons chosen above.
        if (m_confirmKeep)
            text = QStringLiteral("Leave the microphone as it is? TALVORN will stop trying to undo this temporary change. "
                                  "Check the microphone's mute in its own controls.");
        auto* strip = new DSStatusStrip(DSStatusStrip::Tone::warning, text, actions);
        strip->setObjectName(QStringLiteral("microphoneRestoreStrip"));
        m_body->addWidget(strip);
    }
    m_body->addWidget(buildKeys());
    m_body->addWidget(small(QStringLiteral("TALVORN mutes the system's default microphone. Other microphones and an app's own "
                                           "mute button are separate. A hold ends after 60 seconds, when the microphone "
                                           "changes, or when the computer sleeps. Nothing is recorded."),
                            KitSystemColors::tertiaryLabel()));
    m_body->addStretch();
}

// Builds the Keys card afresh for each redraw, with one recorder per entry in actionTexts. The
// card has no parent when returned; redraw() adds it to m_body, which places it under this view.
QWidget* MicrophoneMuteView::buildKeys() {
    auto* card = new V3Card(16);
    card->addContent(new KitText(QStringLiteral("Keys"), KitFont::make(13, QFont::DemiBold), KitSystemColors::label()));
    bool first = true;
    for (const ActionText& text : actionTexts) {
        if (!first)
            card->addContent(new KitDivider);
        first = false;
        const MicrophoneAction action = text.action;
        // The same ID names the recorder object and looks up its registration state, while the
        // shortcut itself is looked up by action.
        const QString id = microphoneActionID(action);
        QWidget* texts = DevicePageLayout::column(2);
        texts->layout()->addWidget(new KitText(QString::fromLatin1(text.title), KitFont::make(13, QFont::Normal),
                                               KitSystemColors::label()));
        texts->layout()->addWidget(small(QString::fromUtf8(text.description)));
        auto* recorder = new ShortcutRecorderButton(QString::fromLatin1(text.title));
        recorder->setObjectName(QStringLiteral("microphoneShortcut-") + id);
        const auto& shortcuts = m_controller.shortcuts();
        // Checks contains() first because value() returns a default shortcut for a missing key,
        // which would look like an assigned one. No entry becomes nullopt instead.
        recorder->setShortcut(shortcuts.contains(action) ? std::optional(shortcuts.value(action)) : std::nullopt);
        recorder->setRegistrationState(m_controller.shortcutStates().value(id, GlobalHotKeyRegistrationState::inactive));
        connect(recorder, &ShortcutRecorderButton::changeRequested, this,
                [this, action](const std::optional<KeyboardShortcut>& shortcut) {
                    // The shortcut is captured by copy, because the signal's reference may no
                    // longer be valid when the delayed call runs.
                    later(this, [this, action, shortcut] { m_controller.setShortcut(shortcut, action); });
                });
        connect(recorder, &ShortcutRecorderButton::recordingChanged, this, [this](bool recording) {
            // Counts recorders rather than keeping a flag: if a second one starts before the first
            // reports its end, the count goes 1, 2, 1 and redraws stay held back. An end without a
            // start stays at 0 instead of going negative.
            m_recording = std::max(0, m_recording + (recording ? 1 : -1));
            // The callback is optional, and calling an empty std::function would throw.
            if (m_setShortcutRecording)
                m_setShortcutRecording(recording);
            // Delayed because this runs inside the recorder's own signal, and the redraw removes
            // that recorder.
            if (!recording && m_redrawPending)
                later(this, [this] { redraw(); });
        });
        card->addContent(kitRow({new SymbolTile(QString::fromLatin1(text.symbol), 13, DevicePageColors::accentMark, QSizeF(26, 26)),
                                 texts, recorder},
                                1, 10));
    }
    return card;
}

} // namespace talvorn
