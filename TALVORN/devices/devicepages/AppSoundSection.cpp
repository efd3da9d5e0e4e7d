/*
 * Lists the applications that play or record, with a switch for per-app volume, notes and a reset
 * button, and draws all of it from the mixer. The constructor builds the widgets once; after that
 * the mixer's changed signal runs refresh(), which asks activeApps() and quietApps() what to list
 * and matches the answer against the rows it already has. The switch and the reset button only
 * call the mixer. Rows are held by bundle id for reuse and in shown order for drawing, and
 * refresh() keeps the two in step. A timer redraws loudness while the section is visible.
 */
#include "TALVORN/devices/devicepages/AppSoundSection.h"

#include "TALVORN/devices/audio/AppVolumeMixer.h"
#include "TALVORN/devices/devicepages/AppSoundRow.h"
#include "TALVORN/devices/devicepages/DevicePageLayout.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "platform/appearance/Appearance.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V3List.h"
#include "TALVORN/kit/V3Section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

namespace talvorn {

namespace {

const QString noteOn = QStringLiteral(
    "Each app with its own volume keeps playing where it plays; TALVORN only changes that app's volume on the sound "
    "server. Nothing is recorded. Quitting TALVORN puts every app back to normal.");
const QString noteOff =
    QStringLiteral("Turn on per-app volume to make an app quieter, louder or silent without touching the others.");
const QString microphoneText = QStringLiteral(
    "The sound server lets any app of yours use the microphone. To stop one app, close it or turn its input off in "
    "the desktop's sound settings. To stop them all, mute the microphone below.");

// A note line: a symbol at the top, the wrapping text, then the caller's trailing items.
QWidget* noteRow(const QString& symbol, const AdaptiveColor& tint, KitText* text, QWidget* trailing, QLabel** iconOut) {
    // The layouts make the text and the trailing widget children of this row, which is why
    // refresh() can hide or show a whole note through m_note->parentWidget().
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* icon = new QLabel;
    icon->setProperty("symbol", symbol);
    // The colour is resolved here, for the appearance in force when the row is built.
    icon->setPixmap(KitSymbols::pixmap(symbol, KitSymbols::sideForFont(11), tint.resolve(KitEnvironment::appearance(row)), 2));
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(text, 1);
    if (trailing)
        layout->addWidget(trailing, 0, Qt::AlignTop);
    if (iconOut)
        *iconOut = icon;
    return row;
}

} // namespace

AppSoundSection::AppSoundSection(AppVolumeMixer& mixer, QWidget* parent)
    : QWidget(parent)
    , m_mixer(mixer) {
    setObjectName(QStringLiteral("appSoundSection"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    QWidget* content = DevicePageLayout::column(12);
    // The cast is unchecked: column() has to hand back a widget whose layout is a QVBoxLayout.
    auto* body = static_cast<QVBoxLayout*>(content->layout());
    m_list = new V3List;
    m_list->setObjectName(QStringLiteral("appSoundList"));
    body->addWidget(m_list);
    m_empty = new V2Empty(QStringLiteral("speaker.zzz"), {});
    m_empty->setObjectName(QStringLiteral("appSoundEmpty"));
    body->addWidget(m_empty);

    auto* showAll = new KitBorderedButton(QStringLiteral("Hide Apps That Aren't Playing"), KitBorderedButton::Size::small);
    showAll->setObjectName(QStringLiteral("appSoundShowAll"));
    showAll->setToolTip(QStringLiteral("Set an app's volume before it starts playing"));
    m_showAll = showAll;
    // This choice belongs to the view and the mixer is not told, so no changed signal follows and
    // the redraw has to be asked for here.
    connect(m_showAll, &QAbstractButton::clicked, this, [this] {
        m_showsAllApps = !m_showsAllApps;
        refresh();
    });
    body->addWidget(m_showAll, 0, Qt::AlignLeft);

    const QFont noteFont = KitFont::make(11, QFont::Normal);
    m_note = new KitText({}, noteFont, KitSystemColors::secondaryLabel());
    m_note->setObjectName(QStringLiteral("appSoundNote"));
    m_note->setMaxLines(0);
    auto* reset = new KitBorderedButton(QStringLiteral("Reset All"), KitBorderedButton::Size::small);
    reset->setObjectName(QStringLiteral("appSoundReset"));
    m_reset = reset;
    connect(m_reset, &QAbstractButton::clicked, this, [this] { m_mixer.resetLevels(); });
    body->addWidget(noteRow(QStringLiteral("info.circle"), KitSystemColors::secondaryLabel(), m_note, m_reset, nullptr));

    auto* micText = new KitText(microphoneText, noteFont, KitSystemColors::secondaryLabel());
    micText->setMaxLines(0);
    m_microphoneNote = noteRow(QStringLiteral("mic.fill"), KitSystemColors::orange(), micText, nullptr, nullptr);
    m_microphoneNote->setObjectName(QStringLiteral("appSoundMicrophoneNote"));
    body->addWidget(m_microphoneNote);

    m_issue = new KitText({}, KitFont::make(12, QFont::Normal), KitSystemColors::orange());
    m_issue->setObjectName(QStringLiteral("appSoundIssue"));
    m_issue->setMaxLines(0);
    body->addWidget(m_issue);

    // Made whether or not the mixer is supported yet: one that starts after the page is built (the
    // sound server's answer comes later) shows its switch then.
    m_switchRow = new QWidget;
    auto* switchRow = new QHBoxLayout(m_switchRow);
    switchRow->setContentsMargins(0, 0, 0, 0);
    switchRow->setSpacing(8);
    switchRow->addWidget(new KitText(QStringLiteral("Per-app volume"), KitFont::make(13, QFont::Normal),
                                     KitSystemColors::label()));
    m_switch = new KitSwitch(KitSwitch::Size::small);
    m_switch->setObjectName(QStringLiteral("appSoundSwitch"));
    m_switch->setToolTip(QStringLiteral("Give each app its own volume, or mute it"));
    m_switch->setAccessibleName(QStringLiteral("Per-app volume"));
    // clicked, not toggled: refresh() calls setChecked(), which can emit toggled but not clicked,
    // so showing the mixer's state is not sent back to it as a request.
    connect(m_switch, &QAbstractButton::clicked, this, [this](bool on) { m_mixer.setEnabled(on); });
    switchRow->addWidget(m_switch);
    m_section = new V3Section(QStringLiteral("apps"), QStringLiteral("Sound by app"), content, m_switchRow);
    outer->addWidget(m_section);

    connect(&m_mixer, &AppVolumeMixer::changed, this, &AppSoundSection::refresh);
    m_loudnessTimer.setInterval(loudnessMilliseconds);
    // At 40 ms this runs 25 times a second, so it touches the loudness alone and leaves names,
    // levels and layout to refresh().
    connect(&m_loudnessTimer, &QTimer::timeout, this, [this] {
        for (AppSoundRow* row : std::as_const(m_order))
            row->showLoudness();
    });
    // Comes last because refresh() writes to the widgets made above without checking them for
    // null.
    refresh();
}

// Loudness needs redrawing only while it can be seen, so the timer follows the show and hide
// events instead of running from construction.
void AppSoundSection::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_loudnessTimer.start();
}

void AppSoundSection::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_loudnessTimer.stop();
}

void AppSoundSection::setCurrent(bool current) {
    if (current == m_current)
        return;
    m_current = current;
    // Only rows that exist now are changed here; refresh() applies m_current to the ones it makes
    // later.
    for (AppSoundRow* row : std::as_const(m_order))
        DevicePageLayout::showAsCurrent(row, current);
}

QList<AppSoundRow*> AppSoundSection::rows() const {
    return m_order;
}

QList<AudioAppActivity> AppSoundSection::activeApps(const AppVolumeMixer& mixer) {
    QList<AudioAppActivity> active;
    for (const AudioAppActivity& app : mixer.apps()) {
        // A stored level alone is not enough. A silent entry with a level is listed if it is an
        // application or still has audio objects; one with a level but neither of these is left
        // out.
        if (app.playing || app.usingMicrophone ||
            (mixer.levels().contains(app.bundleID) && (app.isApp || !app.objectIDs.isEmpty())))
            active.push_back(app);
    }
    return active;
}

QList<AudioAppActivity> AppSoundSection::quietApps(const AppVolumeMixer& mixer) {
    const QList<AudioAppActivity> active = activeApps(mixer);
    QList<AudioAppActivity> quiet;
    for (const AudioAppActivity& app : mixer.apps()) {
        // Matched by bundle id against the active list, so an application is never in both lists
        // and refresh() can append one to the other without repeating a row.
        if (app.isApp && std::ranges::find(active, app.bundleID, &AudioAppActivity::bundleID) == active.end())
            quiet.push_back(app);
    }
    // The mixer lists the quiet ones by name already, after the audio ones.
    return quiet;
}

void AppSoundSection::refresh() {
    const bool on = m_mixer.isEnabled();
    m_switch->setChecked(on);
    m_switchRow->setVisible(m_mixer.isSupported());
    // Without support the list is hidden but its rows stay in m_rows and m_order, ready for reuse
    // if the mixer becomes supported later.
    if (!m_mixer.isSupported()) {
        m_list->hide();
        m_empty->textView()->setText(QStringLiteral("Seeing and changing sound per app needs a sound server "
                                                    "(PulseAudio or PipeWire)."));
        m_empty->show();
        for (QWidget* w : std::initializer_list<QWidget*>{m_note->parentWidget(), m_microphoneNote, m_issue, m_showAll})
            w->hide();
        return;
    }
    QList<AudioAppActivity> apps = activeApps(m_mixer);
    const QList<AudioAppActivity> quiet = quietApps(m_mixer);
    const bool microphoneInUse = std::ranges::any_of(apps, &AudioAppActivity::usingMicrophone);
    if (on && m_showsAllApps)
        apps.append(quiet);
    // Quiet applications can be listed only while per-app volume is on. With three of them folded
    // away the button reads "Show All Open Apps · 3".
    m_showAll->setVisible(on && !quiet.isEmpty());
    m_showAll->setText(m_showsAllApps ? QStringLiteral("Hide Apps That Aren't Playing")
                                      : QStringLiteral("Show All Open Apps · %1").arg(quiet.size()));
    // Rows are kept by application, so a drag in progress and the focus survive the mixer's refreshes.
    QHash<QString, AppSoundRow*> kept;
    QList<AppSoundRow*> order;
    for (const AudioAppActivity& app : apps) {
        // take() removes each row that is still wanted, so what remains in m_rows after the loop
        // is exactly the rows whose application has gone.
        AppSoundRow* row = m_rows.take(app.bundleID);
        if (row)
            row->setApp(app);
        else
            row = new AppSoundRow(app, m_mixer);
        DevicePageLayout::showAsCurrent(row, m_current);
        kept.insert(app.bundleID, row);
        order.push_back(row);
    }
    // deleteLater() waits for the event loop, so a row whose own signal led here is not destroyed
    // while its code is still running.
    for (AppSoundRow* gone : std::as_const(m_rows))
        gone->deleteLater();
    m_rows = std::move(kept);
    // The layout is touched only when a row was added, removed or moved. From A, B to B, A both
    // are taken out first and then added in the new order. A removed row also makes the lists
    // differ, so m_order, which the loudness timer walks, drops it before it is deleted.
    if (order != m_order) {
        for (AppSoundRow* row : order)
            m_list->rowLayout()->removeWidget(row);
        for (AppSoundRow* row : order)
            m_list->addRow(row);
        m_order = order;
    }
    m_list->setVisible(!m_order.isEmpty());
    m_empty->setVisible(m_order.isEmpty());
    m_empty->textView()->setText(on ? QStringLiteral("Nothing is playing sound right now.")
                                    : QStringLiteral("No app is playing sound or using the microphone right now. Start "
                                                     "some music or a call and it shows up here."));
    m_note->setText(on ? noteOn : noteOff);
    // Undoes the hide() of the unsupported branch above.
    m_note->parentWidget()->show();
    // Offered only when there is a stored level to clear.
    m_reset->setVisible(on && !m_mixer.levels().isEmpty());
    m_microphoneNote->setVisible(microphoneInUse);
    m_issue->setVisible(m_mixer.issue().has_value());
    m_issue->setText(m_mixer.issue().value_or(QString()));
}

} // namespace talvorn
