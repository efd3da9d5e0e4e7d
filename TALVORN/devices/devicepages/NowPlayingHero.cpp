/*
 * Builds the whole card once in the constructor and from then on changes it only in refresh(),
 * which reads everything afresh from the media controller, so no signal has to say what changed.
 * The controller's signals and the lyrics switch's own lead to refresh(), while the user's clicks
 * go to the controllers and not straight to the labels. The lyrics and Spotify parts are made only
 * if the controller offers them when the card is built; their members otherwise stay null, and
 * refresh() tests them before use. The static title() and subtitle() choose the wording from the
 * controller alone.
 */
#include "TALVORN/devices/devicepages/NowPlayingHero.h"

#include "TALVORN/devices/devicepages/DevicePageColors.h"
#include "TALVORN/devices/devicepages/DevicePageLayout.h"
#include "TALVORN/devices/media/LyricsController.h"
#include "TALVORN/devices/media/MediaControlsController.h"
#include "TALVORN/devices/media/NowPlayingArt.h"
#include "TALVORN/devices/media/NowPlayingLyricsLine.h"
#include "TALVORN/devices/media/NowPlayingProgress.h"
#include "TALVORN/devices/media/NowPlayingTransport.h"
#include "TALVORN/devices/media/NowPlayingViewer.h"
#include "TALVORN/devices/media/SpotifyConnectCard.h"
#include "TALVORN/devices/media/SpotifyUpNextWatch.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Card.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <algorithm>

namespace talvorn {

namespace {

// Returns the row without a parent, so the caller has to add it to a layout, which then owns it.
// The switch comes back through the reference, because the caller still has to name it and connect
// it. The visible text is a separate widget, so the switch gets the same words as its accessible
// name.
QWidget* switchRow(KitSwitch*& control, const QString& title) {
    auto* holder = new QWidget;
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    control = new KitSwitch(KitSwitch::Size::small);
    control->setAccessibleName(title);
    line->addWidget(control);
    line->addWidget(new KitText(title, KitFont::make(12, QFont::Normal), KitSystemColors::label()));
    line->addStretch(1);
    return holder;
}

} // namespace

// The distribution's package and the Flathub build name the entry differently.
const QStringList NowPlayingHero::spotifyIDs = {QStringLiteral("spotify"), QStringLiteral("com.spotify.Client")};

const QString NowPlayingHero::lyricsPrivacyNote =
    QStringLiteral("From LRCLIB (lrclib.net): the song's title, artist, album and length are sent, nothing else. "
                   "Lyrics show only when the length matches.");

NowPlayingHero::NowPlayingHero(MediaControlsController& media, AdaptiveColor tint, QWidget* parent)
    : QWidget(parent)
    , m_media(media)
    , m_tint(std::move(tint)) {
    setObjectName(QStringLiteral("nowPlayingHero"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new V3Card(24);
    outer->addWidget(card);
    QVBoxLayout* column = card->contentLayout();
    column->setSpacing(12);

    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    m_art = new NowPlayingArt(media, 76, 16);
    m_art->setObjectName(QStringLiteral("heroArt"));
    // The artwork's clicks are picked up in eventFilter(), which compares the watched object with
    // m_art.
    m_art->installEventFilter(this);
    top->addWidget(m_art, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new KitText({}, KitFont::make(18, QFont::Bold, KitFont::Design::rounded), KitSystemColors::label());
    m_title->setObjectName(QStringLiteral("heroTitle"));
    m_title->setMaxLines(1);
    m_subtitle = new KitText({}, KitFont::make(14, QFont::Normal), KitSystemColors::secondaryLabel());
    m_subtitle->setObjectName(QStringLiteral("heroSubtitle"));
    m_subtitle->setMaxLines(1);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    // The fallback colour is read from m_tint, since the tint parameter has already been moved
    // from in the initialiser list.
    auto* progress = new NowPlayingProgress(media, media.artworkColor().value_or(m_tint.light), false);
    progress->setMaximumWidth(360);
    texts->addSpacing(6);
    texts->addWidget(progress);
    if (LyricsController* lyrics = media.lyrics()) {
        auto* line = new NowPlayingLyricsLine(media, *lyrics, 2, KitSystemColors::secondaryLabel().light);
        line->setMaximumWidth(360);
        texts->addSpacing(4);
        texts->addWidget(line, 0, Qt::AlignLeft);
    }
    if (SpotifyQueueController* spotify = media.spotify()) {
        m_upNext = new SpotifyUpNextWatch(*spotify, 3, false);
        texts->addSpacing(4);
        texts->addWidget(m_upNext);
    }
    top->addLayout(texts, 1);
    top->addSpacing(12);
    m_transport = new NowPlayingTransport(media, NowPlayingTransport::Style::round, QStringLiteral("hero"));
    top->addWidget(m_transport, 0, Qt::AlignVCenter);
    column->addLayout(top);

    column->addWidget(switchRow(m_shows, QStringLiteral("Show what's playing")));
    m_shows->setObjectName(QStringLiteral("heroShowsNowPlaying"));
    // refresh() sets this switch too, and that also emits toggled. The comparison keeps such a
    // change from being written back: if the preference turns false elsewhere, refresh() unchecks
    // the switch, the handler gets false, finds false in the preferences and stops.
    connect(m_shows, &QAbstractButton::toggled, this, [this](bool on) {
        if (on != m_media.preferences().showsNowPlaying)
            m_media.setShowsNowPlaying(on);
    });
    if (LyricsController* lyrics = media.lyrics()) {
        // One holder for the switch and its privacy note, so that refresh() shows or hides the two
        // together.
        m_lyricsToggle = new QWidget;
        auto* toggle = new QVBoxLayout(m_lyricsToggle);
        toggle->setContentsMargins(0, 0, 0, 0);
        toggle->setSpacing(2);
        toggle->addWidget(switchRow(m_lyricsSwitch, QStringLiteral("Show lyrics")));
        m_lyricsSwitch->setObjectName(QStringLiteral("heroShowLyrics"));
        toggle->addWidget(new KitText(lyricsPrivacyNote, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel()));
        // The same guard as above: a change that came from refresh() already matches isEnabled()
        // and goes no further. The lambda keeps the plain pointer, so the lyrics controller has to
        // outlive the card.
        connect(m_lyricsSwitch, &QAbstractButton::toggled, this, [this, lyrics](bool on) {
            if (on == lyrics->isEnabled())
                return;
            // Enabled before the update below, so the track is handed to a controller that is
            // already on. A state without a record is passed on as no track.
            lyrics->setEnabled(on);
            // The next reading would look the track up; this one does at once.
            if (on && m_media.state())
                lyrics->update(m_media.state()->record() ? std::optional(*m_media.state()->record()) : std::nullopt);
        });
        connect(lyrics, &LyricsController::enabledChanged, this, &NowPlayingHero::refresh);
        column->addWidget(m_lyricsToggle);
    }
    if (SpotifyQueueController* spotify = media.spotify()) {
        m_connectCard = new SpotifyConnectCard(*spotify);
        column->addWidget(m_connectCard);
    }
    m_keyAccess = new QWidget;
    m_keyAccess->setObjectName(QStringLiteral("heroKeyAccess"));
    auto* access = new QHBoxLayout(m_keyAccess);
    access->setContentsMargins(0, 0, 0, 0);
    access->setSpacing(8);
    access->addWidget(new KitText(QStringLiteral("This player needs the media keys, and they need permission to be "
                                                 "sent on this desktop."),
                                  KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel()),
                      1);
    auto* allow = new KitBorderedButton(QStringLiteral("Allow…"), KitBorderedButton::Size::small);
    connect(allow, &QAbstractButton::clicked, this, [this] { m_media.requestKeyAccess(); });
    access->addWidget(allow);
    column->addWidget(m_keyAccess);

    // The list works because these signals share one pointer type. A signal with other parameters
    // can't join it and needs a connect of its own.
    for (auto signal : {&MediaControlsController::stateChanged, &MediaControlsController::preferencesChanged,
                        &MediaControlsController::keyAccessChanged, &MediaControlsController::playingAppChanged,
                        &MediaControlsController::artworkChanged})
        connect(&media, signal, this, &NowPlayingHero::refresh);
    // Only now, because refresh() uses the title, subtitle, artwork, switch and key access row
    // without testing them for null.
    refresh();
    new NowPlayingViewer(*this, media);
}

// The song's title appears only if the preference is on and there is a record; a record that has
// no title still counts as playing and reads "Unknown title". Being static, it needs no card to be
// worked out.
QString NowPlayingHero::title(const MediaControlsController& media) {
    const NowPlaying* record = media.state() ? media.state()->record() : nullptr;
    if (media.preferences().showsNowPlaying && record)
        return record->title.value_or(QStringLiteral("Unknown title"));
    return QStringLiteral("Media keys");
}

// Follows the same test as title(), so the two lines agree on whether something plays. Without a
// record the preference decides between "Nothing is playing" and the plain description of the
// media keys.
QString NowPlayingHero::subtitle(const MediaControlsController& media) {
    const NowPlaying* record = media.state() ? media.state()->record() : nullptr;
    if (media.preferences().showsNowPlaying && record) {
        QStringList parts;
        // Missing parts are left out before joining, so no stray separator shows: artist "A" in
        // app "B" gives "A · B", the app alone gives "B", and neither gives an empty line.
        for (const auto& part : {record->artist, record->appName})
            if (part)
                parts.append(*part);
        return parts.join(QStringLiteral(" · "));
    }
    if (media.preferences().showsNowPlaying)
        return QStringLiteral("Nothing is playing");
    return QStringLiteral("Control the app that's playing");
}

QString NowPlayingHero::titleText() const {
    return m_title->text();
}

QString NowPlayingHero::subtitleText() const {
    return m_subtitle->text();
}

// Defined here because the header only declares SpotifyUpNextWatch, and turning its pointer into a
// QWidget pointer needs the full class. Null when the controller has no Spotify queue.
QWidget* NowPlayingHero::upNext() const {
    return m_upNext;
}

// Opens the playing app when the left button is released over the artwork; a press that is dragged
// off and let go outside does nothing. The type is tested before the casts, which are valid only
// for mouse events. The event is not swallowed, so the artwork still receives it.
bool NowPlayingHero::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_art && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && m_art->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
        m_media.openPlayingApp();
    return QWidget::eventFilter(watched, event);
}

// Safe to repeat: it sets the same widgets from the controller's current state each time, and adds
// or removes the glow only when the presence of artwork has changed.
void NowPlayingHero::refresh() {
    const bool shows = m_media.preferences().showsNowPlaying;
    m_title->setText(title(m_media));
    m_subtitle->setText(subtitle(m_media));
    m_art->setToolTip(m_media.playingAppURL() ? QStringLiteral("Open the playing app") : QString());
    // A soft glow in the art's own colour, only under real artwork.
    auto* glow = qobject_cast<QGraphicsDropShadowEffect*>(m_art->graphicsEffect());
    // The artwork widget owns its effect, and setting a null effect deletes the old one. The local
    // pointer is cleared along with it, or the colour step below would touch a deleted object.
    if (m_media.artwork() && !glow) {
        glow = new QGraphicsDropShadowEffect(m_art);
        glow->setBlurRadius(14);
        glow->setOffset(0, 6);
        m_art->setGraphicsEffect(glow);
    } else if (!m_media.artwork() && glow) {
        m_art->setGraphicsEffect(nullptr);
        glow = nullptr;
    }
    const std::optional<QColor>& artColor = m_media.artworkColor();
    // Set on every pass, not just when the glow is made: the next song can bring another colour
    // while the effect stays. Artwork without a colour of its own glows in the tint.
    if (glow)
        glow->setColor(DevicePageColors::withAlpha(artColor.value_or(m_tint.light), 0.45));
    // Not blocked: each handler ignores an unchanged value.
    m_shows->setChecked(shows);
    // The toggle exists only if the controller had lyrics when the card was built, which is why
    // lyrics() is used here without a test of its own.
    if (m_lyricsToggle) {
        m_lyricsToggle->setVisible(shows);
        m_lyricsSwitch->setChecked(m_media.lyrics()->isEnabled());
    }
    // Offered only where Spotify is installed under at least one of the two ids; the search stops
    // at the first that is found.
    if (m_connectCard)
        m_connectCard->setVisible(shows && std::any_of(spotifyIDs.begin(), spotifyIDs.end(), [this](const QString& id) { return m_media.locateApplication(id).has_value(); }));
    if (m_upNext)
        m_upNext->setVisible(m_media.isSpotifyPlaying());
    m_keyAccess->setVisible(m_media.needsKeyAccess());
}

} // namespace talvorn
