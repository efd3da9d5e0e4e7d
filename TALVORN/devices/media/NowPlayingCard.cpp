/*
 * Shows the current track in one row with its picture, two lines of text and a button for each
 * media command. refresh runs after the controller's signals and hides only the inner frame when
 * there is nothing to show; the outer widget stays, because the viewer made in the constructor is
 * tied to it. Clicks go to the controller as command requests.
 */
#include "TALVORN/devices/media/NowPlayingCard.h"

#include "TALVORN/devices/media/MediaControlsController.h"
#include "TALVORN/devices/media/NowPlayingArt.h"
#include "TALVORN/devices/media/NowPlayingViewer.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Card.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvorn {

NowPlayingCard::NowPlayingCard(MediaControlsController& media, QWidget* parent)
    : QWidget(parent), m_media(media) {
    setObjectName(QStringLiteral("nowPlayingCard"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new V3Card(10);
    // Kept so that refresh can hide the visible card without hiding this widget.
    m_frame = card;
    outer->addWidget(card);
    auto* rowLayout = new QHBoxLayout;
    rowLayout->setSpacing(8);
    rowLayout->addWidget(new NowPlayingArt(media, 32, 7), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_title = new KitText({}, KitFont::make(13, QFont::DemiBold), KitSystemColors::label());
    m_title->setMaxLines(1);
    m_subtitle = new KitText({}, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
    m_subtitle->setMaxLines(1);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    // The texts take the spare width, so the buttons stay at the right edge.
    rowLayout->addLayout(texts, 1);
    for (const MediaCommand command : allMediaCommands) {
        auto* button = new QToolButton;
        button->setAutoRaise(true);
        button->setFixedSize(22, 22);
        button->setIconSize(QSize(14, 14));
        button->setIcon(QIcon(KitSymbols::pixmap(mediaCommandSymbol(command), 14, QColor(0x55, 0x55, 0x5c), 2)));
        button->setToolTip(mediaCommandTitle(command));
        button->setAccessibleName(mediaCommandTitle(command));
        button->setObjectName(QStringLiteral("card-") + mediaCommandRawValue(command));
        // The command is captured by value, so each button keeps its own after the loop moves on.
        connect(button, &QToolButton::clicked, this, [this, command] { m_media.requestCommand(command); });
        rowLayout->addWidget(button, 0, Qt::AlignVCenter);
    }
    card->contentLayout()->addLayout(rowLayout);
    for (auto signal : {&MediaControlsController::stateChanged, &MediaControlsController::preferencesChanged,
                        &MediaControlsController::enabledChanged})
        connect(&media, signal, this, &NowPlayingCard::refresh);
    refresh();
    // Counted on the card, whose frame alone hides: the panel stays a watcher while nothing plays, so
    // the first track that starts shows up.
    new NowPlayingViewer(*this, media);
}

// Static, so a caller can ask whether a card would have content without making one. The order
// matters: state() is tested before it is dereferenced.
bool NowPlayingCard::shows(const MediaControlsController& media) {
    return media.isEnabled() && media.preferences().showsNowPlaying && media.state() && media.state()->record();
}

// Gives the last title set: refresh leaves the text alone when it hides the frame.
QString NowPlayingCard::titleText() const {
    return m_title->text();
}

QString NowPlayingCard::subtitleText() const {
    // isHidden reads the subtitle's own flag, which refresh sets, and does not look at whether the
    // frame is visible.
    return m_subtitle->isHidden() ? QString() : m_subtitle->text();
}

void NowPlayingCard::refresh() {
    // Uses the same test as shows(), so the frame's visibility always agrees with what callers are
    // told; past it, state() is known to have a value.
    const NowPlaying* record = shows(m_media) ? m_media.state()->record() : nullptr;
    m_frame->setVisible(record != nullptr);
    if (!record)
        return;
    m_title->setText(record->title.value_or(QStringLiteral("Unknown Title")));
    // Joins what is present: artist and player give "Artist · Player", a player alone gives just
    // its name, and with neither the subtitle is hidden.
    QStringList parts;
    for (const auto& part : {record->artist, record->appName})
        if (part)
            parts.append(*part);
    m_subtitle->setText(parts.join(QStringLiteral(" · ")));
    m_subtitle->setVisible(!parts.isEmpty());
}

} // namespace talvorn
