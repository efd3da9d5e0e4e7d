/*
 * Assembles the capture page inside a V3Page: taking a capture, found text, the library browser
 * and the tools, with sheets over them. The constructor builds the widgets from the dependencies,
 * then connects the coordinator, library, controllers and router to refresh methods, which read
 * the current state again instead of taking it from the signal. An optional dependency that is not
 * given drops its card, section or sheet. Mode changes go through setMode; sheets are named by id
 * in sheetFor and filled in sheetContent. When the page is shown, pageAppeared updates permissions
 * and mode before answerNavigation takes up a waiting request.
 */
#include "TALVORN/capture/page/CapturePageV2.h"

#include "TALVORN/capture/coordinator/CaptureCoordinator.h"
#include "TALVORN/capture/library/CaptureLibrary.h"
#include "TALVORN/capture/library/CaptureThumbnails.h"
#include "TALVORN/capture/page/CaptureImageFile.h"
#include "TALVORN/capture/page/CaptureItemTile.h"
#include "TALVORN/capture/page/CaptureLibraryBrowser.h"
#include "TALVORN/capture/page/CaptureModePanel.h"
#include "TALVORN/capture/page/CapturePageBlocks.h"
#include "TALVORN/capture/page/CapturePageColors.h"
#include "TALVORN/kit/DSChip.h"
#include "TALVORN/kit/DSFlow.h"
#include "TALVORN/kit/EqualGrid.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/capture/recording/ScreenRecordingController.h"
#include "TALVORN/capture/screenshots/ScreenshotController.h"
#include "TALVORN/kit/QueuedContinuation.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3Palette.h"
#include "TALVORN/kit/V3Section.h"
#include "TALVORN/shortcuts/KeyCaps.h"
#include "TALVORN/vocabulary/Navigation.h"

#include <algorithm>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace talvorn {

namespace {

// These ids tie the section list to the sheets: a chosen item's id goes through sheetFor, and
// sheetContent builds the widget for the same id. take, library, tools and text name sections of
// the column, so sheetFor has no sheet for them.
const QString takeID = QStringLiteral("take");
const QString libraryID = QStringLiteral("library");
const QString toolsID = QStringLiteral("tools");
const QString textID = QStringLiteral("text");
const QString webID = QStringLiteral("web");
const QString textToolsID = QStringLiteral("textTools");
const QString recordingID = QStringLiteral("recording");
const QString optionsID = QStringLiteral("options");
const QString detailsID = QStringLiteral("details");

// A null entry becomes a stretch: {a, nullptr, b} puts a at the left edge and b at the right. The
// host has no parent yet, so the caller must put it into a layout.
QWidget* row(std::initializer_list<QWidget*> widgets, int spacing = 8) {
    auto* host = new QWidget;
    auto* layout = new QHBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* widget : widgets) {
        if (widget)
            layout->addWidget(widget);
        else
            layout->addStretch(1);
    }
    return host;
}

} // namespace

CapturePageV2::CapturePageV2(V3PageDestination destination, Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(dependencies))
    , m_thumbnails(new CaptureThumbnails(this))
    , m_mode(m_deps.capture.preferences().lastMode) {
    // From here on the constructor reads m_deps; the parameter has been moved from.
    CaptureLibraryBrowser::Dependencies browsing{m_deps.capture, m_deps.defaults, *m_thumbnails, m_deps.trash};
    browsing.open = m_deps.open;
    // Sheets and dialogs belong to the page, so the browser hands these actions back through
    // closures.
    browsing.details = [this](const CaptureItem& item) { showDetails(item); };
    browsing.rename = [this](const CaptureItem& item) { renameCapture(item); };
    browsing.quickLook = [this](const CaptureItem& item) { preview(item); };
    browsing.newCollection = [this] { createCollection(); };
    browsing.chooseFiles = m_deps.chooseFiles ? m_deps.chooseFiles : [](QWidget* parent) {
        return QFileDialog::getOpenFileNames(parent, QStringLiteral("Add Images or Recordings"), QDir::homePath(),
                                             QStringLiteral("Pictures and recordings (*.png *.jpg *.jpeg *.heic *.tiff "
                                                            "*.tif *.gif *.webp *.mp4 *.mov *.m4v)"));
    };
    browsing.openFolder = m_deps.openPath;
    browsing.sharing = m_deps.sharing;
    m_browser = new CaptureLibraryBrowser(std::move(browsing));

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(V3Page::columnSpacing);
    column->addWidget(buildTake());
    // The section is built hidden and keeps its place in the column. refreshTextFound shows it
    // once there is something to show, and puts its item into or out of the section list at the
    // same time.
    if (m_deps.textFound) {
        CaptureTextFoundSection::Actions actions = m_deps.textFoundActions;
        // m_page does not exist yet at this point. The closure reaches it through this when
        // clicked, after the constructor has set it.
        if (m_deps.makeTextTools)
            actions.editText = [this] { m_page->setSheet(sheetFor(textToolsID)); };
        m_textFound = new CaptureTextFoundSection(std::move(actions));
        m_textSection = new V3Section(textID, QStringLiteral("Text found"), m_textFound, m_textFound->clearButton());
        m_textSection->hide();
        column->addWidget(m_textSection);
    }
    column->addWidget(new V3Section(libraryID, QStringLiteral("Your captures"), m_browser, m_browser->takeControls()));
    QWidget* tools = buildTools();
    if (m_deps.makeColorCard) {
        // The colour picker is a tool of its own, so its card follows the tool cards rather than joining
        // their grid.
        auto* toolsColumn = new QWidget;
        auto* stack = new QVBoxLayout(toolsColumn);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(12);
        stack->addWidget(tools);
        // The maker may return null; the tool cards then stand alone in the stack.
        if (QWidget* card = m_deps.makeColorCard())
            stack->addWidget(card);
        tools = toolsColumn;
    }
    column->addWidget(new V3Section(toolsID, QStringLiteral("More tools"), tools));
    column->addStretch(1);

    V3Page::Inputs inputs;
    inputs.destination = std::move(destination);
    inputs.sections = currentSectionItems();
    inputs.openSheet = [this](const V3SectionItem& item) { openSheet(item); };
    inputs.content = content;
    inputs.sheetContent = [this](const PageSheet& sheet) { return sheetContent(sheet); };
    m_page = new V3Page(std::move(inputs), m_deps.defaults, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_page);
    // With no sheet open, the stored capture is dropped, so m_details holds an item only for the
    // details sheet's sake.
    connect(m_page, &V3Page::sheetChanged, this, [this] {
        if (!m_page->sheet())
            m_details.reset();
    });

    connect(&m_deps.capture, &CaptureCoordinator::preferencesChanged, this, &CapturePageV2::refreshTake);
    connect(&m_deps.capture, &CaptureCoordinator::messageChanged, this, &CapturePageV2::refreshTake);
    connect(&m_deps.capture, &CaptureCoordinator::shortcutsChanged, this, &CapturePageV2::refreshTake);
    connect(&m_deps.capture.library(), &CaptureLibrary::folderChanged, this, &CapturePageV2::refreshTake);
    // A change of the controller's state can affect both the access notice and the "Continue
    // Editing" card, which is shown while the controller holds an image.
    if (m_deps.screenshots)
        connect(m_deps.screenshots, &ScreenshotController::stateChanged, this, [this] {
            refreshAccess();
            refreshTools();
        });
    if (m_deps.recording)
        connect(m_deps.recording, &ScreenRecordingController::stateChanged, this, &CapturePageV2::refreshTools);
    // Until the page has first appeared, a request is left waiting in the router; pageAppeared
    // takes it up after it has chosen the mode.
    if (m_deps.router)
        connect(m_deps.router, &Navigation::moduleChanged, this, [this] {
            if (m_appeared)
                answerNavigation();
        });
    // The signals report later changes only, so the first state is read here. This must stay after
    // the building above: the three methods use the guide, the panel, the tool grid and the page.
    refreshTake();
    refreshTools();
    refreshTextFound();
}

// The preview window is created without a parent, so Qt would not delete it together with the
// page.
CapturePageV2::~CapturePageV2() {
    if (m_preview)
        m_preview->deleteLater();
}

// The list follows the column's order, then the items that open a sheet. With all flags set it is
// take, text, library, tools, web, textTools, options; with none it is take, library, tools. The
// recording sheet has no item here: it opens from its tool card or from a navigation request.
QList<V3SectionItem> CapturePageV2::sectionItems(bool showsText, bool offersWeb, bool offersTextTools, bool offersOptions) {
    QList<V3SectionItem> items{{takeID, QStringLiteral("New capture"), QStringLiteral("camera.viewfinder"), true}};
    if (showsText)
        items.append({textID, QStringLiteral("Text found"), QStringLiteral("text.viewfinder"), true});
    items.append({libraryID, QStringLiteral("Your captures"), QStringLiteral("photo.on.rectangle.angled"), true});
    items.append({toolsID, QStringLiteral("More tools"), QStringLiteral("wand.and.stars"), true});
    if (offersWeb)
        items.append({webID, QStringLiteral("Web page"), QStringLiteral("globe"), false});
    if (offersTextTools)
        items.append({textToolsID, QStringLiteral("Text from an image"), QStringLiteral("doc.text.viewfinder"), false});
    if (offersOptions)
        items.append({optionsID, QStringLiteral("Options"), QStringLiteral("gearshape"), false});
    return items;
}

// Callers pass the result straight to setSheet, where nullopt closes the open sheet. An id without
// a sheet therefore does not leave an old one standing.
std::optional<PageSheet> CapturePageV2::sheetFor(const QString& id) {
    if (id == optionsID)
        return PageSheet{optionsID, QStringLiteral("Capture Options"), false};
    if (id == webID)
        return PageSheet{webID, QStringLiteral("Capture a Web Page"), true};
    if (id == textToolsID)
        return PageSheet{textToolsID, QStringLiteral("Text from an Image"), false};
    if (id == recordingID)
        return PageSheet{recordingID, QStringLiteral("Screen Recording"), false};
    if (id == detailsID)
        return PageSheet{detailsID, QStringLiteral("Capture Details"), false};
    return std::nullopt;
}

// A remembered mode that is not offered falls back to screenshot, and a request for screen
// recording outranks both when video is offered. With screenshot and video offered, a remembered
// screenshot and a request for screenRecording give video. If screenshot is not offered either,
// setMode ignores the result and the page keeps its mode.
CaptureMode CapturePageV2::modeOnAppearing(CaptureMode remembered, std::optional<TalvornModule> requested,
                                           const QList<CaptureMode>& offered) {
    CaptureMode mode = offered.contains(remembered) ? remembered : CaptureMode::screenshot;
    if (requested == TalvornModule::screenRecording && offered.contains(CaptureMode::video))
        mode = CaptureMode::video;
    return mode;
}

// A folder counts as the standard one when the cleaned paths are equal or when both resolve,
// through links, to the same place. canonicalFilePath is empty for a path that does not exist, so
// the test for empty keeps two missing folders from passing as the same.
QString CapturePageV2::folderLabel(const QString& folder) {
    const QString standard = CaptureLibrary::defaultFolder();
    if (QDir::cleanPath(folder) == QDir::cleanPath(standard) ||
        (!QFileInfo(folder).canonicalFilePath().isEmpty() &&
         QFileInfo(folder).canonicalFilePath() == QFileInfo(standard).canonicalFilePath()))
        return QStringLiteral("Pictures › TALVORN Captures");
    // Cleaning drops a trailing slash, after which fileName would be empty: "/data/Shots/" becomes
    // "/data/Shots" and shows as "Shots".
    return QFileInfo(QDir::cleanPath(folder)).fileName();
}

QString CapturePageV2::barHelp(const std::optional<QString>& shortcut) {
    const QString base = QStringLiteral("A small bar at the bottom of the screen. Use it anywhere, even with TALVORN closed");
    return shortcut ? base + QStringLiteral(". Shortcut: ") + *shortcut : base + QStringLiteral(". Give it a shortcut in Options.");
}

QWidget* CapturePageV2::buildTake() {
    auto* howTo = new KitBorderedButton(QStringLiteral("How it works"), KitBorderedButton::Size::small);
    m_howTo = howTo;
    // The click changes only the preference. The button's text and the guide are set in
    // refreshTake, which is connected to preferencesChanged.
    connect(m_howTo, &QAbstractButton::clicked, this, [this] {
        m_deps.capture.updatePreferences([](CapturePreferences& p) { p.showsHowTo = !p.showsHowTo; });
    });
    m_bar = new KitBorderedButton(QStringLiteral("Capture Bar"));
    // The mode is read at the click, so the bar gets the one the page shows then.
    connect(m_bar, &QAbstractButton::clicked, this, [this] { m_deps.capture.showCaptureBar(m_mode); });
    // A flow that never asks for more than one row's width: where the page is narrow or the desktop's
    // text large, the Capture Bar and its key caps go under the help button. Held on one row, they made
    // the heading wider than the page, which then measured the whole section at that width and cut the
    // bottom of what it holds.
    auto* trailing = new QWidget;
    auto* buttons = new DSFlow(8, std::nullopt, trailing);
    buttons->setCentresRows(true);
    buttons->addWidget(m_howTo);
    buttons->addWidget(m_bar);
    // Maximum makes the size hint an upper limit: the flow may be squeezed below it and then
    // wraps, but never takes more of the heading.
    trailing->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (m_deps.screenshots) {
        // The recording controller has permissions of its own to read again after the request.
        // refreshAccess covers an answer that is there at once; later changes arrive through
        // stateChanged.
        auto* allow = new V2Button(QStringLiteral("Allow…"), std::nullopt, V2Button::Role::primary, captureAccent());
        connect(allow, &QAbstractButton::clicked, this, [this] {
            if (m_deps.screenshots)
                m_deps.screenshots->requestCaptureAccess();
            if (m_deps.recording)
                m_deps.recording->refreshPermissions();
            refreshAccess();
        });
        m_access = new V2Empty(QStringLiteral("lock.shield"),
                               QStringLiteral("Let TALVORN see the screen. The desktop asks once; change it later in "
                                              "its privacy settings."),
                               allow);
        column->addWidget(m_access);
    }
    m_guide = buildGuide();
    column->addWidget(m_guide);
    CaptureModePanel::Inputs panel{m_deps.capture, m_deps.recording, m_deps.modes};
    m_panel = new CaptureModePanel(std::move(panel), m_mode);
    connect(m_panel, &CaptureModePanel::modeChosen, this, &CapturePageV2::setMode);
    column->addWidget(m_panel);
    return new V3Section(takeID, QStringLiteral("New capture"), content, trailing);
}

QWidget* CapturePageV2::buildGuide() {
    auto* card = new V3Card(16);
    card->addContent(new KitText(QStringLiteral("How capturing works"), KitFont::make(15, QFont::DemiBold), KitSystemColors::label()));
    auto* steps = new QWidget;
    auto* grid = new EqualGrid(180, 12, 3, steps);
    QStringList modes;
    for (CaptureMode mode : m_deps.modes)
        modes.append(CaptureModePanel::title(mode));
    // One mode gives its title alone, two give "A or B" and three give "A, B or C". With an empty
    // list value(0) gives an empty string, where last() would not be allowed.
    const QString choose = modes.size() > 1 ? modes.mid(0, modes.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") + modes.last()
                                            : modes.value(0);
    grid->addWidget(new HowToStep(1, QStringLiteral("hand.tap"), QStringLiteral("Choose"),
                                  choose + QStringLiteral(", here or in the Capture Bar from anywhere.")));
    grid->addWidget(new HowToStep(2, QStringLiteral("rectangle.dashed"), QStringLiteral("Point at it"),
                                  QStringLiteral("Drag over an area, click a window, or click a screen. Esc cancels.")));
    grid->addWidget(new HowToStep(3, QStringLiteral("photo.on.rectangle"), QStringLiteral("Use it"),
                                  QStringLiteral("A card appears in the corner: drag it into any app, copy, edit or share. "
                                                 "It's also saved below.")));
    card->addContent(steps);
    // Left empty here because the folder can change while the page lives; refreshTake writes the
    // text.
    m_guideFolder = new KitText(QString(), V3Palette::caption(), KitSystemColors::secondaryLabel());
    auto* gotIt = new KitBorderedButton(QStringLiteral("Got It"), KitBorderedButton::Size::small);
    gotIt->setToolTip(QStringLiteral("Hide this. “How it works” shows it again."));
    connect(gotIt, &QAbstractButton::clicked, this, [this] {
        m_deps.capture.updatePreferences([](CapturePreferences& p) { p.showsHowTo = false; });
    });
    card->addContent(row({m_guideFolder, nullptr, gotIt}));
    return card;
}

QWidget* CapturePageV2::buildTools() {
    m_toolsHost = new QWidget;
    // The grid installs itself as the host's layout, so no pointer to it is kept: refreshTools and
    // toolCards fetch it from the host.
    new EqualGrid(220, 12, 3, m_toolsHost);
    const auto always = [] { return true; };
    // Registers a card with the test that decides whether it shows. The card is a child of the
    // host at once but is not in the grid until refreshTools lays it in. The order of the calls
    // below is the order of the cards on the page.
    const auto tool = [this](const QString& symbol, const QString& title, const QString& text,
                             std::function<void()> action, std::function<bool()> shown) {
        auto* card = new ToolCard(symbol, title, text, m_toolsHost);
        connect(card, &QAbstractButton::clicked, this, std::move(action));
        m_tools.append({card, std::move(shown)});
    };
    // Editing needs both the controller that holds the picture and the function that opens the
    // editor; without either, neither editing card is made.
    const bool edits = m_deps.screenshots && m_deps.editScreenshot;
    if (edits)
        tool(QStringLiteral("pencil.tip.crop.circle"), QStringLiteral("Edit an Image File"),
             QStringLiteral("Open a picture from anywhere, draw on it and give it a background. A copy is added to "
                            "your captures."),
             [this] { editImageFile(); }, always);
    tool(QStringLiteral("square.and.arrow.down"), QStringLiteral("Add Images or Recordings"),
         QStringLiteral("Bring files into your captures. The originals stay where they are."),
         [this] { m_browser->importChosen(); }, always);
    if (m_deps.makeWebCapture)
        tool(QStringLiteral("globe"), QStringLiteral("Capture a Web Page"),
             QStringLiteral("Any page at desktop, tablet or phone size, the visible part or all of it."),
             [this] { m_page->setSheet(sheetFor(webID)); }, always);
    if (m_deps.makeTextTools)
        tool(QStringLiteral("doc.text.viewfinder"), QStringLiteral("Text from an Image File"),
             QStringLiteral("Read the text in a photo or scan, then copy or fix it."),
             [this] { m_page->setSheet(sheetFor(textToolsID)); }, always);
    if (m_deps.makeRecording)
        tool(QStringLiteral("record.circle"), QStringLiteral("Screen Recording"),
             QStringLiteral("Record a display, an area or a window with the sound you choose, then save an MP4."),
             [this] { m_page->setSheet(sheetFor(recordingID)); }, always);
    // This card comes and goes: its test runs again in refreshTools, which each stateChanged of
    // the screenshot controller calls.
    if (edits)
        tool(QStringLiteral("photo"), QStringLiteral("Continue Editing"), QStringLiteral("A picture is still open in the editor."),
             [this] { continueEditing(); }, [this] { return m_deps.screenshots && m_deps.screenshots->image().has_value(); });
    if (m_deps.recording)
        tool(QStringLiteral("exclamationmark.arrow.circlepath"), QStringLiteral("Recording Drafts"),
             QStringLiteral("Unfinished recordings were kept on this computer. Look through them in the file manager."),
             [this] {
                 // The folder as the card showed it, even when the controller has moved on since.
                 if (!m_draftsFolder)
                     return;
                 // revealCapture takes a capture, so the folder travels as an item with nothing
                 // but its path set.
                 CaptureItem folder;
                 folder.path = *m_draftsFolder;
                 m_deps.capture.revealCapture(folder);
             },
             [this] { return m_draftsFolder.has_value(); });
    return m_toolsHost;
}

// Works out which cards should show and lays the grid out again only when that differs from what
// it holds. It runs on each state change of both controllers, so the usual call ends at the
// comparison.
void CapturePageV2::refreshTools() {
    // This comes before the tests are run, since the drafts card's test reads m_draftsFolder. A
    // recovery folder that is not a local file has no path to reveal and counts as none.
    if (m_deps.recording) {
        const std::optional<QUrl>& kept = m_deps.recording->recoveryFolder();
        m_draftsFolder = kept && kept->isLocalFile() ? std::optional(kept->toLocalFile()) : std::nullopt;
    }
    QLayout* grid = m_toolsHost->layout();
    QList<QAbstractButton*> shown;
    for (const Tool& tool : m_tools)
        if (tool.shown())
            shown.append(tool.card);
    // Both lists follow the table's order, so equal lists mean the same cards in the same places.
    // On the first call the grid is empty while the "Add Images or Recordings" card passes its
    // test, so the cards do get laid in.
    if (shown == toolCards())
        return;
    // The grid lays out every item it holds, hidden or not: the cards shown now are laid in afresh,
    // in the table's order.
    while (QLayoutItem* item = grid->takeAt(0))
        delete item;
    // Deleting the layout items above left the cards alone: they are still children of the host
    // and can be hidden or added again.
    for (const Tool& tool : m_tools) {
        tool.card->setVisible(shown.contains(tool.card));
        if (shown.contains(tool.card))
            grid->addWidget(tool.card);
    }
    // The section above caches the grid's height for its width; another set of cards changes it.
    m_toolsHost->updateGeometry();
}

// Reads the grid and not m_tools, so the result holds just the cards laid in at the moment, in
// their order on the page.
QList<QAbstractButton*> CapturePageV2::toolCards() const {
    QList<QAbstractButton*> cards;
    QLayout* grid = m_toolsHost->layout();
    for (int i = 0; i < grid->count(); ++i)
        if (auto* card = qobject_cast<QAbstractButton*>(grid->itemAt(i)->widget()))
            cards.append(card);
    return cards;
}

QList<V3SectionItem> CapturePageV2::currentSectionItems() const {
    return sectionItems(m_showsText, bool(m_deps.makeWebCapture), bool(m_deps.makeTextTools), bool(m_deps.makeOptions));
}

void CapturePageV2::refreshTextFound() {
    if (!m_textFound)
        return;
    // m_textFound is only created when textFound was given, so the function can be called here
    // without a check.
    const CaptureTextFound state = m_deps.textFound();
    m_textFound->show(state);
    m_textSection->setVisible(state.shown());
    // Progress and text may change often, and the section has already taken them in above. The
    // page's section list is replaced only when the section appears or disappears.
    if (state.shown() == m_showsText)
        return;
    m_showsText = state.shown();
    if (m_page)
        m_page->setSections(currentSectionItems());
}

// The notice shows only when both sources say no: the controller has no access and the
// screenAccess check returns false. If the controller has none but the check returns true, it
// stays hidden, and likewise when no check was given.
bool CapturePageV2::needsScreenAccess() const {
    if (!m_deps.screenshots || m_deps.screenshots->hasCaptureAccess())
        return false;
    return m_deps.screenAccess && !m_deps.screenAccess();
}

void CapturePageV2::refreshAccess() {
    if (m_access)
        m_access->setVisible(needsScreenAccess());
}

void CapturePageV2::refreshTake() {
    const CapturePreferences& preferences = m_deps.capture.preferences();
    // The cast holds because buildTake makes this button a KitBorderedButton.
    static_cast<KitBorderedButton*>(m_howTo)->setText(preferences.showsHowTo ? QStringLiteral("Hide Help")
                                                                              : QStringLiteral("How it works"));
    m_guide->setVisible(preferences.showsHowTo);
    m_guideFolder->setText(QStringLiteral("Captures are saved in ") + folderLabel(m_deps.capture.library().folder()) +
                           QStringLiteral(". Deleting one moves it to the Trash."));
    const auto& shortcuts = m_deps.capture.shortcuts();
    // value() would return a default shortcut for a missing key, so contains is asked first and an
    // unset shortcut stays nullopt.
    const std::optional<KeyboardShortcut> barKey = shortcuts.contains(CaptureShortcutAction::bar)
                                                       ? std::optional(shortcuts.value(CaptureShortcutAction::bar))
                                                       : std::nullopt;
    m_bar->setToolTip(barHelp(barKey ? std::optional(barKey->displayText()) : std::nullopt));
    // This method also runs for messages, preferences and folder changes, so the key caps are made
    // anew only when the shortcut itself differs.
    if (barKey != m_shownBarKey) {
        m_shownBarKey = barKey;
        m_bar->setAccessory(KeyCaps::make(barKey, false));
    }
    m_panel->refresh();
    refreshAccess();
}

// A mode that is not offered, or that is already shown, is dropped here, so the remembered mode is
// written only on a real change.
void CapturePageV2::setMode(CaptureMode mode) {
    if (!m_deps.modes.contains(mode) || m_mode == mode)
        return;
    // Set before the panel is told: should the panel report the same mode back through modeChosen,
    // the check above ends the round.
    m_mode = mode;
    m_panel->showMode(mode);
    m_deps.capture.setLastMode(mode);
}

QWidget* CapturePageV2::barKeys() const { return m_bar->accessory(); }

QList<QAbstractButton*> CapturePageV2::targets() const { return m_panel->targetButtons(); }

// A list of DSChip pointers does not convert to a list of base pointers, so it is copied one by
// one.
QList<QAbstractButton*> CapturePageV2::screenshotChips() const {
    QList<QAbstractButton*> chips;
    for (DSChip* chip : m_panel->screenshotChips())
        chips.append(chip);
    return chips;
}

KitText* CapturePageV2::messageLine() const { return m_panel->messageLine(); }

void CapturePageV2::openSheet(const V3SectionItem& item) { m_page->setSheet(sheetFor(item.id)); }

// The cards, the section items and the navigation offer a sheet only when its maker was given, so
// the last line is reached for Options. An empty widget is returned where there is no item or no
// maker.
QWidget* CapturePageV2::sheetContent(const PageSheet& sheet) {
    if (sheet.id == textToolsID && m_deps.makeTextTools)
        return m_deps.makeTextTools();
    if (sheet.id == recordingID && m_deps.makeRecording)
        return m_deps.makeRecording();
    // The web capture gets a closure with which it can close its own sheet.
    if (sheet.id == webID && m_deps.makeWebCapture)
        return m_deps.makeWebCapture([this] { m_page->setSheet(std::nullopt); });
    if (sheet.id == detailsID)
        return m_details && m_deps.makeDetails ? m_deps.makeDetails(*m_details) : new QWidget;
    return m_deps.makeOptions ? m_deps.makeOptions() : new QWidget;
}

void CapturePageV2::showDetails(const CaptureItem& item) {
    if (!m_deps.makeDetails)
        return;
    // Another capture gets a fresh view: the open sheet is closed first, since the scaffold only
    // refreshes a sheet shown again under the same id.
    if (m_page->sheet() && m_details && m_details->path != item.path)
        m_page->setSheet(std::nullopt);
    // Stored only after the close above, because the sheetChanged handler clears m_details when no
    // sheet is open. Stored earlier, the new item would be lost before sheetContent reads it.
    m_details = item;
    m_page->setSheet(sheetFor(detailsID));
}

// nullopt means cancelled, while an empty answer comes back as an empty string; the callers rely
// on the difference.
std::optional<QString> CapturePageV2::ask(const QString& title, const QString& label, const QString& text) {
    if (m_deps.askText)
        return m_deps.askText(this, title, label, text);
    // exec runs its own event loop, in which the page can be destroyed and its child dialog with
    // it. The QPointer is then null, and the nullopt returned below makes the callers leave
    // without touching the page.
    const QPointer<QInputDialog> dialog = makeQuestion(this, title, label, text);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!dialog)
        return std::nullopt;
    const QString answer = dialog->textValue();
    // The answer is copied out first; the dialog goes once control is back in the event loop.
    dialog->deleteLater();
    if (!accepted)
        return std::nullopt;
    return answer;
}

QInputDialog* CapturePageV2::makeQuestion(QWidget* parent, const QString& title, const QString& label, const QString& text) {
    auto* dialog = new QInputDialog(parent);
    dialog->setInputMode(QInputDialog::TextInput);
    dialog->setWindowTitle(title);
    dialog->setLabelText(label);
    dialog->setTextValue(text);
    // The dialog's layout sets its size from the field's, so the field is the one made wide.
    if (auto* field = dialog->findChild<QLineEdit*>()) {
        // The width of the present text plus 24, held between questionWidth and
        // questionWidthLimit. A short name gets the lower limit; a very long one gets the upper
        // limit and scrolls inside the field.
        const int wanted = field->fontMetrics().horizontalAdvance(text) + 24;
        field->setMinimumWidth(std::clamp(wanted, questionWidth, questionWidthLimit));
    }
    return dialog;
}

void CapturePageV2::renameCapture(const CaptureItem& item) {
    const std::optional<QString> name = ask(QStringLiteral("Rename"), QStringLiteral("Name"), CaptureItemTile::baseName(item));
    if (!name)
        return;
    // Whether the capture was chosen is read before the move: a listing of the folder that lands while
    // the files move no longer holds the old name and takes it out of the selection.
    const bool selected = m_browser->state().selected.contains(item.path);
    // The result holds either the renamed item or an error. An error's message goes to the
    // browser, and the selection is left as it was.
    auto renamed = m_deps.capture.library().rename(item, *name);
    if (!renamed) {
        m_browser->setIssue(renamed.error().message);
        return;
    }
    // The browser's selection is kept by path, so a chosen capture has to be carried over from its
    // old path to the new one.
    if (selected)
        m_browser->renamed(item.path, renamed->path);
}

void CapturePageV2::createCollection() {
    const std::optional<QString> name = ask(QStringLiteral("New Collection"), QStringLiteral("Name"), QString());
    if (!name)
        return;
    // A name of nothing but spaces creates no collection.
    const QString trimmed = capturetext::trimmed(*name);
    if (trimmed.isEmpty())
        return;
    m_deps.capture.library().createCollection(trimmed);
    // The browser is switched to the name cut to the collection limit. The cut can leave a space
    // at the end, hence the second trim: were the limit 5, "Work notes" would become "Work " and
    // then "Work".
    const QString kept = capturetext::leftCharacters(trimmed, CaptureMetadata::collectionLimit).trimmed();
    m_browser->change([&kept](CaptureLibraryBrowsing& state) { state.collection = kept; });
}

// Shows a picture in a window of its own. A recording is passed to openPath instead, since the
// label shows only a still image; without openPath nothing happens.
void CapturePageV2::preview(const CaptureItem& item) {
    if (item.kind == CaptureItem::Kind::video) {
        if (m_deps.openPath)
            m_deps.openPath(item.path);
        return;
    }
    // There is one preview at a time: a new one replaces the last.
    if (m_preview)
        m_preview->deleteLater();
    auto* window = new QLabel;
    // Closing the window deletes it, possibly while the picture is still being read; the
    // continuation therefore holds it through a QPointer.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QFileInfo(item.path).fileName());
    window->setAlignment(Qt::AlignCenter);
    window->setMinimumSize(320, 200);
    window->setText(QStringLiteral("Loading…"));
    m_preview = window;
    QScreen* screen = QGuiApplication::screenAt(mapToGlobal(rect().center()));
    // The picture may take 80 percent of the screen under the page's centre: 1920 × 1040 gives
    // 1536 × 832. screenAt returns null when no screen lies there, and the assumed 1280 × 800 then
    // gives 1024 × 640.
    const QSize room = (screen ? screen->availableGeometry().size() : QSize(1280, 800)) * 0.8;
    QPointer<QLabel> shown(window);
    // The picture is read on the pool: a capture may be a large file on a slow disk.
    thenQueued(QtConcurrent::run([path = item.path, room] { return CaptureThumbnails::read(path, room); }),
        CaptureLibrary::continuationContext(), [shown, room](std::optional<QImage> image) {
            if (!shown)
                return;
            if (!image) {
                shown->setText(QStringLiteral("This picture couldn't be read."));
                return;
            }
            // Only shrinks, never enlarges. In a room of 1536 × 832, an image of 3072 × 1000 is
            // halved to 1536 × 500, while one of 400 × 300 stays as it is.
            const QImage fitted = image->size().width() > room.width() || image->size().height() > room.height()
                                      ? image->scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                      : *image;
            // The pool hands over a QImage and the pixmap is made here, because pixmaps belong to
            // the GUI thread.
            shown->setPixmap(QPixmap::fromImage(fitted));
            shown->resize(fitted.size());
        });
    // Shown at once with the loading text, without waiting for the read.
    window->show();
}

void CapturePageV2::editImageFile() {
    // Stays nullopt when the dialog is cancelled, and then nothing is opened.
    std::optional<QString> chosen;
    if (m_deps.chooseImageFile) {
        chosen = m_deps.chooseImageFile(this);
    } else {
        QFileDialog dialog(this, QStringLiteral("Edit an Image File"), QDir::homePath());
        dialog.setFileMode(QFileDialog::ExistingFile);
        // Joining with " *." puts the pattern before each further extension: png and jpg give
        // "Pictures (*.png *.jpg)".
        dialog.setNameFilter(QStringLiteral("Pictures (*.") + CaptureImageFile::extensions.join(QStringLiteral(" *.")) +
                             QLatin1Char(')'));
        dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Edit"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().constFirst();
    }
    if (chosen)
        editImageFile(*chosen);
}

void CapturePageV2::editImageFile(const QString& path) {
    if (!m_deps.screenshots || !m_deps.editScreenshot)
        return;
    // The callback may run after the page is gone, so it holds the page weakly and then drops the
    // message.
    QPointer<CapturePageV2> self(this);
    // The copy opens in the capture editor, where its edits are kept beside it.
    m_deps.capture.editImageFile(path, {}, [self](const QString& problem) {
        if (self)
            self->m_browser->setIssue(problem);
    });
}

// The conditions are checked again at the click, since the picture may have been closed by then.
// nullopt names no capture: the editor is to go on with the picture the controller holds.
void CapturePageV2::continueEditing() {
    if (m_deps.screenshots && m_deps.screenshots->image() && m_deps.editScreenshot)
        m_deps.editScreenshot(std::nullopt);
}

// Brings the page up to date each time it is shown. The controllers check their permissions first,
// so that refreshAccess decides on fresh answers.
void CapturePageV2::pageAppeared() {
    if (m_deps.screenshots)
        m_deps.screenshots->refreshCaptureAccess();
    if (m_deps.recording)
        m_deps.recording->refreshPermissions();
    refreshAccess();
    if (m_deps.refreshTextAccess)
        m_deps.refreshTextAccess();
    CaptureLibrary& library = m_deps.capture.library();
    library.watchFolder();
    // The request is only read here, to choose the mode. answerNavigation at the end opens its
    // sheet and clears it from the router.
    const std::optional<TalvornModule> requested = m_deps.router ? m_deps.router->module() : std::nullopt;
    // The remembered mode, then the waiting request, in that order and in one step.
    setMode(modeOnAppearing(m_deps.capture.preferences().lastMode, requested, m_deps.modes));
    // Unfinished recordings a killed run left behind show as "Recording Drafts" once the check ends.
    if (m_deps.recording && m_deps.recording->isEnabled())
        (void)m_deps.recording->prepare(ScreenRecordingController::tr("Checking recording drafts"), m_deps.recording->checkDrafts());
    // From the first appearance on, the moduleChanged handler answers requests itself; the call
    // below takes up one that was already waiting.
    m_appeared = true;
    answerNavigation();
}

// Turns a request for recording or text recognition into a mode and a sheet, then sets the router
// to screenshots so the request counts as answered. If that sends moduleChanged, this method runs
// again, finds neither module and ends. Other modules, and requests for something the page does
// not offer, are left in the router untouched.
void CapturePageV2::answerNavigation() {
    if (!m_deps.router)
        return;
    const std::optional<TalvornModule> module = m_deps.router->module();
    if (module == TalvornModule::screenRecording && m_deps.modes.contains(CaptureMode::video)) {
        setMode(CaptureMode::video);
        if (m_deps.makeRecording)
            m_page->setSheet(sheetFor(recordingID));
        m_deps.router->setModule(TalvornModule::screenshots);
    } else if (module == TalvornModule::ocr && m_deps.makeTextTools) {
        m_page->setSheet(sheetFor(textToolsID));
        m_deps.router->setModule(TalvornModule::screenshots);
    }
}

void CapturePageV2::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored. It is skipped, so the checks and the navigation run only when the program itself
    // shows the page.
    if (!event->spontaneous())
        pageAppeared();
}

} // namespace talvorn
