/*
 * Builds a row with one button per media command and keeps the play/pause button in step with the
 * controller. A click goes to requestCommand(); the controller's stateChanged and artworkChanged
 * signals come back to refresh(), which updates the play/pause button alone. The style given at
 * construction decides the concrete class of the buttons, and the casts in symbol() and refresh()
 * rely on it.
 */
#include "TALVORN/devices/media/NowPlayingTransport.h"

#include "TALVORN/devices/devicepages/DevicePageColors.h"
#include "TALVORN/devices/devicepages/RoundSymbolButton.h"
#include "TALVORN/devices/media/MediaControlsController.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/V3IconButton.h"

#include <QHBoxLayout>

namespace talvorn {

namespace {

// Fill of the round play/pause button while the controller has no artwork colour.
const AdaptiveColor playFill{QColor(0x0E8C80), QColor(0x0E8C80), QColor(0x0A7369), QColor(0x0A7369)};

} // namespace

NowPlayingTransport::NowPlayingTransport(MediaControlsController& media, Style style, const QString& namePrefix,
                                         QWidget* parent)
    : QWidget(parent)
    , m_media(media)
    , m_style(style) {
    setObjectName(namePrefix + QStringLiteral("-transport"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (const MediaCommand command : allMediaCommands) {
        QAbstractButton* button = nullptr;
        if (style == Style::round) {
            const bool play = command == MediaCommand::playPause;
            button = new RoundSymbolButton(mediaCommandSymbol(command), play ? 20 : 16, play ? 56 : 46,
                                           KitSystemColors::label(), DevicePageColors::neutralFill);
        } else {
            button = new V3IconButton(mediaCommandSymbol(command), mediaCommandTitle(command), KitSystemColors::label());
        }
        button->setObjectName(namePrefix + QLatin1Char('-') + mediaCommandRawValue(command));
        button->setToolTip(mediaCommandTitle(command));
        button->setAccessibleName(mediaCommandTitle(command));
        connect(button, &QAbstractButton::clicked, this, [this, command] { m_media.requestCommand(command); });
        row->addWidget(button, 0, Qt::AlignVCenter);
        // The command's value is the index, so the values must stay below the number of entries in
        // allMediaCommands.
        m_buttons[std::size_t(command)] = button;
    }
    for (auto signal : {&MediaControlsController::stateChanged, &MediaControlsController::artworkChanged})
        connect(&media, signal, this, &NowPlayingTransport::refresh);
    // The signals report changes only, so the look for the present state is set once here.
    refresh();
}

QString NowPlayingTransport::symbol(MediaCommand command) const {
    // The static casts hold because m_style is set once, together with the buttons' class; a new
    // style needs its own branch here and in refresh().
    if (m_style == Style::round)
        return static_cast<RoundSymbolButton*>(button(command))->symbol();
    return static_cast<V3IconButton*>(button(command))->symbol();
}

void NowPlayingTransport::refresh() {
    // Both the state and its record may be absent; the button then shows the symbol for not
    // playing.
    const NowPlaying* shown = m_media.state() ? m_media.state()->record() : nullptr;
    const QString symbol = playPauseSymbol(shown && shown->isPlaying);
    QAbstractButton* play = button(MediaCommand::playPause);
    if (m_style == Style::icons) {
        static_cast<V3IconButton*>(play)->setSymbol(symbol);
        return;
    }
    auto* round = static_cast<RoundSymbolButton*>(play);
    // With an artwork colour the symbol is black at 209 of 255, about 82 % opaque, on that colour
    // at 0.9 alpha.
    if (const std::optional<QColor>& artColor = m_media.artworkColor())
        round->setLook(symbol, AdaptiveColor::fixed(QColor(0, 0, 0, 209)),
                       AdaptiveColor::fixed(DevicePageColors::withAlpha(*artColor, 0.9)));
    else
        round->setLook(symbol, AdaptiveColor::fixed(Qt::white), playFill);
}

} // namespace talvorn
