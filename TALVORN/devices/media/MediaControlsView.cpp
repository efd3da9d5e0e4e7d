/*
 * Builds the media card once in the constructor, then keeps it in step with the controller:
 * refresh copies state, preferences, message and key access into the widgets after the
 * controller's signals, and refreshPosition redraws only the time row, also once a second from
 * m_tick. User input goes the other way, as calls on the controller. m_scrubbing is the playback
 * value the view keeps for itself: it holds the drag target in seconds from the first movement
 * until release and replaces the live position meanwhile. The lyrics and queue widgets stay null
 * when the controller offers no such service, so refresh checks them before use.
 */
#include "TALVORN/devices/media/MediaControlsView.h"

#include "TALVORN/devices/media/MediaControlsController.h"
#include "TALVORN/devices/media/MediaPlainLabel.h"
#include "TALVORN/devices/media/NowPlayingLyricsLine.h"
#include "TALVORN/devices/media/NowPlayingTransport.h"
#include "TALVORN/devices/media/NowPlayingViewer.h"
#include "TALVORN/devices/media/SpotifyConnectCard.h"
#include "TALVORN/devices/media/SpotifyUpNextWatch.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Card.h"
#include "platform/appearance/Appearance.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace talvorn {

// Shown at the foot of the card whatever the state, even while the now-playing section is hidden.
const QString MediaControlsView::explanation = QStringLiteral(
    "The buttons act like the keyboard's media keys and control the app that is playing. Now Playing shows what "
    "media players share with the desktop (MPRIS). TALVORN reads it only while this page is open and doesn't keep "
    "it. Players that share nothing still follow the media keys.");
// Shown together with the Allow Media Keys button, for as long as the controller needs key access.
const QString MediaControlsView::keyAccessNotice = QStringLiteral(
    "Media keys need a desktop that lets TALVORN send keys. Under Wayland, or without the X server's XTEST "
    "extension, use the player's own controls.");

namespace {

// The widget starts without a parent; the layout that takes it must give it one. Its layout is a
// QHBoxLayout in every case, which is what makes the static_casts on layout() below valid.
QWidget* row(int spacing) {
    auto* widget = new QWidget;
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return widget;
}

// Slider steps are tenths of a second: a week of them still fits its integer range.
constexpr double sliderSteps = 10;

} // namespace

// Most widgets are created without a parent and become children when a layout takes them, so they
// are deleted with the view. The controller is only referenced and has to outlive it.
MediaControlsView::MediaControlsView(MediaControlsController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller) {
    setObjectName(QStringLiteral("mediaControlsView"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new V3Card(12);
    outer->addWidget(card);
    QVBoxLayout* column = card->contentLayout();
    column->setSpacing(10);

    auto* heading = new KitText(QStringLiteral("Media"), KitFont::make(15, QFont::DemiBold), KitSystemColors::label());
    heading->setHeading(true);
    column->addWidget(heading);

    // One container for the status line and the track details, so that a single setVisible in
    // refresh hides both when the user turns Now Playing off.
    m_section = new QWidget;
    auto* section = new QVBoxLayout(m_section);
    section->setContentsMargins(0, 0, 0, 0);
    section->setSpacing(4);
    m_status = mediaPlainLabel(KitFont::make(13, QFont::Normal), false);
    m_status->setObjectName(QStringLiteral("nowPlayingStatus"));
    section->addWidget(m_status);
    // Holds everything that needs a record. refresh shows either this or m_status, so the code
    // that fills these widgets can leave old text in place when nothing plays.
    m_playing = new QWidget;
    auto* playing = new QVBoxLayout(m_playing);
    playing->setContentsMargins(0, 0, 0, 0);
    playing->setSpacing(4);
    QWidget* titleRow = row(6);
    m_playIcon = new QLabel;
    m_playIcon->setTextFormat(Qt::PlainText);
    m_playIcon->setFixedSize(14, 14);
    titleRow->layout()->addWidget(m_playIcon);
    m_title = new KitText({}, KitFont::make(13, QFont::Bold), KitSystemColors::label());
    m_title->setObjectName(QStringLiteral("nowPlayingTitle"));
    titleRow->layout()->addWidget(m_title);
    // Index 1 is the title: it takes the spare width while the icon keeps its fixed 14 pixels.
    static_cast<QHBoxLayout*>(titleRow->layout())->setStretch(1, 1);
    playing->addWidget(titleRow);
    m_artist = mediaPlainLabel(KitFont::make(12, QFont::Normal), true);
    m_artist->setObjectName(QStringLiteral("nowPlayingArtist"));
    playing->addWidget(m_artist);
    // The lyrics line exists only with a lyrics controller. It is added at this point because the
    // layout order is the screen order: below the artist, above the position.
    if (LyricsController* lyrics = controller.lyrics()) {
        m_lyricsLine = new NowPlayingLyricsLine(controller, *lyrics, 2, QColor(0x6e, 0x6e, 0x73));
        m_lyricsLine->setMaximumWidth(360);
        playing->addSpacing(4);
        playing->addWidget(m_lyricsLine);
    }
    m_positionRow = row(8);
    m_elapsed = mediaPlainLabel(KitFont::make(11, QFont::Normal), false);
    m_elapsed->setWordWrap(false);
    // Room for the longest time ("100:00:00"), so the slider does not move as the time grows.
    m_elapsed->setMinimumWidth(m_elapsed->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00")));
    m_slider = new QSlider(Qt::Horizontal);
    m_slider->setObjectName(QStringLiteral("nowPlayingPosition"));
    m_slider->setAccessibleName(QStringLiteral("Position"));
    m_duration = mediaPlainLabel(KitFont::make(11, QFont::Normal), false);
    m_duration->setWordWrap(false);
    // The same minimum as the elapsed time keeps the two ends of the row even, and right alignment
    // puts the duration against the outer edge.
    m_duration->setMinimumWidth(m_elapsed->minimumWidth());
    m_duration->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_positionRow->layout()->addWidget(m_elapsed);
    m_positionRow->layout()->addWidget(m_slider);
    m_positionRow->layout()->addWidget(m_duration);
    static_cast<QHBoxLayout*>(m_positionRow->layout())->setStretch(1, 1);
    playing->addWidget(m_positionRow);
    if (SpotifyQueueController* spotify = controller.spotify()) {
        m_upNext = new SpotifyUpNextWatch(*spotify, 3, false);
        playing->addWidget(m_upNext);
    }
    m_sourceRow = row(8);
    m_source = mediaPlainLabel(KitFont::make(11, QFont::Normal), false);
    m_source->setObjectName(QStringLiteral("nowPlayingSource"));
    m_source->setWordWrap(false);
    // Starts without a caption: refresh writes "Open" and the player's name once there is one.
    m_open = new KitBorderedButton({}, KitBorderedButton::Size::small);
    m_open->setObjectName(QStringLiteral("openPlayingApp"));
    m_sourceRow->layout()->addWidget(m_source);
    m_sourceRow->layout()->addWidget(m_open);
    // The stretch at the end takes the spare width, so the source text and its button stay side by
    // side on the left.
    static_cast<QHBoxLayout*>(m_sourceRow->layout())->addStretch(1);
    playing->addWidget(m_sourceRow);
    section->addWidget(m_playing);
    column->addWidget(m_section);

    QWidget* buttons = row(8);
    m_transport = new NowPlayingTransport(controller, NowPlayingTransport::Style::icons, QStringLiteral("media"));
    buttons->layout()->addWidget(m_transport);
    // The stretch lies between the transport and the access button, which pushes the latter to the
    // right edge.
    static_cast<QHBoxLayout*>(buttons->layout())->addStretch(1);
    m_allowKeys = new KitBorderedButton(QStringLiteral("Allow Media Keys…"));
    m_allowKeys->setObjectName(QStringLiteral("allowMediaKeys"));
    // Nothing is hidden here. refresh asks needsKeyAccess again when the controller signals a
    // change, and the button and notice follow that answer.
    connect(m_allowKeys, &QAbstractButton::clicked, this, [this] { m_controller.requestKeyAccess(); });
    buttons->layout()->addWidget(m_allowKeys);
    column->addWidget(buttons);

    m_keyNotice = new KitText(keyAccessNotice, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
    column->addWidget(m_keyNotice);
    m_message = mediaPlainLabel(KitFont::make(12, QFont::Normal), true);
    m_message->setObjectName(QStringLiteral("mediaMessage"));
    column->addWidget(m_message);

    QWidget* switchRow = row(8);
    auto* switchTitle = new KitText(QStringLiteral("Show what's playing"), KitFont::make(13, QFont::Normal),
                                    KitSystemColors::label());
    m_switch = new KitSwitch;
    m_switch->setObjectName(QStringLiteral("showNowPlaying"));
    m_switch->setAccessibleName(QStringLiteral("Show what's playing"));
    switchRow->layout()->addWidget(switchTitle);
    static_cast<QHBoxLayout*>(switchRow->layout())->setStretch(0, 1);
    switchRow->layout()->addWidget(m_switch);
    connect(m_switch, &QAbstractButton::toggled, this, [this](bool on) {
        if (on != m_controller.preferences().showsNowPlaying)
            m_controller.setShowsNowPlaying(on);
    });
    column->addWidget(switchRow);
    if (LyricsController* lyrics = controller.lyrics()) {
        QWidget* lyricsRow = row(8);
        lyricsRow->layout()->addWidget(new KitText(QStringLiteral("Show lyrics"), KitFont::make(13, QFont::Normal),
                                                   KitSystemColors::label()));
        static_cast<QHBoxLayout*>(lyricsRow->layout())->setStretch(0, 1);
        m_lyricsSwitch = new KitSwitch;
        m_lyricsSwitch->setObjectName(QStringLiteral("showLyrics"));
        m_lyricsSwitch->setAccessibleName(QStringLiteral("Show lyrics"));
        // Set before the handler below is connected, so showing the initial value does not run it.
        m_lyricsSwitch->setChecked(lyrics->isEnabled());
        lyricsRow->layout()->addWidget(m_lyricsSwitch);
        // The lambda keeps the plain lyrics pointer, so the lyrics controller has to live as long
        // as this switch can be toggled.
        connect(m_lyricsSwitch, &QAbstractButton::toggled, this, [this, lyrics](bool on) {
            // refresh sets this switch too. By then the controller already has the value, so the
            // handler stops here instead of setting it again and looping through enabledChanged.
            if (on == lyrics->isEnabled())
                return;
            lyrics->setEnabled(on);
            // The next reading looks the track up; this one does at once.
            if (on && m_controller.state())
                lyrics->update(m_controller.state()->record() ? std::optional(*m_controller.state()->record()) : std::nullopt);
        });
        // Lyrics can be switched from outside this view as well; refresh then moves the switch to
        // match.
        connect(lyrics, &LyricsController::enabledChanged, this, &MediaControlsView::refresh);
        column->addWidget(lyricsRow);
    }
    column->addWidget(new KitText(explanation, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel()));
    if (SpotifyQueueController* spotify = controller.spotify())
        outer->addWidget(new SpotifyConnectCard(*spotify));

    // sliderMoved comes from dragging, not from setValue, so the timer's own updates never count
    // as a scrub. A slider value of 613 becomes 61.3 seconds, and the elapsed text follows the
    // drag at once.
    connect(m_slider, &QSlider::sliderMoved, this, [this](int value) {
        m_scrubbing = value / sliderSteps;
        refreshPosition();
    });
    // The target is taken and cleared before the seek, so a refresh during that call already uses
    // the record's position. A press released without movement leaves m_scrubbing empty and seeks
    // nowhere.
    connect(m_slider, &QSlider::sliderReleased, this, [this] {
        if (const auto target = std::exchange(m_scrubbing, std::nullopt))
            m_controller.seek(*target);
    });
    connect(m_open, &QAbstractButton::clicked, this, [this] { m_controller.openPlayingApp(); });

    // These signals share one member pointer type, so one loop can connect them. refresh reads
    // everything anew and need not know which of them fired.
    for (auto signal : {&MediaControlsController::stateChanged, &MediaControlsController::preferencesChanged,
                        &MediaControlsController::messageChanged, &MediaControlsController::keyAccessChanged,
                        &MediaControlsController::playingAppChanged})
        connect(&controller, signal, this, &MediaControlsView::refresh);
    // Only the interval is set here; refreshPosition starts and stops the timer, so it runs just
    // while there is a duration to show.
    m_tick.setInterval(1000);
    connect(&m_tick, &QTimer::timeout, this, &MediaControlsView::refreshPosition);
    // The signals tell only of later changes, so the first contents are filled in by hand.
    refresh();
    m_viewer = new NowPlayingViewer(*this, controller);
}

// isVisibleTo asks whether the label would show if this view did, so the four text getters also
// work while the page is off screen. A hidden container counts too: with the section off the
// result is empty, although the label still has its text.
QString MediaControlsView::statusText() const {
    return m_status->isVisibleTo(this) ? m_status->text() : QString();
}

QString MediaControlsView::titleText() const {
    return m_playing->isVisibleTo(this) ? m_title->text() : QString();
}

QString MediaControlsView::artistLine() const {
    return m_artist->isVisibleTo(this) ? m_artist->text() : QString();
}

QString MediaControlsView::sourceText() const {
    return m_sourceRow->isVisibleTo(this) ? m_source->text() : QString();
}

// Safe to repeat at any time, since it derives every visibility from the controller and keeps no
// memory of the previous state.
void MediaControlsView::refresh() {
    const bool shows = m_controller.preferences().showsNowPlaying;
    m_section->setVisible(shows);
    // Not blocked: the switch slides on its own toggled signal, and the handler ignores an unchanged value.
    m_switch->setChecked(shows);
    if (m_lyricsSwitch)
        m_lyricsSwitch->setChecked(m_controller.lyrics()->isEnabled());
    // An empty optional means no reading has arrived yet, which differs from a reading that found
    // nothing playing. Only a state with a record shows the track; the others each have their own
    // status text.
    const std::optional<NowPlayingState>& state = m_controller.state();
    const NowPlaying* record = state ? state->record() : nullptr;
    m_status->setVisible(!record);
    m_playing->setVisible(record != nullptr);
    if (!state)
        m_status->setText(QStringLiteral("Reading Now Playing…"));
    else if (state->isUnavailable())
        m_status->setText(QStringLiteral("⚠ ") + state->unavailableMessage());
    else if (state->isNothingPlaying())
        m_status->setText(QStringLiteral("Nothing is playing."));
    if (record) {
        const QString title = record->title.value_or(QStringLiteral("Unknown Title"));
        m_title->setText(title);
        // The icon is only a picture, so the title's accessible name carries the play state: a
        // paused track named Song reads as "Paused: Song".
        m_title->setAccessibleName((record->isPlaying ? QStringLiteral("Playing") : QStringLiteral("Paused"))
                                   + QStringLiteral(": ") + title);
        // A pixmap has its color and resolution fixed when it is drawn, so it is made again here
        // for the present appearance and pixel ratio.
        m_playIcon->setPixmap(KitSymbols::pixmap(record->isPlaying ? u"play.fill" : u"pause.fill", 12,
                                                 KitSystemColors::label().resolve(KitEnvironment::appearance(this)),
                                                 devicePixelRatioF()));
        // Absent parts are left out before joining, so the separator appears only between two:
        // artist and album give "Artist · Album", an album alone gives "Album". With neither, the
        // line is hidden and takes no space.
        QStringList parts;
        for (const auto& part : {record->artist, record->album})
            if (part)
                parts.append(*part);
        const QString artist = parts.join(QStringLiteral(" · "));
        m_artist->setText(artist);
        m_artist->setVisible(!artist.isEmpty());
        // The bundle ID is the fallback when the player gives no name; with neither, the whole
        // source row goes.
        const std::optional<QString> name = record->appName ? record->appName : record->bundleID;
        m_sourceRow->setVisible(name.has_value());
        if (name) {
            m_source->setText(QStringLiteral("Playing in ") + *name);
            m_open->setText(QStringLiteral("Open ") + *name);
        }
        // Needs both a name for the caption and an app location to open.
        m_open->setVisible(name && m_controller.playingAppURL());
        // The queue is read only while Spotify plays: no other player's queue comes from it.
        if (m_upNext)
            m_upNext->setVisible(m_controller.isSpotifyPlaying());
    }
    // Outside the record block, because key access and messages matter even when nothing plays.
    m_allowKeys->setVisible(m_controller.needsKeyAccess());
    m_keyNotice->setVisible(m_controller.needsKeyAccess());
    m_message->setVisible(m_controller.message().has_value());
    m_message->setText(m_controller.message().value_or(QString()));
    refreshPosition();
}

// Called by refresh, by the timer and during a drag, so it reads the record afresh instead of
// relying on an earlier check.
void MediaControlsView::refreshPosition() {
    const NowPlaying* record = m_controller.state() ? m_controller.state()->record() : nullptr;
    // A missing or zero duration gives the slider no range, so the row is hidden and the timer
    // stops. The next refresh with a duration starts it again.
    const bool shown = record && record->duration && *record->duration > 0;
    m_positionRow->setVisible(shown);
    if (!shown) {
        m_tick.stop();
        return;
    }
    // Starting a running QTimer begins its interval again, so frequent refreshes would keep
    // putting off the tick.
    if (!m_tick.isActive())
        m_tick.start();
    const double position = m_scrubbing ? *m_scrubbing : record->livePosition(QDateTime::currentDateTimeUtc());
    m_elapsed->setText(formatPlaybackTime(position));
    m_duration->setText(formatPlaybackTime(*record->duration));
    // While the handle is held its value belongs to the user; writing the live position would pull
    // it away from the pointer.
    if (!m_slider->isSliderDown()) {
        // Keeps these programmatic changes from going out as valueChanged or rangeChanged.
        const QSignalBlocker blocker(m_slider);
        // The range is set before the value, because QSlider clamps a value to its current range.
        // A 200-second track gives 0 to 2000, and 61.26 seconds lands on 613; a position past the
        // end, such as 203, is held at 2000.
        m_slider->setRange(0, int(std::lround(*record->duration * sliderSteps)));
        m_slider->setValue(int(std::lround(std::clamp(position, 0.0, *record->duration) * sliderSteps)));
    }
}

} // namespace talvorn
