/*
 * Builds the island's settings page and keeps it in step with the saved preferences. The
 * constructor assembles the sections through the build functions, with placeholder states, then
 * calls refresh, which fills in the real ones. Controls write to the interface settings and hold
 * no truth of their own; a change comes back through preferencesChanged, or a direct refresh, and
 * is read again from there. Sheets are made on request by makeSheet, which remembers the current
 * one so that refreshSheet can update it too. New controls therefore need creating before the
 * first refresh and a line in refresh.
 */
#include "TALVORN/shell/notch/NotchPageV2.h"

#include "TALVORN/kit/EqualGrid.h"
#include "TALVORN/kit/HapticSlider.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/kit/V3Section.h"
#include "TALVORN/kit/V3Steps.h"
#include "TALVORN/kit/V3SwitchTile.h"
#include "TALVORN/maintenance/onboarding/NotchScene.h"
#include "TALVORN/maintenance/onboarding/V3DemoEmpty.h"
#include "TALVORN/shell/mainwindow/InterfaceSettings.h"
#include "TALVORN/shell/notch/NotchActivitiesCard.h"
#include "TALVORN/shell/notch/NotchDropTilesCard.h"
#include "TALVORN/shell/notch/NotchPermissionOption.h"
#include "TALVORN/shell/notch/NotchSettingsLook.h"
#include "TALVORN/shell/notch/NotchTabOrderCard.h"
#include "TALVORN/shell/settings/PresenceChoice.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <array>
#include <cmath>

namespace talvorn {

namespace {

using Field = std::optional<bool> InterfacePreferences::*;

// One tile of What it shows: what it reads of the island's behaviour, the saved option it writes (from
// then on set), and whether it also waits for Short messages.
struct ShowTile {
    const char* symbol;
    const char* title;
    const char* hint;
    // The effective value, taken from what notchsettings::behavior works out of the preferences.
    // The saved option beside it may be unset, so refresh reads the state here and not there.
    bool IslandBehavior::*reads;
    Field writes;
    // When true, refresh disables the tile while Short messages is off but still shows its own
    // state, so the user's choice is visible and comes back into use unchanged.
    bool needsNotices;
};

// The order counts: buildShows appends tiles to m_tiles in this order and refresh pairs them with
// these rows by index. buildShows also picks tiles 3 (disks) and 6 (volume) by number for two-line
// titles, so adding or moving a row means checking those indexes.
constexpr std::array showTileRows{
    ShowTile{"circle.grid.2x1.fill", "Live activities", "Music, recording time, Keep Awake",
             &IslandBehavior::showsActivities, &InterfacePreferences::notchActivities, false},
    ShowTile{"bell.badge", "Short messages", "A screenshot saved, charger in", &IslandBehavior::showsNotices,
             &InterfacePreferences::notchNotices, false},
    ShowTile{"arrow.down.circle", "Downloads", "Progress; a click keeps it on the Shelf", &IslandBehavior::showsDownloads,
             &InterfacePreferences::notchDownloads, false},
    ShowTile{"externaldrive", "Disks and disk images", "Connected, safe to unplug", &IslandBehavior::showsDisks,
             &InterfacePreferences::notchDisks, true},
    ShowTile{"network", "Network changes", "Offline and back, VPN, Wi-Fi", &IslandBehavior::showsNetwork,
             &InterfacePreferences::notchNetwork, true},
    ShowTile{"camera.viewfinder", "New screenshots", "Your screenshot keys; a click keeps it",
             &IslandBehavior::offersScreenshots, &InterfacePreferences::notchOffersScreenshots, true},
    ShowTile{"speaker.wave.2", "Volume and brightness", "A short bar, Caps Lock too", &IslandBehavior::showsLevels,
             &InterfacePreferences::notchLevels, true},
    // No lock-screen tile: X11 screen lockers cover every window, so nothing of the island can show there.
    ShowTile{"sparkles.rectangle.stack", "Glass when open", "The desktop shines through", &IslandBehavior::glass,
             &InterfacePreferences::notchGlass, false},
    ShowTile{"rectangle.expand.vertical", "Hide in full screen", "For video and games",
             &IslandBehavior::hidesInFullScreen, &InterfacePreferences::notchHidesInFullScreen, false},
};
// The last tile is bound to a plain saved switch.
constexpr int displaysTile = int(showTileRows.size());

// Same order as the labels of the picker in buildOptions, since its index is used directly as a
// position here: index 1, “Display with the panel”, saves menuBar.
const std::array screens{NotchScreen::builtIn, NotchScreen::menuBar, NotchScreen::pointer};

KitText* caption(const QString& text) {
    return new KitText(text, KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel());
}

// The holder's layout is a QVBoxLayout, which the constructor relies on when it casts the layout
// back to add a stretch. The widget has no parent until the caller places it.
QWidget* column(int spacing) {
    auto* holder = new QWidget;
    auto* stack = new QVBoxLayout(holder);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(spacing);
    return holder;
}

} // namespace

// The ids tie three places together. The first four match the V3Section ids the constructor puts
// on the page; the last four match the ids in pageSheets, by which openSheet finds the sheet to
// show.
const QList<V3SectionItem>& NotchPageV2::sections() {
    static const QList<V3SectionItem> items{
        {QStringLiteral("state"), QStringLiteral("Island"), QStringLiteral("rectangle.topthird.inset.filled"), true},
        {QStringLiteral("how"), QStringLiteral("How to use it"), QStringLiteral("questionmark.circle"), true},
        {QStringLiteral("open"), QStringLiteral("Opening"), QStringLiteral("cursorarrow"), true},
        {QStringLiteral("show"), QStringLiteral("What it shows"), QStringLiteral("sparkles"), true},
        {QStringLiteral("activities"), QStringLiteral("Live activities"), QStringLiteral("circle.grid.2x1.fill"), false},
        {QStringLiteral("pages"), QStringLiteral("Extra pages"), QStringLiteral("square.stack"), false},
        {QStringLiteral("order"), QStringLiteral("Pages in the island"), QStringLiteral("list.number"), false},
        {QStringLiteral("drop"), QStringLiteral("When you drop files"), QStringLiteral("arrow.down.doc"), false},
    };
    return items;
}

// Each id needs an entry in sections and a branch in makeSheet, where an id without its own branch
// ends up as the drop tiles card.
const QList<PageSheet>& NotchPageV2::pageSheets() {
    static const QList<PageSheet> sheets{{QStringLiteral("activities"), QStringLiteral("Live Activities"), false},
                                         {QStringLiteral("pages"), QStringLiteral("Extra Pages"), false},
                                         {QStringLiteral("order"), QStringLiteral("Pages in the Island"), false},
                                         {QStringLiteral("drop"), QStringLiteral("When You Drop Files"), false}};
    return sheets;
}

double NotchPageV2::roundedHoverDelay(double seconds) { return std::round(seconds * 20) / 20; }

NotchPageV2::NotchPageV2(V3PageDestination destination, Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(dependencies)) {
    auto* content = column(V3Page::columnSpacing);
    auto* stack = static_cast<QVBoxLayout*>(content->layout());
    // Left empty because the wording depends on whether a screen has a notch; refresh sets it.
    m_intro = caption(QString());
    stack->addWidget(m_intro);
    m_stateSwitch = new KitSwitch;
    m_stateSwitch->setAccessibleName(QStringLiteral("Island"));
    connect(m_stateSwitch, &QAbstractButton::clicked, this, [this](bool on) {
        (void)m_deps.interface.setNotchEnabled(on);
        // The switch has already flipped itself by the time this runs, and the setter's result is
        // ignored. Reading the preferences again puts the switch back if the change did not take.
        refresh();
    });
    stack->addWidget(new V3Section(QStringLiteral("state"), QStringLiteral("Island"), buildState(), m_stateSwitch));
    stack->addWidget(new V3Section(
        QStringLiteral("how"), QStringLiteral("How to use it"),
        V3Steps::make(
            {{QStringLiteral("cursorarrow.rays"), QStringLiteral("Open it"),
              QStringLiteral("Point at the island or click it, as you choose below.")},
             {QStringLiteral("music.note"), QStringLiteral("Now"),
              QStringLiteral("What's playing with its cover, and your quick controls.")},
             {QStringLiteral("tray.and.arrow.up"), QStringLiteral("Drag files up"),
              QStringLiteral("Drop them on the island to keep them on the Shelf or copy them.")},
             {QStringLiteral("doc.on.clipboard"), QStringLiteral("Clipboard"),
              QStringLiteral("Your recent copies, ready to paste again.")},
             {QStringLiteral("hand.draw"), QStringLiteral("Swipe it"),
              QStringLiteral("Two fingers across the island: the next or the previous song.")}},
            notchsettings::accent())));
    stack->addWidget(new V3Section(QStringLiteral("open"), QStringLiteral("Opening"), buildOpening()));
    stack->addWidget(new V3Section(QStringLiteral("show"), QStringLiteral("What it shows"), buildShows()));
    stack->addStretch(1);

    V3Page::Inputs inputs;
    inputs.destination = std::move(destination);
    inputs.sections = sections();
    // Looks up the sheet by the section's id. An item that has its section on the page, such as
    // “open”, matches none and passes an empty optional. The lambda uses m_page, which is assigned
    // further down, so it must not be called before that.
    inputs.openSheet = [this](const V3SectionItem& item) {
        std::optional<PageSheet> sheet;
        for (const PageSheet& candidate : pageSheets()) {
            if (candidate.id == item.id)
                sheet = candidate;
        }
        m_page->setSheet(sheet);
    };
    inputs.content = content;
    // Called for a sheet's content when the page needs it; a new widget is built per call, so the
    // cards start from the current settings.
    inputs.sheetContent = [this](const PageSheet& sheet) { return makeSheet(sheet); };
    m_page = new V3Page(std::move(inputs), m_deps.defaults);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_page);

    // Brings in changes made elsewhere, such as in an open sheet, and those of handlers here that
    // do not call refresh themselves. The call below has to stay last, because refresh uses
    // controls from all the build functions without null checks.
    connect(&m_deps.interface, &InterfaceSettings::preferencesChanged, this, &NotchPageV2::refresh);
    refresh();
}

// Without a callback the answer is no notch. It is asked anew on each call and not stored, so a
// display connected meanwhile counts from the next refresh or click.
bool NotchPageV2::hasNotch() const { return m_deps.hasNotch && m_deps.hasNotch(); }

// Builds both faces of the section, the card for on and the picture for off; refresh shows exactly
// one of them according to notchEnabled.
QWidget* NotchPageV2::buildState() {
    auto* holder = column(12);
    auto* card = new V3Card(16);
    auto* badge = new SymbolTile(QStringLiteral("rectangle.topthird.inset.filled"), 24, notchsettings::accent(),
                                 QSizeF(58, 58));
    badge->setBackground(SymbolTile::Shape::circle, notchsettings::accent().withOpacity(0.14));
    auto* texts = column(3);
    texts->layout()->addWidget(new KitText(QStringLiteral("The island is on"),
                                           KitFont::make(20, QFont::Bold, KitFont::Design::rounded),
                                           KitSystemColors::label()));
    m_onLine = caption(QString());
    texts->layout()->addWidget(m_onLine);
    card->addContent(notchsettings::row({badge, texts}, 1, 16));
    auto* info = new SymbolTile(QStringLiteral("info.circle"), 12, KitSystemColors::secondaryLabel(), QSizeF(16, 16));
    // Kept as a member so refresh can hide the whole line, icon and text together, once the island
    // is drawn somewhere.
    m_noNotch = notchsettings::row(
        {info, caption(QStringLiteral("No screen here has a notch, so nothing is drawn until “Displays without a notch” below is on; then the island waits at the top centre of the screen."))},
        1, 6);
    card->addContent(m_noNotch);
    m_onCard = card;
    holder->layout()->addWidget(card);

    auto* turnOn = new V2Button(QStringLiteral("Turn On"), std::nullopt, V2Button::Role::primary,
                                notchsettings::deepAccent());
    // Turned on to be seen: where no screen has a notch that means on displays without one too.
    connect(turnOn, &QAbstractButton::clicked, this, [this] { (void)m_deps.interface.turnOnNotch(hasNotch()); });
    m_turnOn = turnOn;
    // The button goes into the empty state, so it is hidden with it as soon as the island is on.
    // Its handler leaves the update of the page to preferencesChanged.
    m_off = new V3DemoEmpty({QColor(0x12B5A5), QColor(0x0B5C7A)}, SceneThumb::Anchor::top,
                            QStringLiteral("Off. Nothing appears at the top of the screen until you turn it on."),
                            std::make_unique<NotchScene>(), turnOn);
    holder->layout()->addWidget(m_off);
    return holder;
}

// The grid and the delay card are separate members because refresh treats them differently:
// switching the island off disables both, while choosing click hides just the card, as there is no
// wait to set.
QWidget* NotchPageV2::buildOpening() {
    auto* holder = column(12);
    m_openingGrid = new QWidget;
    auto* grid = new EqualGrid(200, 12, 6, m_openingGrid);
    // The choices start unselected and their callbacks just save a presence. Refresh marks the
    // selected one from the saved value, which keeps the two exclusive.
    m_hoverChoice = new PresenceChoice(NotchArt::Kind::hover, QStringLiteral("Open when I point at it"),
                                       QStringLiteral("Rest the pointer on the island itself"), false,
                                       [this] { (void)m_deps.interface.setNotchPresence(NotchPresence::hover); });
    m_clickChoice = new PresenceChoice(NotchArt::Kind::click, QStringLiteral("Open when I click it"),
                                       QStringLiteral("Pointing only leans it out a little"), false,
                                       [this] { (void)m_deps.interface.setNotchPresence(NotchPresence::whileActive); });
    grid->addWidget(m_hoverChoice);
    grid->addWidget(m_clickChoice);
    holder->layout()->addWidget(m_openingGrid);

    auto* card = new V3Card(16);
    auto* label = new KitText(QStringLiteral("Wait before opening"), KitFont::make(13, QFont::Normal),
                              KitSystemColors::label());
    // Runs from 0 to 1 second. The 0.18 is a starting value that the constructor's refresh
    // replaces with the effective delay.
    m_delaySlider = new HapticSlider(0.18, {0, 1}, std::nullopt, std::nullopt, {});
    m_delaySlider->setAccessibleName(QStringLiteral("Wait before opening"));
    m_delayText = new KitText(QString(), KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel());
    // The fixed width and right alignment keep the slider from changing length under the pointer
    // as the digits change.
    m_delayText->setFixedWidth(52);
    m_delayText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The slider itself moves freely and the rounding happens on saving: at 0.43 the stored delay
    // is 0.45, which is also what the text then shows.
    connect(m_delaySlider, &HapticSlider::valueEdited, this,
            [this](double seconds) { (void)m_deps.interface.setNotchHoverDelay(roundedHoverDelay(seconds)); });
    auto* line = new QWidget;
    auto* lineLayout = new QHBoxLayout(line);
    lineLayout->setContentsMargins(0, 0, 0, 0);
    lineLayout->setSpacing(12);
    lineLayout->addWidget(label);
    lineLayout->addWidget(m_delaySlider, 1);
    lineLayout->addWidget(m_delayText);
    card->addContent(line);
    card->addContent(notchsettings::smallNote(
        QStringLiteral("Longer means it opens less often by accident when you reach for the panel at the top.")));
    m_delayCard = card;
    holder->layout()->addWidget(card);
    return holder;
}

QWidget* NotchPageV2::buildShows() {
    auto* holder = column(12);
    m_showGrid = new QWidget;
    auto* grid = new EqualGrid(250, 12, 6, m_showGrid);
    for (const ShowTile& row : showTileRows) {
        auto* tile = new V3SwitchTile(QString::fromUtf8(row.symbol), QString::fromUtf8(row.title),
                                      QString::fromUtf8(row.hint), notchsettings::accent(), false);
        // A copy of the member pointer, so that each handler keeps the option of its own tile
        // after the loop has moved on.
        const Field field = row.writes;
        connect(tile, &V3SwitchTile::toggled, this, [this, field](bool on) {
            (void)m_deps.interface.setNotchOption(field, on);
            refresh();
        });
        grid->addWidget(tile);
        m_tiles.append(tile);
    }
    auto* displays = new V3SwitchTile(QStringLiteral("display"), QStringLiteral("Displays without a notch"),
                                      QStringLiteral("Drawn at the top centre"), notchsettings::accent(), false);
    // The longest titles of the grid take a second line in narrow columns rather than losing their end.
    for (V3SwitchTile* tile : std::initializer_list<V3SwitchTile*>{displays, m_tiles[3], m_tiles[6]})
        tile->titleText()->setMaxLines(2);
    // This preference is a plain bool and not an optional one, so it does not fit the Field type
    // of the table and is written through update instead.
    connect(displays, &V3SwitchTile::toggled, this, [this](bool on) {
        (void)m_deps.interface.update([on](InterfacePreferences& p) { p.notchOnDisplaysWithoutNotch = on; });
        refresh();
    });
    grid->addWidget(displays);
    // Has to be appended after the loop: refresh finds this tile at displaysTile, which is 9, the
    // number of rows in the table.
    m_tiles.append(displays);
    holder->layout()->addWidget(m_showGrid);
    holder->layout()->addWidget(buildOptions());
    return holder;
}

QWidget* NotchPageV2::buildOptions() {
    auto* card = new V3Card(16);
    card->contentLayout()->setSpacing(12);
    // The handlers below capture this reference, which stands for the settings object and not for
    // a local copy, so they remain valid after the function returns as long as the settings
    // outlive the page.
    InterfaceSettings& interface = m_deps.interface;
    // Makes a row bound to one optional preference, the counterpart of the table tiles. It starts
    // off; refresh sets the real state through the member the row is stored in, so a row made here
    // needs its own lines there.
    const auto switchRow = [this, &interface](const QString& title, const QString& hint, Field field) {
        V3OptionRow* row = V3OptionRow::withSwitch(title, hint, false);
        connect(row, &V3OptionRow::toggled, this, [this, &interface, field](bool on) {
            (void)interface.setNotchOption(field, on);
            refresh();
        });
        return row;
    };
    m_replacesNotifications =
        switchRow(QStringLiteral("Island instead of notifications"),
                  QStringLiteral("What the island shows doesn't also pop up as a desktop notification."),
                  &InterfacePreferences::notchReplacesNotifications);
    m_trashesImages = switchRow(QStringLiteral("Move the disk image to the Trash after installing"),
                                QStringLiteral("Only images in your own folders, such as Downloads."),
                                &InterfacePreferences::notchTrashesDiskImages);
    // Unlike the rows from switchRow, the permission options get the settings and their own
    // callback. Refresh therefore sets just whether they are enabled, not whether they are
    // checked.
    m_focus = NotchPermissionOption::focus(interface, m_deps.doNotDisturbReadable);
    m_notifications = NotchPermissionOption::notifications(interface, m_deps.notificationsWatched);
    // Closing a banner from outside also deletes it from the desktop's list of notifications, so the
    // island never closes them: the option shows its saved value and cannot be changed here.
    m_hidesBanners = switchRow(QStringLiteral("Only in the island"),
                               QStringLiteral("Not on this desktop: closing its banner would also delete the "
                                              "notification from the desktop's list."),
                               &InterfacePreferences::notchHidesBanners);
    // Wraps the row to indent it by 16, marking it as a sub-option of the notifications row above
    // it.
    auto* banners = new QWidget;
    auto* indent = new QHBoxLayout(banners);
    indent->setContentsMargins(16, 0, 0, 0);
    indent->addWidget(m_hidesBanners);
    m_indicator = NotchPermissionOption::indicatorKeys(interface, m_deps.indicatorKeysTaken);

    m_screen = new KitPicker({QStringLiteral("Built-in display"), QStringLiteral("Display with the panel"),
                              QStringLiteral("Display I'm using")});
    m_screen->setAccessibleName(QStringLiteral("With more displays"));
    connect(m_screen, &KitPicker::activated, this, [this](int index) {
        // Guards against an index outside the three screens, such as -1 for no selection, which
        // would turn into a huge position in the cast and make at() throw.
        if (index >= 0 && index < int(screens.size()))
            (void)m_deps.interface.setNotchScreen(screens.at(std::size_t(index)));
    });
    auto* screenTexts = column(2);
    screenTexts->layout()->addWidget(
        new KitText(QStringLiteral("With more displays"), KitFont::make(13, QFont::Normal), KitSystemColors::label()));
    screenTexts->layout()->addWidget(notchsettings::smallNote(QStringLiteral("Where the island is when a display is connected.")));
    QWidget* screenRow = notchsettings::row({screenTexts, m_screen}, 0, 8);

    auto* settings = new KitBorderedButton(QStringLiteral("Settings…"), KitBorderedButton::Size::small);
    connect(settings, &QAbstractButton::clicked, this, [this] {
        // The callback is optional; without it the button does nothing. The page passes itself
        // along as the widget the request came from.
        if (m_deps.openGeneralSettings)
            m_deps.openGeneralSettings(this);
    });
    m_hapticButton = settings;
    auto* haptics = new V3OptionRow(QStringLiteral("Haptic feedback"),
                                    QStringLiteral("One setting for the island, selections and alignment."), settings);

    // Two rows are kept but never shown, since neither acts here: this desktop offers no way to find a
    // mounted disk image's file, so it is never moved to the Trash, and a Linux desktop has no haptic
    // touchpad (nor a setting for one).
    m_trashesImages->setVisible(false);
    // Hidden before being added to the card. Refresh changes only the checked and enabled state of
    // the Trash row and does not touch this one, so neither is shown again from here.
    haptics->setVisible(false);
    // The order here is the order on the card. No divider stands between the notifications row and
    // its indented sub-option, nor before the two hidden rows, where it would be left over at the
    // bottom.
    for (QWidget* item : std::initializer_list<QWidget*>{m_replacesNotifications, new KitDivider, m_focus,
                                                         new KitDivider, m_notifications, banners, new KitDivider,
                                                         m_indicator, new KitDivider, screenRow, m_trashesImages,
                                                         haptics})
        card->addContent(item);
    m_optionsCard = card;
    return card;
}

// Content is what the page shows, card is the part that gets disabled. They are the same widget
// except for the activities, where the message sits outside the card so that it stays readable
// while the card is greyed out.
QWidget* NotchPageV2::makeSheet(const PageSheet& sheet) {
    QWidget* content = nullptr;
    QWidget* card = nullptr;
    if (sheet.id == QStringLiteral("activities")) {
        content = column(12);
        // Must remain the first item of the column: refreshSheet finds the message at position 0
        // of the layout.
        content->layout()->addWidget(caption(QStringLiteral("Live activities are off. Turn them on under What it shows first.")));
        card = new NotchActivitiesCard(m_deps.interface, m_deps.notificationsWatched);
        content->layout()->addWidget(card);
    } else if (sheet.id == QStringLiteral("pages")) {
        card = content = new NotchExtrasCard(m_deps.interface, m_deps.shortcuts);
    } else if (sheet.id == QStringLiteral("order")) {
        card = content = new NotchTabOrderCard(m_deps.interface);
    } else {
        // Takes “drop” and also any id not handled above.
        card = content = new NotchDropTilesCard(m_deps.interface, m_deps.dropTileHost);
    }
    m_sheetID = sheet.id;
    m_sheetContent = content;
    m_sheetCard = card;
    // The sheet is made between two refreshes, so without this call it would look usable, and show
    // the message, until the next change of a preference.
    refreshSheet();
    return content;
}

void NotchPageV2::refreshSheet() {
    // The constructor's refresh comes through here before any sheet has been made.
    if (!m_sheetCard)
        return;
    const InterfacePreferences& preferences = m_deps.interface.preferences();
    const IslandBehavior behavior = notchsettings::behavior(preferences);
    const bool activities = m_sheetID == QStringLiteral("activities");
    // All sheets need the island on; the activities need their own switch as well. With the island
    // on and activities off, the activities card is disabled while the other three can still be
    // edited.
    m_sheetCard->setEnabled(preferences.notchEnabled && (!activities || behavior.showsActivities));
    if (activities && m_sheetContent) {
        if (QWidget* message = m_sheetContent->layout()->itemAt(0)->widget())
            message->setVisible(!behavior.showsActivities);
    }
}

// Writes the saved state into the controls and saves nothing, so it can be called at any time.
// Values are read from two places: the preferences as stored, and the behaviour derived from them,
// which has an answer even where an option is unset.
void NotchPageV2::refresh() {
    const InterfacePreferences& preferences = m_deps.interface.preferences();
    const IslandBehavior behavior = notchsettings::behavior(preferences);
    const bool enabled = preferences.notchEnabled;
    const bool hover = preferences.notchPresence == NotchPresence::hover;

    m_intro->setText(hasNotch() ? QStringLiteral("The black notch at the top of your screen becomes useful: music with "
                                                 "its cover, quick controls, the Shelf and your recent clipboard.")
                                : QStringLiteral("TALVORN draws an island at the top centre of the screen, with music, "
                                                 "quick controls, the Shelf and your recent clipboard."));
    m_stateSwitch->setChecked(enabled);
    m_onCard->setVisible(enabled);
    m_off->setVisible(!enabled);
    // On, but drawn on no screen here: there is nothing to point at or click yet.
    const bool drawn = hasNotch() || preferences.notchOnDisplaysWithoutNotch;
    // Without a notch and with the displays option off, this line says that nothing is drawn,
    // whichever way of opening is chosen, and the hint below it appears. Either a notch or the
    // option is enough to bring back the opening advice.
    m_onLine->setText(!drawn  ? QStringLiteral("Not drawn yet: no screen here has a notch.")
                      : hover ? QStringLiteral("Rest the pointer on it to open it.")
                              : QStringLiteral("Click it to open it. Pointing only leans it out a little."));
    m_noNotch->setVisible(!drawn);

    m_openingGrid->setEnabled(enabled);
    m_hoverChoice->setSelected(hover);
    // Any presence other than hover counts as click here, so one of the two choices is always
    // selected.
    m_clickChoice->setSelected(!hover);
    m_delayCard->setVisible(hover);
    m_delayCard->setEnabled(enabled);
    // A drag saves rounded values, and the refresh that follows would pull the handle from 0.43 to
    // 0.45 under the pointer. The text below is updated even then, so it shows the delay as saved.
    if (!m_delaySlider->isEditing())
        m_delaySlider->setValue(behavior.hoverDelay);
    m_delayText->setText(QString::asprintf("%.2f s", behavior.hoverDelay));

    // Disabling the grid disables all tiles in it. The setEnabled calls in the loop do not undo
    // that: Qt keeps a child disabled while its parent is, and applies the child's own setting
    // once the parent is enabled again.
    m_showGrid->setEnabled(enabled);
    for (int i = 0; i < displaysTile; ++i) {
        const ShowTile& row = showTileRows.at(std::size_t(i));
        m_tiles[i]->setChecked(behavior.*row.reads);
        // With Short messages off, tiles 3 to 6 (disks, network, screenshots, volume) are
        // disabled; the others stay usable.
        m_tiles[i]->setEnabled(!row.needsNotices || behavior.showsNotices);
    }
    m_tiles[displaysTile]->setChecked(preferences.notchOnDisplaysWithoutNotch);

    const bool notices = behavior.showsNotices;
    m_optionsCard->setEnabled(enabled);
    m_replacesNotifications->setChecked(behavior.replacesNotifications);
    m_replacesNotifications->setEnabled(notices);
    m_trashesImages->setChecked(behavior.trashesDiskImages);
    // Needs two things on, Short messages and the disks tile, as the indicator row below needs
    // Short messages and the volume tile.
    m_trashesImages->setEnabled(notices && behavior.showsDisks);
    m_focus->setEnabled(notices);
    m_notifications->setEnabled(notices);
    m_hidesBanners->setChecked(behavior.hidesBanners);
    m_hidesBanners->setEnabled(false);
    m_indicator->setEnabled(notices && behavior.showsLevels);
    // Turns the saved screen into its position in the array, which is also the picker's index. An
    // unset preference counts as builtIn and gives 0; pointer gives 2.
    const qsizetype screen = std::find(screens.begin(), screens.end(),
                                       preferences.notchScreen.value_or(NotchScreen::builtIn)) -
                             screens.begin();
    m_screen->setCurrentIndex(int(screen));
    // An open sheet depends on the same preferences, so it is updated in the same pass, for
    // instance when the island is switched off while the sheet is showing.
    refreshSheet();
}

} // namespace talvorn
