#pragma once

#include "TALVORN/devices/media/MediaCommand.h"

#include <QWidget>
#include <array>

class QAbstractButton;

namespace talvorn {

class MediaControlsController;

// The previous, play/pause and next buttons of what plays now, as both the Sound page's hero and the
// media card show them: each sends its command to the player the card shows, and the play/pause
// button's symbol says what a click does now. Main thread.
class NowPlayingTransport final : public QWidget {
    Q_OBJECT
public:
    enum class Style {
        // Filled circles, the play/pause one larger and tinted with the artwork's colour.
        round,
        // The kit's plain icon buttons in a row.
        icons,
    };

    // Each button is named `namePrefix` + "-" + the command's raw value.
    NowPlayingTransport(MediaControlsController& media, Style style, const QString& namePrefix,
                        QWidget* parent = nullptr);

    QAbstractButton* button(MediaCommand command) const { return m_buttons.at(std::size_t(command)); }
    // The symbol the command's button shows now.
    QString symbol(MediaCommand command) const;

private:
    void refresh();

    MediaControlsController& m_media;
    Style m_style;
    std::array<QAbstractButton*, allMediaCommands.size()> m_buttons{};
};

} // namespace talvorn
