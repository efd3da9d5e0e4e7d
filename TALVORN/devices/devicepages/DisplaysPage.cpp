/*
 * Builds the displays page and keeps it in step with the inventory, mode and dimming controllers,
 * which hold the real state. The constructor creates the widgets once and connects each
 * controller's change signal to refresh(), which rewrites prompts, cards and actions from what the
 * controllers report. Clicks go the other way: they call a controller, and the page follows when
 * that controller signals. Screen cards are kept by display id, so a card outlives new reads as
 * long as its screen stays active. The outcome of a copy, an export or a refused keep-awake
 * session is the page's own text, held apart from the controllers' messages.
 */
#include "TALVORN/devices/devicepages/DisplaysPage.h"

#include "TALVORN/devices/devicepages/DevicePageColors.h"
#include "TALVORN/devices/devicepages/DevicePageLayout.h"
#include "TALVORN/devices/devicepages/DisplayArrangementMap.h"
#include "TALVORN/devices/devicepages/DisplayInventoryView.h"
#include "TALVORN/devices/devicepages/DisplayScreenCard.h"
#include "TALVORN/devices/devicepages/ExtraBrightnessCard.h"
#include "TALVORN/devices/devicepages/MonitorControlsSection.h"
#include "TALVORN/devices/devicepages/VirtualDisplaysPanel.h"
#include "TALVORN/devices/displays/DisplayInventoryController.h"
#include "TALVORN/devices/displays/DisplayInventoryReport.h"
#include "TALVORN/devices/displays/DisplayModeSwitcher.h"
#include "TALVORN/devices/displays/ExtraBrightnessController.h"
#include "TALVORN/devices/displays/SoftwareDimmingController.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V2Hero.h"
#include "TALVORN/kit/V2Orb.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3Page.h"
#include "TALVORN/kit/V3Section.h"
#include "TALVORN/vocabulary/KeepAwakeSessions.h"

#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QSaveFile>
#include <QVBoxLayout>

namespace talvorn {

namespace {

using DevicePageColors::accentFill;
using DevicePageColors::accentMark;
using DevicePageLayout::column;
const QString clearedMessage = QStringLiteral("All TALVORN software dimming is cleared.");
// One hour in seconds. The button's help says "For an hour" in the constructor and again in
// refreshActions(), so the three change together.
constexpr double keepScreensOnSeconds = 3600;

// Keeps the snapshot's order. The list is empty both before the first read and when a snapshot has
// no active display; callers can't tell the two apart from it.
QList<DisplayInventoryRecord> activeDisplays(const DisplayInventoryController& displays) {
    QList<DisplayInventoryRecord> active;
    if (displays.snapshot()) {
        for (const DisplayInventoryRecord& record : displays.snapshot()->displays) {
            if (record.active)
                active.append(record);
        }
    }
    return active;
}

// One quick action: a symbol-less card button with its title and one line of help.
V2Button* actionButton(const QString& title, const QString& symbol, const QString& help) {
    auto* button = new V2Button(title, symbol, V2Button::Role::normal, KitSystemColors::accent());
    button->setToolTip(help);
    return button;
}

} // namespace

// Works from m_dependencies throughout, as the parameter has been moved from. The controllers held
// by reference must outlive the page, because click handlers and refreshes use them at any time.
// Sections appear in the order they are added to `body`, with the two prompts first so that a
// running countdown stands at the top.
DisplaysPage::DisplaysPage(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_dependencies(std::move(dependencies))
    , m_dimming(m_dependencies.displays.dimming()) {
    setObjectName(QStringLiteral("displaysPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // The cast relies on column() giving its widget a vertical box layout; the casts for the cards
    // below do the same.
    QWidget* content = column(V3Page::columnSpacing);
    QVBoxLayout* body = static_cast<QVBoxLayout*>(content->layout());

    auto* keep = new V2Button(QStringLiteral("Keep"), std::nullopt, V2Button::Role::primary, accentFill);
    auto* back = new V2Button(QStringLiteral("Go Back"), std::nullopt, V2Button::Role::normal,
                              KitSystemColors::accent());
    connect(keep, &QAbstractButton::clicked, this, [this] { m_dependencies.modes.keep(); });
    connect(back, &QAbstractButton::clicked, this, [this] { m_dependencies.modes.revert(); });
    m_modePrompt = new V2Hero(QStringLiteral("Keep this setting?"), QString(),
                              new V2Orb(QStringLiteral("display"), true, accentMark), {keep, back});
    m_modePrompt->setObjectName(QStringLiteral("modePrompt"));
    body->addWidget(m_modePrompt);

    auto* keepDim = new V2Button(QStringLiteral("Keep"), std::nullopt, V2Button::Role::primary, accentFill);
    auto* undo =
        new V2Button(QStringLiteral("Undo"), std::nullopt, V2Button::Role::normal, KitSystemColors::accent());
    // The preview is looked up at the click, not captured, so Keep names the one now running by
    // its id and does nothing if it has already ended.
    connect(keepDim, &QAbstractButton::clicked, this, [this] {
        if (m_dimming.preview())
            m_dimming.keepPreview(m_dimming.preview()->id);
    });
    connect(undo, &QAbstractButton::clicked, this, [this] { m_dimming.revertPreview(); });
    m_dimPrompt = new V2Hero(QStringLiteral("Keep it this dark?"), QString(),
                             new V2Orb(QStringLiteral("sun.min.fill"), true, accentMark), {keepDim, undo});
    m_dimPrompt->setObjectName(QStringLiteral("dimPrompt"));
    body->addWidget(m_dimPrompt);

    // Your setup.
    m_refresh = new KitBorderedButton(QStringLiteral("Refresh"), KitBorderedButton::Size::small);
    connect(m_refresh, &QAbstractButton::clicked, this, [this] { m_dependencies.displays.refresh(); });
    QWidget* setup = column(8);
    m_mapCard = new V3Card(16);
    m_map = new DisplayArrangementMap;
    m_mapCaption = new KitText({}, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
    static_cast<V3Card*>(m_mapCard)->addContent(m_map);
    static_cast<V3Card*>(m_mapCard)->addContent(m_mapCaption);
    setup->layout()->addWidget(m_mapCard);
    m_empty = new KitText({}, KitFont::make(13, QFont::Normal), KitSystemColors::secondaryLabel());
    m_empty->setObjectName(QStringLiteral("displaysEmpty"));
    setup->layout()->addWidget(m_empty);
    body->addWidget(new V3Section(QStringLiteral("setup"), QStringLiteral("Your setup"), setup, m_refresh));

    // Your screens: one card per active display, keyed by its id.
    QWidget* cards = column(12);
    // Cards get a column of their own below the title, so refreshCards() can append to it without
    // disturbing the heading.
    m_cards = static_cast<QVBoxLayout*>(cards->layout());
    m_screensTitle = new KitText({}, KitFont::make(17, QFont::Bold), KitSystemColors::label());
    QWidget* screens = column(12);
    screens->layout()->addWidget(m_screensTitle);
    screens->layout()->addWidget(cards);
    m_screensSection = screens;
    body->addWidget(screens);

    // Asked once while the page is built: this card's presence does not follow later display
    // changes, unlike the screen cards.
    if (m_dependencies.extraBrightness && m_dependencies.extraBrightness->hasHeadroomScreen())
        body->addWidget(new ExtraBrightnessCard(*m_dependencies.extraBrightness));
    if (m_dependencies.externalDisplays)
        body->addWidget(new MonitorControlsSection(*m_dependencies.externalDisplays));
    if (m_dependencies.virtualDisplays)
        body->addWidget(
            new VirtualDisplaysPanel(*m_dependencies.virtualDisplays, VirtualDisplaysPanel::Kind::section));

    // Quick actions.
    QWidget* actions = new QWidget;
    // Two to a row: four capsules side by side would cut their titles in a narrow window.
    auto* actionRow = new QGridLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(12);
    V2Button* identify =
        actionButton(QStringLiteral("Identify Screens"), QStringLiteral("number.square"),
                     QStringLiteral("Shows each screen's number and name on it for a moment."));
    connect(identify, &QAbstractButton::clicked, this, [this] { m_dependencies.modes.identifyScreens(); });
    m_keepAwake = actionButton(QStringLiteral("Keep Screens On"), QStringLiteral("sun.max"),
                               QStringLiteral("For an hour: a presentation, a long read or a download."));
    m_keepAwake->setObjectName(QStringLiteral("keepScreensOn"));
    // Works as a toggle. With any session active, the click ends all of them, including ones
    // started elsewhere; otherwise it starts a timed one. If that fails and there is a message, it
    // is shown in the page's message line.
    connect(m_keepAwake, &QAbstractButton::clicked, this, [this] {
        KeepAwakeSessions* awake = m_dependencies.awake;
        if (!awake)
            return;
        if (!awake->activeSessions().isEmpty()) {
            awake->endAllSessions();
            return;
        }
        // The point is the screens: the session keeps the display awake whatever the preference says.
        if (!awake->startTimedSession(keepScreensOnSeconds, true) && awake->message())
            showInventoryMessage(*awake->message());
    });
    V2Button* settings =
        actionButton(QStringLiteral("Display Settings"), QStringLiteral("gearshape"),
                     QStringLiteral("Arrangement, resolution and night light in the desktop's settings."));
    // The button is off without a handler, and the click checks again, since calling an empty
    // std::function throws.
    settings->setEnabled(bool(m_dependencies.openDisplaySettings));
    connect(settings, &QAbstractButton::clicked, this, [this] {
        if (m_dependencies.openDisplaySettings)
            m_dependencies.openDisplaySettings();
    });
    V2Button* exportSnapshot =
        actionButton(QStringLiteral("Export Snapshot…"), QStringLiteral("square.and.arrow.up"),
                     QStringLiteral("Saves every display and mode as a JSON file."));
    exportSnapshot->setObjectName(QStringLiteral("exportSnapshot"));
    connect(exportSnapshot, &QAbstractButton::clicked, this, &DisplaysPage::exportSnapshot);
    actionRow->addWidget(identify, 0, 0, Qt::AlignLeft);
    actionRow->addWidget(m_keepAwake, 0, 1, Qt::AlignLeft);
    actionRow->addWidget(settings, 1, 0, Qt::AlignLeft);
    actionRow->addWidget(exportSnapshot, 1, 1, Qt::AlignLeft);
    // The empty third column takes the spare width, which keeps both button columns at their
    // natural size on the left.
    actionRow->setColumnStretch(2, 1);
    body->addWidget(new V3Section(QStringLiteral("actions"), QStringLiteral("Quick actions"), actions));

    m_clearAll = new V2Button(QStringLiteral("Clear All Dimming"), QStringLiteral("sun.max"),
                              V2Button::Role::normal, KitSystemColors::accent());
    m_clearAll->setObjectName(QStringLiteral("clearAllDimming"));
    connect(m_clearAll, &QAbstractButton::clicked, this, [this] { m_dimming.clearAll(clearedMessage); });
    auto* clearRow = new QHBoxLayout;
    clearRow->addWidget(m_clearAll);
    clearRow->addStretch();
    body->addLayout(clearRow);
    m_modeMessage = new KitText({}, KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel());
    m_modeMessage->setObjectName(QStringLiteral("modeMessage"));
    m_dimMessage = new KitText({}, KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel());
    m_dimMessage->setObjectName(QStringLiteral("dimMessage"));
    m_inventoryMessage = new KitText({}, KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel());
    m_inventoryMessage->setObjectName(QStringLiteral("inventoryMessage"));
    body->addWidget(m_inventoryMessage);
    body->addWidget(m_modeMessage);
    body->addWidget(m_dimMessage);
    body->addStretch();

    V3Page::Inputs inputs;
    inputs.destination = {QStringLiteral("displays"), QStringLiteral("Displays"), QStringLiteral("display"),
                          std::nullopt};
    // The entries marked true carry the ids of sections built above; those marked false are the
    // ones openSheet handles. An id must match its V3Section or its branch in the two functions
    // below.
    inputs.sections = {
        {QStringLiteral("setup"), QStringLiteral("Your setup"), QStringLiteral("rectangle.3.group"), true},
        {QStringLiteral("actions"), QStringLiteral("Quick actions"), QStringLiteral("bolt"), true}};
    if (m_dependencies.virtualDisplays)
        inputs.sections.append({QStringLiteral("virtual"), QStringLiteral("Virtual displays"),
                                QStringLiteral("rectangle.dashed"), false});
    inputs.sections.append({QStringLiteral("details"), QStringLiteral("All details"),
                            QStringLiteral("list.bullet.rectangle"), false});
    // Every id but "details" opens the virtual displays sheet, so another sheet entry needs its
    // own branch here and in sheetContent. m_page is assigned only when the V3Page constructor
    // returns; the function therefore relies on being called later than that.
    inputs.openSheet = [this](const V3SectionItem& item) {
        if (item.id == QLatin1StringView("details"))
            m_page->setSheet(PageSheet{QStringLiteral("details"), QStringLiteral("Display Details"), false});
        else
            m_page->setSheet(PageSheet{QStringLiteral("virtual"), QStringLiteral("Virtual Displays"), false});
    };
    inputs.content = content;
    // Makes a new widget without a parent for each call and leaves it to the caller. The details
    // sheet gets the same path chooser as the page's export, so both ask in the same way. Without
    // virtual displays an empty widget is returned, never null.
    inputs.sheetContent = [this](const PageSheet& sheet) -> QWidget* {
        if (sheet.id == QLatin1StringView("details"))
            return new DisplayInventoryView(
                {m_dependencies.displays, &DisplaysPage::copyToClipboard, m_dependencies.chooseExportPath});
        if (!m_dependencies.virtualDisplays)
            return new QWidget;
        return new VirtualDisplaysPanel(*m_dependencies.virtualDisplays, VirtualDisplaysPanel::Kind::sheet);
    };
    m_page = new V3Page(std::move(inputs), m_dependencies.defaults, this);
    layout->addWidget(m_page);

    // Connected after all widgets exist, because refresh() touches nearly every one of them.
    connect(&m_dependencies.displays, &DisplayInventoryController::changed, this, &DisplaysPage::refresh);
    connect(&m_dependencies.modes, &DisplayModeSwitcher::changed, this, &DisplaysPage::refresh);
    connect(&m_dimming, &SoftwareDimmingController::changed, this, &DisplaysPage::refresh);
    // Sessions affect a single button, so this change skips the prompts and cards.
    if (m_dependencies.awake)
        connect(m_dependencies.awake, &KeepAwakeSessions::changed, this, &DisplaysPage::refreshActions);
    // The signals only report later changes; this call fills the page with the present state.
    refresh();
}

DisplaysPage::~DisplaysPage() = default;

// The first read waits until the page is shown. Later showings reuse the snapshot, but as long as
// there is none, each showing asks again.
void DisplaysPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_dependencies.displays.snapshot())
        m_dependencies.displays.refresh();
}

// Must stay free of calls that start a read, a mode change or a preview: the controllers' changed
// signals lead back here, and such a call could loop. Updating a card does not emit
// dimmingNoteChanged, so that path ends here too.
void DisplaysPage::refresh() {
    refreshPrompts();
    refreshCards();
    refreshActions();
}

// Rewrites the prompts and the message lines. It is also called alone by showInventoryMessage(),
// so it can't count on the cards having been updated just before.
void DisplaysPage::refreshPrompts() {
    const DisplayModeSwitcher& modes = m_dependencies.modes;
    m_modePrompt->setVisible(modes.pending().has_value());
    // The text is made again on each call, so the countdown moves as often as refresh() runs. With
    // the name "Desk", the label "2560 × 1440" and 9 seconds left it reads "Desk now uses 2560 ×
    // 1440. It goes back in 9 s unless you keep it."
    if (modes.pending())
        m_modePrompt->setTexts(QStringLiteral("Keep this setting?"),
                               QStringLiteral("%1 now uses %2. It goes back in %3 s unless you keep it.")
                                   .arg(modes.pending()->displayName, modes.pending()->label)
                                   .arg(modes.secondsLeft()));
    m_dimPrompt->setVisible(m_dimming.preview().has_value());
    if (m_dimming.preview())
        m_dimPrompt->setTexts(QStringLiteral("Keep it this dark?"),
                              QStringLiteral("%1 goes back in %2 s unless you keep it.")
                                  .arg(m_dimming.preview()->target.name)
                                  .arg(m_dimming.secondsRemaining()));
    // The outcome of the page's last copy or export; the inventory's read messages stay off this page.
    m_inventoryMessage->setText(m_actionMessage);
    m_inventoryMessage->setVisible(!m_actionMessage.isEmpty());
    m_modeMessage->setText(modes.message().value_or(QString()));
    m_modeMessage->setVisible(modes.message().has_value());
    // A sentence a screen's card already shows under its chips is not repeated at the foot.
    bool onACard = false;
    // The match is by text, so a card's note hides the message only if both are the same sentence.
    // Without a message nothing matches; otherwise a card without a note would compare equal to
    // it.
    for (const QPointer<DisplayScreenCard>& card : std::as_const(m_cardsByID))
        onACard = onACard || (card && m_dimming.message() && card->dimmingNote() == m_dimming.message());
    // During a preview the prompt speaks for the dimming, so the foot stays quiet.
    const bool showDimMessage = m_dimming.message() && !m_dimming.preview() && !onACard;
    m_dimMessage->setText(showDimMessage ? *m_dimming.message() : QString());
    m_dimMessage->setVisible(showDimMessage);
    // Hidden during a preview, when Undo in the prompt is the way back.
    m_clearAll->setVisible(m_dimming.hasActiveDimming() && !m_dimming.preview());
}

// Shows the map or the empty text, then matches the cards to the active displays: one is made for
// each new id, all are updated, and those whose id is gone are deleted.
void DisplaysPage::refreshCards() {
    const DisplayInventoryController& displays = m_dependencies.displays;
    const QList<DisplayInventoryRecord> active = activeDisplays(displays);
    m_refresh->setText(displays.isStale() ? QStringLiteral("Check Again") : QStringLiteral("Refresh"));
    m_mapCard->setVisible(!active.isEmpty());
    m_empty->setVisible(active.isEmpty());
    m_empty->setText(displays.isEnabled() ? QStringLiteral("Reading your displays…")
                                          : QStringLiteral("Displays are unavailable."));
    m_map->setDisplays(active);
    m_map->setFixedHeight(active.size() > 1 ? 190 : 150);
    // With no active display this picks the one-screen text, which isn't seen because the card
    // around it is hidden.
    m_mapCaption->setText(
        active.size() > 1 ? QStringLiteral("Arranged as the desktop has them. The main display is outlined.")
                          : QStringLiteral("One screen. Connect another and it shows up here, in place."));

    m_screensSection->setVisible(!active.isEmpty());
    m_screensTitle->setText(active.size() == 1 ? QStringLiteral("Your screen")
                                               : QStringLiteral("Your screens"));
    QList<quint32> ids;
    for (const DisplayInventoryRecord& record : active) {
        ids.append(record.displayID);
        // The lookup inserts a null pointer for a new id, so a new screen and a card deleted
        // elsewhere both take the branch that makes one.
        QPointer<DisplayScreenCard>& card = m_cardsByID[record.displayID];
        if (!card) {
            card = new DisplayScreenCard(
                m_dependencies.modes, m_dimming, [this](const DisplayInventoryRecord& shown) {
                    m_dependencies.displays.copyDetails(shown, &DisplaysPage::copyToClipboard);
                    if (m_dependencies.displays.message())
                        showInventoryMessage(*m_dependencies.displays.message());
                });
            connect(card, &DisplayScreenCard::dimmingNoteChanged, this, &DisplaysPage::refresh);
            // New cards go to the end, so their order is that of arrival, not of the snapshot. If
            // screens 1 and 2 are shown and 1 leaves and returns, its card stands below that of 2.
            m_cards->addWidget(card);
        }
        // Also gives a card made just above its first record; until then it has no chips.
        card->update(record, displays.isStale());
    }
    // Runs after `ids` is complete. erase() returns the next entry, so the iterator advances by
    // hand only when nothing was removed. The card is deleted before its entry, which holds the
    // pointer to it. With cards 1 and 2 and only 2 active, card 1 goes.
    for (auto it = m_cardsByID.begin(); it != m_cardsByID.end();) {
        if (!ids.contains(it.key())) {
            delete it.value().data();
            it = m_cardsByID.erase(it);
        } else {
            ++it;
        }
    }
}

// Takes the data before asking for a path, so a read that finishes while the dialog is open
// doesn't change what is saved.
void DisplaysPage::exportSnapshot() {
    const std::optional<std::expected<QByteArray, DisplayInventoryError>> data =
        m_dependencies.displays.exportData();
    // Two layers: an empty optional means there is nothing to export and ends without a word,
    // while an error inside it is reported below.
    if (!data)
        return;
    if (!*data) {
        showInventoryMessage(QStringLiteral("The snapshot could not be exported. ") +
                             data->error().message());
        return;
    }
    const QString path = m_dependencies.chooseExportPath
                             ? m_dependencies.chooseExportPath()
                             : QFileDialog::getSaveFileName(
                                   this, QStringLiteral("Export Display Snapshot"),
                                   QDir::home().filePath(QString(DisplayInventoryReport::proposedName)),
                                   QStringLiteral("JSON (*.json)"));
    // Cancelling leaves the previous message standing.
    if (path.isEmpty())
        return;
    // Written whole or not at all: a failed save leaves any earlier file as it was.
    QSaveFile file(path);
    // The order matters: commit() runs only after a write of the full length, and it alone puts
    // the new file in place. On a short write the function returns without it, and QSaveFile
    // discards its temporary file.
    if (!file.open(QIODevice::WriteOnly) || file.write(**data) != (*data)->size() || !file.commit()) {
        showInventoryMessage(QStringLiteral("The snapshot could not be exported. ") + file.errorString());
        return;
    }
    showInventoryMessage(QStringLiteral("Display snapshot exported."));
}

bool DisplaysPage::copyToClipboard(const QString& text) {
    // X11 gives no answer to a set: the clipboard read back tells whether it took.
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Both calls name the same clipboard mode, so the check reads back what was set here and not
    // the mouse selection.
    clipboard->setText(text, QClipboard::Clipboard);
    return clipboard->text(QClipboard::Clipboard) == text;
}

// Keeps the text in a member because refreshPrompts() fills the label from it each time; text set
// on the label directly would vanish at the next refresh. It stands until another message replaces
// it.
void DisplaysPage::showInventoryMessage(const QString& text) {
    m_actionMessage = text;
    refreshPrompts();
}

void DisplaysPage::refreshActions() {
    KeepAwakeSessions* awake = m_dependencies.awake;
    const bool running = awake && !awake->activeSessions().isEmpty();
    m_keepAwake->setText(running ? QStringLiteral("Let Screens Sleep") : QStringLiteral("Keep Screens On"));
    m_keepAwake->setToolTip(running
                                ? QStringLiteral("Stops Keep Awake, so screens sleep as usual.")
                                : QStringLiteral("For an hour: a presentation, a long read or a download."));
    // A running session keeps the button usable even when no further one may start, so it can
    // still be ended. Without a sessions object the button stays off.
    m_keepAwake->setEnabled(awake && awake->isEnabled() && (running || awake->canStartSession()));
}

} // namespace talvorn
