/*
 * Shows whether the microphone is muted and lets one click mute or unmute it. The constructor
 * builds one of two forms, a button over the whole card or a header with a chip, and keeps the
 * clickable part in m_control so that both share one click handler. A click goes to the mute
 * controller and changes nothing on the tile itself. The controllers' changed signals lead to
 * refresh, which reads the state anew and puts the words from status and help on the widgets.
 */
#include "TALVORN/shell/tiles/MicrophoneTile.h"

#include "TALVORN/devices/audio/AudioDeviceController.h"
#include "TALVORN/devices/audio/MicrophoneMuteController.h"
#include "TALVORN/kit/DSChip.h"
#include "TALVORN/kit/DSIconBadge.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/shell/tiles/TileHeader.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// Unknown counts as not muted: without a controller, a microphone, a state or a value in the
// state, the answer is false, so the tile then draws the plain microphone.
bool isMuted(const AudioDeviceController* audio) {
    const MicrophoneMuteController* microphone = audio ? audio->microphone() : nullptr;
    return microphone && microphone->state() && microphone->state()->muted.value_or(false);
}

bool canToggle(const AudioDeviceController* audio) {
    const MicrophoneMuteController* microphone = audio ? audio->microphone() : nullptr;
    return microphone && microphone->canToggleMute();
}

// The compact tile is one plain button over the whole card: it draws nothing itself, its badge and
// status do, and they let the clicks through to it.
class WholeTileButton final : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    void paintEvent(QPaintEvent*) override {}
};

} // namespace

MicrophoneTile::MicrophoneTile(AudioDeviceController* audio, bool compact, QWidget* parent)
    : QWidget(parent)
    , m_audio(audio)
    , m_compact(compact) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    if (compact) {
        auto* button = new WholeTileButton;
        button->setObjectName(QStringLiteral("microphoneTileButton"));
        button->setAccessibleName(QStringLiteral("Microphone"));
        button->setCursor(Qt::PointingHandCursor);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        auto* column = new QVBoxLayout(button);
        column->setContentsMargins(0, 0, 0, 0);
        // The stretch goes in first and refresh inserts the badge at index 0, before it, which
        // keeps the badge at the left edge.
        m_badgeRow = new QHBoxLayout;
        m_badgeRow->setContentsMargins(0, 0, 0, 0);
        m_badgeRow->addStretch(1);
        column->addLayout(m_badgeRow);
        column->addStretch(1);
        m_label = new QLabel;
        m_label->setObjectName(QStringLiteral("microphoneTileStatus"));
        m_label->setFont(KitFont::make(11, QFont::Medium));
        // The label lies over the button; without this attribute it would be the widget under the
        // pointer there, not the button.
        m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(m_label);
        outer->addWidget(button);
        m_control = button;
    } else {
        m_header = new TileHeader(QStringLiteral("mic.fill"), DSCategory::devices, false, QStringLiteral("Microphone"),
                                  QString());
        auto* chip = new DSChip(QStringLiteral("Mute"), QStringLiteral("mic.slash"), false);
        chip->setObjectName(QStringLiteral("microphoneTileChip"));
        chip->setFocusPolicy(Qt::TabFocus);
        outer->setSpacing(6);
        outer->addWidget(m_header);
        auto* chips = new QHBoxLayout;
        chips->addWidget(chip, 0, Qt::AlignVCenter);
        chips->addStretch(1);
        outer->addLayout(chips);
        outer->addStretch(1);
        m_control = chip;
    }
    // The microphone is looked up and asked again at the click, since it may have gone or become
    // impossible to mute after the last refresh enabled the control.
    connect(m_control, &QAbstractButton::clicked, this, [this] {
        if (MicrophoneMuteController* mic = microphone(); mic && mic->canToggleMute())
            mic->toggleMute();
    });
    if (audio) {
        connect(audio, &AudioDeviceController::changed, this, &MicrophoneTile::refresh);
        if (MicrophoneMuteController* mic = audio->microphone())
            connect(mic, &MicrophoneMuteController::changed, this, &MicrophoneTile::refresh);
    }
    // Comes last because refresh uses m_control and the widgets of the chosen form. It also fills
    // in what was left blank above: the header's subtitle, or the label's text and the first
    // badge.
    refresh();
}

MicrophoneMuteController* MicrophoneTile::microphone() const {
    return m_audio ? m_audio->microphone() : nullptr;
}

QString MicrophoneTile::status(const AudioDeviceController* audio, bool compact) {
    // The controller's one answer, the same the Sound page shows: no second guess here.
    using Mic = AudioDeviceController::MicrophoneAvailability;
    // A null controller takes the same path as an unavailable microphone. For example, null with
    // compact set gives "Mic Unavailable", and without it "Unavailable".
    switch (audio ? audio->microphoneAvailability() : Mic::unavailable) {
    case Mic::off:
    case Mic::unavailable:
        return compact ? QStringLiteral("Mic Unavailable") : QStringLiteral("Unavailable");
    case Mic::reading:
        return compact ? QStringLiteral("Reading…") : QStringLiteral("Reading devices…");
    case Mic::cannotMute:
        return compact ? QStringLiteral("Can't Mute") : QStringLiteral("This microphone can't be muted");
    case Mic::muted:
        return compact ? QStringLiteral("Mic Muted") : QStringLiteral("Muted");
    case Mic::on:
        // Leaves the switch for the return below it, so the function has a result on every path.
        break;
    }
    return compact ? QStringLiteral("Mic On") : QStringLiteral("On");
}

QString MicrophoneTile::help(const AudioDeviceController* audio, bool compact) {
    if (!canToggle(audio))
        return status(audio, compact);
    return isMuted(audio) ? QStringLiteral("Unmute the microphone") : QStringLiteral("Mute the microphone");
}

QString MicrophoneTile::statusText() const {
    return status(m_audio, m_compact);
}

// Safe to call repeatedly: it sets every text from the current state and keeps nothing from the
// run before, apart from a badge that still fits.
void MicrophoneTile::refresh() {
    const bool muted = isMuted(m_audio);
    const QString text = status(m_audio, m_compact);
    setAccessibleName(QStringLiteral("Microphone, ") + text);
    m_control->setEnabled(canToggle(m_audio));
    m_control->setToolTip(help(m_audio, m_compact));
    const QString symbol = muted ? QStringLiteral("mic.slash.fill") : QStringLiteral("mic.fill");
    if (m_compact) {
        m_control->setAccessibleDescription(text);
        m_label->setText(text);
        // The badge draws its state once: a new state is a new badge.
        if (!m_badge || m_badge->symbol() != symbol || m_badge->isActive() != muted) {
            // Deleting null does nothing, so the first run needs no case of its own. Deleting a
            // widget also takes it out of its layout, which leaves index 0 free for the new badge.
            delete m_badge;
            m_badge = new DSIconBadge(symbol, DSCategory::devices, muted, 28);
            m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
            m_badgeRow->insertWidget(0, m_badge);
            // A child added to a parent that is already on screen starts hidden, so it is shown
            // here rather than left for the layout to show later.
            m_badge->show();
        }
        return;
    }
    m_header->setSymbol(symbol, muted);
    m_header->setSubtitle(text);
    m_control->setText(muted ? QStringLiteral("Unmute") : QStringLiteral("Mute"));
    // The cast holds because the compact form has returned above, and in the full form m_control
    // is the chip. The chip's symbol names the action and the header's the state: while muted, the
    // header has the slashed microphone and the chip the plain one.
    static_cast<DSChip*>(m_control)->setSymbol(muted ? QStringLiteral("mic") : QStringLiteral("mic.slash"));
}

} // namespace talvorn
