/*
 * Lays out the sound outputs, the volume by application, the microphone and the playing media as
 * sections of one page, with two sheets for switching and microphone shortcuts. The constructor
 * builds the widgets once; after that the audio controller's changes run refresh(), which rebuilds
 * both device grids and ends in refreshMicrophone(), and the microphone controller's changes run
 * the latter alone. Clicks go to the controllers, whose signals bring the result back. When the
 * sound server is lost, the last lists stay visible but are marked as old. Application volumes are
 * watched only between showEvent() and hideEvent().
 */
#include "TALVORN/devices/devicepages/SoundPage.h"

#include "TALVORN/devices/audio/AppVolumeMixer.h"
#include "TALVORN/devices/audio/AudioDeviceController.h"
#include "TALVORN/devices/devicepages/AppSoundSection.h"
#include "TALVORN/devices/devicepages/DevicePageColors.h"
#include "TALVORN/devices/media/MediaControlsController.h"
#include "TALVORN/devices/devicepages/DevicePageLayout.h"
#include "TALVORN/devices/devicepages/MicrophoneMuteView.h"
#include "TALVORN/devices/devicepages/NowPlayingHero.h"
#include "TALVORN/devices/devicepages/RoundSymbolButton.h"
#include "TALVORN/devices/devicepages/SoundSwitchingView.h"
#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/shortcuts/KeyCaps.h"
#include "TALVORN/kit/EqualGrid.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V2PickRow.h"
#include "TALVORN/kit/V3Page.h"
#include "TALVORN/kit/V3Section.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3IconButton.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// Shared by the output and the input grid, so the two lay out their rows alike.
constexpr qreal gridMinimumWidth = 260;
constexpr qreal gridSpacing = 12;
constexpr int gridColumns = 6;

// The device watch's own sentence sends the user to the device window's Refresh; this page has none,
// and needs none: the watch comes back by itself.
const QString serverGoneWithLists = QStringLiteral(
    "TALVORN lost touch with the sound server, so the lists below are as it last read them. They come up to date "
    "by themselves once the sound server answers again.");
const QString serverGoneWithoutLists = QStringLiteral(
    "TALVORN keeps trying to reach the sound server by itself; the devices show here once it answers.");

// While the watch is lost, nothing on the page follows the server.
bool serverGone(const AudioDeviceController& audio) { return audio.isEnabled() && audio.monitoringIssue().has_value(); }

using DevicePageLayout::column;

} // namespace

// The order matters here: the section widgets come first, then the page that takes them over, then
// the connections, and refresh() last, because it uses nearly all the members set on the way.
SoundPage::SoundPage(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_dependencies(dependencies) {
    setObjectName(QStringLiteral("soundPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    QWidget* content = column(V3Page::columnSpacing);
    // The cast relies on column() giving its widget a vertical box layout; the stretch at the end
    // of the page needs that type.
    auto* body = static_cast<QVBoxLayout*>(content->layout());

    // Play sound on: the outputs, or why there are none yet.
    QWidget* outputs = column(12);
    m_serverGone = new KitText({}, KitFont::make(13, QFont::Normal), KitSystemColors::orange());
    m_serverGone->setObjectName(QStringLiteral("soundServerGone"));
    m_serverGone->setMaxLines(0);
    m_serverGone->hide();
    outputs->layout()->addWidget(m_serverGone);
    m_looking = new V2Empty(QStringLiteral("speaker.wave.2"), QStringLiteral("Looking for sound devices…"));
    m_looking->setObjectName(QStringLiteral("soundLooking"));
    m_unavailable = new V2Empty(QStringLiteral("speaker.wave.2"), QStringLiteral("Sound is unavailable."));
    m_unavailable->setObjectName(QStringLiteral("soundUnavailable"));
    outputs->layout()->addWidget(m_looking);
    outputs->layout()->addWidget(m_unavailable);
    m_outputGrid = new QWidget;
    m_outputGrid->setObjectName(QStringLiteral("soundOutputs"));
    // Made with the widget as its parent, the grid becomes that widget's layout. refresh() gets it
    // back through layout() and casts it to EqualGrid, so no other layout may be put there.
    new EqualGrid(gridMinimumWidth, gridSpacing, gridColumns, m_outputGrid);
    outputs->layout()->addWidget(m_outputGrid);
    auto* switchingButton = new KitBorderedButton(QStringLiteral("Automatic Switching"), KitBorderedButton::Size::small);
    switchingButton->setObjectName(QStringLiteral("soundSwitching"));
    connect(switchingButton, &QAbstractButton::clicked, this, &SoundPage::openSwitching);
    QWidget* trailing = switchingButton;
    // The button is made only if there is something to open, so its handler can call openDevices
    // without testing it again.
    if (m_dependencies.openDevices) {
        auto* devicesButton = new KitBorderedButton(QStringLiteral("All Devices…"), KitBorderedButton::Size::small);
        devicesButton->setObjectName(QStringLiteral("soundAllDevices"));
        connect(devicesButton, &QAbstractButton::clicked, this, [this] { m_dependencies.openDevices(); });
        trailing = kitRow({devicesButton, switchingButton}, -1, 8);
    }
    body->addWidget(new V3Section(QStringLiteral("output"), QStringLiteral("Play sound on"), outputs, trailing));
    if (m_dependencies.appVolume) {
        m_appSound = new AppSoundSection(*m_dependencies.appVolume);
        body->addWidget(m_appSound);
    }

    // Microphone: the mute card above the inputs.
    QWidget* inputs = column(12);
    auto* card = new V3Card(24);
    card->setObjectName(QStringLiteral("microphoneCard"));
    auto* cardRow = new QWidget;
    auto* cardLayout = new QHBoxLayout(cardRow);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->setSpacing(16);
    auto* muteButton = new RoundSymbolButton(QStringLiteral("mic.fill"), 32, 88, DevicePageColors::accentMark,
                                             DevicePageColors::accentMark.withOpacity(0.15));
    muteButton->setObjectName(QStringLiteral("microphoneMute"));
    // The controller is asked for at each click and not captured. Whether the click is allowed at
    // all is settled earlier, when refreshMicrophone() enables or disables the button.
    connect(muteButton, &QAbstractButton::clicked, this, [this] {
        if (MicrophoneMuteController* microphone = m_dependencies.audio.microphone())
            microphone->toggleMute();
    });
    // refreshMicrophone() casts this member back to RoundSymbolButton, so nothing else may be
    // stored in it.
    m_muteButton = muteButton;
    cardLayout->addWidget(muteButton, 0, Qt::AlignVCenter);
    QWidget* texts = column(4);
    m_microphoneTitle = new KitText({}, KitFont::make(22, QFont::Bold, KitFont::Design::rounded), KitSystemColors::label());
    m_microphoneTitle->setObjectName(QStringLiteral("microphoneTitle"));
    m_microphoneSubtitle = new KitText({}, KitFont::make(14, QFont::Normal), KitSystemColors::secondaryLabel());
    m_microphoneSubtitle->setObjectName(QStringLiteral("microphoneSubtitle"));
    texts->layout()->addWidget(m_microphoneTitle);
    texts->layout()->addWidget(m_microphoneSubtitle);
    // Stays empty here; refreshMicrophone() fills it anew on each run with the current toggle
    // shortcut.
    m_shortcutLine = new QWidget;
    m_shortcutLine->setObjectName(QStringLiteral("microphoneShortcutLine"));
    auto* shortcutLayout = new QHBoxLayout(m_shortcutLine);
    shortcutLayout->setContentsMargins(0, 0, 0, 0);
    shortcutLayout->setSpacing(6);
    texts->layout()->addWidget(m_shortcutLine);
    // What the controller has to say (a hold a crash left muted again, a failed write or restore) is
    // shown on the card it concerns.
    m_microphoneIssue = new KitText({}, KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel());
    m_microphoneIssue->setObjectName(QStringLiteral("microphoneIssue"));
    m_microphoneIssue->hide();
    texts->layout()->addWidget(m_microphoneIssue);
    cardLayout->addWidget(texts, 1);
    // The control the microphone's messages send the user to ("Refresh and review it"): the devices
    // and the microphone read again.
    auto* again = new V3IconButton(QStringLiteral("arrow.clockwise"), QStringLiteral("Refresh"), DevicePageColors::accentMark);
    again->setObjectName(QStringLiteral("microphoneRefresh"));
    again->setAccessibleName(QStringLiteral("Refresh"));
    // The devices are read before the microphone, so the microphone's refresh is asked for only
    // after the device read has been requested.
    connect(again, &QAbstractButton::clicked, this, [this] {
        m_dependencies.audio.refreshNow();
        if (MicrophoneMuteController* microphone = m_dependencies.audio.microphone())
            microphone->refresh();
    });
    m_microphoneRefresh = again;
    cardLayout->addWidget(again, 0, Qt::AlignTop);
    cardLayout->addStretch();
    card->addContent(cardRow);
    inputs->layout()->addWidget(card);
    m_inputGrid = new QWidget;
    m_inputGrid->setObjectName(QStringLiteral("soundInputs"));
    new EqualGrid(gridMinimumWidth, gridSpacing, gridColumns, m_inputGrid);
    inputs->layout()->addWidget(m_inputGrid);
    auto* shortcutsButton = new KitBorderedButton(QStringLiteral("Shortcuts"), KitBorderedButton::Size::small);
    shortcutsButton->setObjectName(QStringLiteral("microphoneShortcuts"));
    connect(shortcutsButton, &QAbstractButton::clicked, this, &SoundPage::openMicrophoneOptions);
    body->addWidget(new V3Section(QStringLiteral("microphone"), QStringLiteral("Microphone"), inputs, shortcutsButton));
    if (m_dependencies.media) {
        auto* playing = new V3Section(QStringLiteral("playing"), QStringLiteral("Playing now"),
                                      new NowPlayingHero(*m_dependencies.media, DevicePageColors::accentMark));
        playing->setObjectName(QStringLiteral("playingNow"));
        m_playingSection = playing;
        body->addWidget(playing);
    }

    m_footer = new KitText({}, KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel());
    m_footer->setObjectName(QStringLiteral("soundFooter"));
    body->addWidget(m_footer);
    body->addStretch();

    V3Page::Inputs page;
    page.destination = {QStringLiteral("sound"), QStringLiteral("Sound"), QStringLiteral("speaker.wave.2"),
                        std::nullopt};
    // The ids tie the menu to the rest of the page: "output" and "microphone" repeat those of the
    // sections above, and the two entries marked false are the sheets that openSheet tells apart.
    page.sections = {{QStringLiteral("output"), QStringLiteral("Sound output"), QStringLiteral("hifispeaker"), true},
                     {QStringLiteral("microphone"), QStringLiteral("Microphone"), QStringLiteral("mic"), true},
                     {QStringLiteral("devices"), QStringLiteral("Auto switching"), QStringLiteral("arrow.triangle.swap"), false},
                     {QStringLiteral("microphoneOptions"), QStringLiteral("Mic shortcuts"), QStringLiteral("keyboard"), false}};
    // Position 1 puts the entry between the output and the microphone, the same order as in the
    // page body. refreshPlaying() looks the microphone up by its id, so this shift does not
    // disturb it.
    if (m_appSound)
        page.sections.insert(1, V3SectionItem{QStringLiteral("apps"), QStringLiteral("Sound by app"), QStringLiteral("slider.horizontal.3"), true});
    page.openSheet = [this](const V3SectionItem& item) {
        if (item.id == QLatin1String("devices"))
            openSwitching();
        else
            openMicrophoneOptions();
    };
    page.content = content;
    // Any id other than "microphoneOptions" gets the switching view, and so does
    // "microphoneOptions" itself when there is no microphone controller to show.
    page.sheetContent = [this](const PageSheet& sheet) -> QWidget* {
        MicrophoneMuteController* microphone = m_dependencies.audio.microphone();
        if (sheet.id == QLatin1String("microphoneOptions") && microphone)
            return new MicrophoneMuteView(*microphone, m_dependencies.setShortcutRecording);
        return new SoundSwitchingView(m_dependencies.audio, m_dependencies.pasteboard);
    };
    // The inputs are moved into the page, so everything in them has to be set before this line.
    m_page = new V3Page(std::move(page), m_dependencies.defaults, this);
    layout->addWidget(m_page);
    if (m_dependencies.media) {
        // Kept before the "Playing now" entry is ever added. refreshPlaying() starts from this
        // list each time, so turning media controls on and off can't leave the entry behind or add
        // it twice.
        m_baseSections = m_page->sections();
        connect(m_dependencies.media, &MediaControlsController::enabledChanged, this, &SoundPage::refreshPlaying);
        refreshPlaying();
    }

    connect(&m_dependencies.audio, &AudioDeviceController::changed, this, &SoundPage::refresh);
    // Without a microphone controller only the mute card goes; the list of inputs below it is
    // filled from the audio controller and still works.
    if (MicrophoneMuteController* microphone = m_dependencies.audio.microphone())
        connect(microphone, &MicrophoneMuteController::changed, this, &SoundPage::refreshMicrophone);
    else
        card->hide();
    refresh();
}

// Covers a page destroyed while it is still visible. When QWidget's own destructor hides the
// widget, the SoundPage part is already gone and hideEvent() can't be reached, so the watch begun
// in showEvent() has to be ended here. After a normal hide the flag is false and nothing is ended
// twice.
SoundPage::~SoundPage() {
    if (m_dependencies.appVolume && m_watchingApps) {
        m_dependencies.appVolume->endMetering();
        m_dependencies.appVolume->endWatching();
    }
}

// The id has to match the one sheetContent tests for; any other would show the switching view
// instead.
void SoundPage::openMicrophoneOptions() {
    m_page->setSheet(PageSheet{QStringLiteral("microphoneOptions"), QStringLiteral("Microphone Mute"), false});
}

void SoundPage::openSwitching() {
    m_page->setSheet(PageSheet{QStringLiteral("devices"), QStringLiteral("Automatic Switching & All Devices"), false});
}

// Reads the devices only if there has been no reading yet; later changes arrive through the
// controller's signal. Qt can send a further show event without a hide that reached this page, so
// m_watchingApps makes sure that each begin has just one end.
void SoundPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_dependencies.audio.snapshot())
        m_dependencies.audio.refreshNow();
    if (m_dependencies.appVolume && !m_watchingApps) {
        m_watchingApps = true;
        m_dependencies.appVolume->beginWatching();
        // The rows show how loud each playing application is, only while the page is seen.
        m_dependencies.appVolume->beginMetering();
    }
}

// Ends in the reverse order of showEvent(): the metering first, then the watch it was started
// after. The flag is cleared so the destructor does not end them again.
void SoundPage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (m_dependencies.appVolume && m_watchingApps) {
        m_watchingApps = false;
        m_dependencies.appVolume->endMetering();
        m_dependencies.appVolume->endWatching();
    }
}

// Brings everything except the "Playing now" section in line with the audio controller. The rows
// are made anew on each run, so no other code should hold on to a row.
void SoundPage::refresh() {
    const AudioDeviceController& audio = m_dependencies.audio;
    const bool hasSnapshot = audio.snapshot().has_value();
    const AudioDeviceController::Availability availability = audio.availability();
    m_looking->setVisible(availability == AudioDeviceController::Availability::reading);
    m_unavailable->setVisible(availability == AudioDeviceController::Availability::off ||
                              availability == AudioDeviceController::Availability::unavailable);
    // The lists follow the snapshot and not the availability, so devices that were read once
    // remain in view while the server is away.
    m_outputGrid->setVisible(hasSnapshot);
    m_inputGrid->setVisible(hasSnapshot);
    fillGrid(static_cast<EqualGrid*>(m_outputGrid->layout()), m_outputRows, false);
    fillGrid(static_cast<EqualGrid*>(m_inputGrid->layout()), m_inputRows, true);
    // The lists say so.
    const bool gone = serverGone(audio);
    // The sentence depends on whether there are lists below it to speak of. It is set even when it
    // stays hidden, so it is right by the time it shows.
    m_serverGone->setText(hasSnapshot ? serverGoneWithLists : serverGoneWithoutLists);
    m_serverGone->setVisible(gone);
    DevicePageLayout::showAsCurrent(m_outputGrid, !gone);
    DevicePageLayout::showAsCurrent(m_inputGrid, !gone);
    if (m_appSound)
        m_appSound->setCurrent(!gone);
    // The outcome of an action goes before the general message, and with neither the footer takes
    // no room.
    const std::optional<QString> line = audio.actionMessage() ? audio.actionMessage() : audio.message();
    m_footer->setText(line.value_or(QString()));
    m_footer->setVisible(line.has_value());
    // The microphone card depends on the same server state, which can change without any signal
    // from the microphone controller itself.
    refreshMicrophone();
}

// Runs at the end of refresh() and also by itself when the microphone controller changes, so it
// works out the server's state again instead of relying on refresh().
void SoundPage::refreshMicrophone() {
    const MicrophoneMuteController* microphone = m_dependencies.audio.microphone();
    if (!microphone)
        return;
    using Mic = AudioDeviceController::MicrophoneAvailability;
    const Mic availability = m_dependencies.audio.microphoneAvailability();
    // No state, or a state without a mute value, counts as not muted here. The cannotMute case
    // below goes back to the optional value, because it has to tell an unknown mute from one that
    // is off.
    const bool muted = microphone->state() && microphone->state()->muted.value_or(false);
    // The card shows the input as last read, and no click that could only be refused.
    const bool gone = serverGone(m_dependencies.audio);
    const bool canToggle = microphone->canToggleMute() && !gone;
    QString title;
    QString subtitle;
    switch (availability) {
    case Mic::off:
    case Mic::unavailable:
        title = QStringLiteral("Microphone Unavailable");
        subtitle = m_dependencies.audio.unavailableReason(true);
        break;
    case Mic::reading:
        title = QStringLiteral("Microphone");
        subtitle = QStringLiteral("Looking for sound devices…");
        break;
    case Mic::cannotMute:
        title = muted ? QStringLiteral("Microphone is muted") : QStringLiteral("Microphone is on");
        // Three outcomes: true reads "Input Muted", false reads "Input Not Muted", and no value
        // reads "Input Mute Unavailable".
        subtitle = microphone->state()->muted ? (*microphone->state()->muted ? QStringLiteral("Input Muted")
                                                                             : QStringLiteral("Input Not Muted"))
                                              : QStringLiteral("Input Mute Unavailable");
        break;
    case Mic::on:
    case Mic::muted:
        title = muted ? QStringLiteral("Microphone is muted") : QStringLiteral("Microphone is on");
        // Tested first because canToggle is already false when the server is gone. In the other
        // order the card would only name the mute state and not say why the button is off.
        if (gone)
            subtitle = QStringLiteral("Can't be changed until the sound server answers again.");
        else if (canToggle)
            subtitle = muted ? QStringLiteral("Click to unmute.") : QStringLiteral("Click to mute.");
        else
            subtitle = muted ? QStringLiteral("Input Muted") : QStringLiteral("Input Not Muted");
        break;
    }
    m_microphoneTitle->setText(title);
    m_microphoneSubtitle->setText(subtitle);
    QStringList issues;
    // The card's body may already be the controller's issue (an input it can't read): said once.
    for (const std::optional<QString>& issue : {microphone->restoreIssue(), microphone->issue()}) {
        // The restore issue comes first. If both sources give the same sentence, the second is
        // skipped, so the line says it once.
        if (issue && !issues.contains(*issue) && *issue != subtitle)
            issues.append(*issue);
    }
    m_microphoneIssue->setText(issues.join(QLatin1Char(' ')));
    m_microphoneIssue->setVisible(!issues.isEmpty());
    // Seeing the button and being able to use it are separate: with an issue it stays in view but
    // greyed while the controller is busy, so it does not jump in and out during a refresh.
    m_microphoneRefresh->setVisible(!issues.isEmpty() || availability == Mic::unavailable);
    m_microphoneRefresh->setEnabled(m_dependencies.audio.isEnabled() && !microphone->isBusy() &&
                                    !microphone->isTerminating());
    // This method runs on every change, so the old label, key caps and stretch are cleared first;
    // otherwise they would pile up beside the new ones. Without a toggle shortcut the line stays
    // empty and hidden.
    emptyLayout(m_shortcutLine->layout());
    const auto toggleShortcut = microphone->shortcuts().constFind(MicrophoneAction::toggle);
    m_shortcutLine->setVisible(toggleShortcut != microphone->shortcuts().cend());
    if (toggleShortcut != microphone->shortcuts().cend()) {
        m_shortcutLine->layout()->addWidget(new KitText(QStringLiteral("From anywhere:"), KitFont::make(11, QFont::Normal),
                                                        KitSystemColors::secondaryLabel()));
        m_shortcutLine->layout()->addWidget(KeyCaps::make(*toggleShortcut, false));
        static_cast<QHBoxLayout*>(m_shortcutLine->layout())->addStretch();
    }
    auto* button = static_cast<RoundSymbolButton*>(m_muteButton);
    // One colour serves both parts: the symbol takes it in full and the circle at 15 percent, so
    // the two turn red together when the input is muted.
    const AdaptiveColor colour = muted ? KitSystemColors::red() : DevicePageColors::accentMark;
    button->setLook(muted ? QStringLiteral("mic.slash.fill") : QStringLiteral("mic.fill"), colour,
                    colour.withOpacity(0.15));
    // The name tells what a click will do and not the present state, so a muted microphone gives
    // "Unmute the microphone".
    button->setAccessibleName(muted ? QStringLiteral("Unmute the microphone") : QStringLiteral("Mute the microphone"));
    button->setToolTip(button->accessibleName());
    button->setEnabled(canToggle);
}

// Replaces all rows of one grid with rows for the devices that can serve the role chosen by the
// input flag. A device that can serve both roles therefore appears in both grids.
void SoundPage::fillGrid(EqualGrid* grid, QList<V2PickRow*>& rows, bool input) {
    // A row's own click can lead here: the old rows leave the grid now and go once the click is over.
    for (V2PickRow* row : std::as_const(rows)) {
        grid->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    // Cleared before the early return below, so that without a snapshot the list is empty and
    // holds no pointers to rows about to be deleted.
    rows.clear();
    const AudioDeviceController& audio = m_dependencies.audio;
    if (!audio.snapshot())
        return;
    const AudioDeviceRole role = input ? AudioDeviceRole::input : AudioDeviceRole::output;
    const AudioDeviceSnapshot& snapshot = *audio.snapshot();
    const std::optional<AudioRouteIdentity> current = snapshot.defaultOf(role);
    for (const AudioDeviceRecord& device : snapshot.devices) {
        if (!device.canServe(role))
            continue;
        // Both the object id and the uid have to agree. If the default is object 40 with uid "a",
        // a device that is now object 40 with uid "b" is not marked as in use.
        const bool selected = current && current->objectID == device.objectID && current->uid == device.uid;
        const QString subtitle =
            selected ? (input ? QStringLiteral("In use") : QStringLiteral("Playing here")) : device.transport;
        auto* row = new V2PickRow(audioDeviceLabel(device, snapshot.devices), audioDeviceSymbolName(device, input), subtitle, selected,
                                  DevicePageColors::accentFill);
        row->setObjectName(device.uid);
        // The device in use stays enabled even if it could not be chosen now, so it doesn't look
        // out of order; its click simply does nothing.
        row->setEnabled(selected || audio.canMakeDefault(device, role));
        // The device is captured as a copy, because the snapshot it came from may have been
        // replaced by the time of the click.
        connect(row, &QAbstractButton::clicked, this, [this, device, role, selected] {
            AudioDeviceController& audio = m_dependencies.audio;
            // Checked again at the click: the read may have moved on since the row was drawn.
            if (selected || !audio.canMakeDefault(device, role))
                return;
            // Only the one role is passed, so picking an output asks for no change of the input,
            // and the other way round.
            audio.applyPreferencesForConnected({{role, device}}, false);
        });
        grid->addWidget(row);
        rows.push_back(row);
    }
}

// The "Playing now" section and its menu entry exist only while media controls are on, so turning
// them off in the module list leaves no empty card behind.
void SoundPage::refreshPlaying() {
    // Called only from the constructor's media branch and the connection made there, so media is
    // never null here.
    const bool on = m_dependencies.media->isEnabled();
    m_playingSection->setVisible(on);
    QList<V3SectionItem> sections = m_baseSections;
    if (on) {
        // Starts at the end, so a list without a microphone entry gets the new one last. With
        // output, apps, microphone, devices and microphoneOptions, the microphone is at 2, so the
        // entry goes in at 3, right behind it as in the page body.
        qsizetype at = sections.size();
        for (qsizetype i = 0; i < sections.size(); ++i) {
            if (sections[i].id == QLatin1String("microphone"))
                at = i + 1;
        }
        sections.insert(at, V3SectionItem{QStringLiteral("playing"), QStringLiteral("Playing now"),
                                          QStringLiteral("music.note"), true});
    }
    // An unchanged list is not set again, so a repeated signal leaves the page's menu alone.
    if (sections != m_page->sections())
        m_page->setSections(std::move(sections));
}

} // namespace talvorn
