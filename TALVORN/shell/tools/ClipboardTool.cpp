/*
 * Builds the registration that gives the shell its clipboard history, clean paste and snippets
 * widgets. clipboardTool fills it with factories, and no widget exists until a factory is called
 * with the AppModel, which supplies the controllers the widget works on. The helpers prepare what
 * the factories pass in: hand-offs to text recognition and the shelf, a test for whether keys can
 * be posted, and switch rows that stay in step with their controllers. Callbacks hold references
 * or raw pointers to the model's objects, so the model has to outlive the widgets that keep them.
 */
#include "TALVORN/capture/ocr/OCRController.h"
#include "TALVORN/clipboard/cleanpaste/CleanPastePageV2.h"
#include "TALVORN/clipboard/page/ClipboardPageV2.h"
#include "TALVORN/clipboard/records/ClipboardOCRButton.h"
#include "TALVORN/clipboard/records/ClipboardOCRReviewView.h"
#include "TALVORN/clipboard/records/ClipboardPasteSequenceStatus.h"
#include "TALVORN/clipboard/records/ClipboardShelfButton.h"
#include "TALVORN/clipboard/records/ClipboardShelfReviewView.h"
#include "TALVORN/clipboard/records/ClipboardView.h"
#include "TALVORN/clipboard/snippets/EmojiTypingController.h"
#include "TALVORN/clipboard/snippets/SnippetLibrary.h"
#include "TALVORN/clipboard/snippets/SnippetsView.h"
#include "TALVORN/files/shelf/ShelfController.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/clipboard/importing/RaycastExport.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/shell/mainwindow/ClipboardBadge.h"
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/shell/mainwindow/PageHeader.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/vocabulary/UnsavedWork.h"
#include "TALVORN/shell/panel/ClipboardDetail.h"
#include "TALVORN/shell/tiles/CleanPasteTile.h"
#include "TALVORN/shell/tiles/ClipboardTile.h"
#include "TALVORN/shell/tools/ToolRegistration.h"
#include "platform/Platform.h"
#include "platform/input/KeySender.h"

#include <QDir>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// The records view's hand-off of one image to text recognition: switched on when off, then shown.
ClipboardViewServices clipboardServices(AppModel& model) {
    // The ocr and shelf pointers are a snapshot taken at this call and may be null, while the
    // enable and show callbacks go back to the model each time they run. Call this again for a
    // fresh look after a module has been switched on; a kept copy still holds the old pointer.
    ClipboardViewServices services;
    services.ocr.ocr = model.ocr();
    services.ocr.enable = [&model] { model.setModuleEnabled(TalvornModule::ocr, true); };
    services.ocr.showOCR = [&model] {
        model.router().showDestination(destinationForModule(TalvornModule::ocr), TalvornModule::ocr);
    };
    services.shelf.shelf = model.shelf();
    services.shelf.enable = [&model] { model.setModuleEnabled(TalvornModule::shelf, true); };
    services.shelf.showShelf = [&model] {
        model.router().showDestination(destinationForModule(TalvornModule::shelf), TalvornModule::shelf);
    };
    return services;
}

V3PageDestination pageDestination(TalvornDestination page) {
    return V3PageDestination{destinationName(page), destinationTitle(page), destinationSymbol(page),
                             destinationCategory(page)};
}

// The sender's pointer is read once, when the function is made, but canPostKeys is asked at every
// call, so a changed answer is picked up without rebuilding the page. With no key sender the
// result is false. The function does not own the sender and must not be called after it is gone.
std::function<bool()> canPasteForUser(const AppModel& model) {
    return [keys = model.platform().keySender.get()] { return keys && keys->canPostKeys(); };
}

} // namespace

// The row and the controller are tied both ways: toggling the row sets the controller, and a
// change made elsewhere comes back through enabledChanged. The row is returned without a parent,
// so the caller has to put it in a layout or delete it.
QWidget* emojiTypingSwitch(EmojiTypingController& emoji) {
    // Shared by the first text and by later updates, so both follow the same rule. It refers to
    // the controller itself, not to a local, and so stays usable after this function returns.
    const auto hint = [&emoji] {
        return emoji.state() == EmojiTypingController::State::needsAccess
                   ? QStringLiteral("TALVORN can't read typed keys or type in this session.")
                   : QStringLiteral("Type a colon and the start of an emoji's name, like :rock, then Return.");
    };
    auto* row = V3OptionRow::withSwitch(QStringLiteral("Emoji typing"), hint(), emoji.enabled());
    row->setObjectName(QStringLiteral("emojiTypingSwitch"));
    // The controller stores the switch and starts or stops listening.
    QObject::connect(row, &V3OptionRow::toggled, &emoji, [&emoji](bool on) { emoji.setEnabled(on); });
    // The row is the connection's context object, so Qt drops the connection when the row is
    // destroyed and the raw pointer in the lambda is not used afterwards.
    QObject::connect(&emoji, &EmojiTypingController::enabledChanged, row,
                     [row, &emoji] { row->setChecked(emoji.enabled()); });
    QObject::connect(&emoji, &EmojiTypingController::stateChanged, row,
                     [row, hint] { row->hintText()->setText(hint()); });
    return row;
}

namespace {

// The typing shortcuts' switch: abbreviations of saved texts expanded in any application. It changes
// only whether expansion is on; the trigger stays as stored.
QWidget* typingShortcutsSwitch(SnippetLibrary& library) {
    const auto hint = [&library] {
        switch (library.expansionStatus()) {
        case SnippetExpander::Status::needsInputMonitoring:
            return QStringLiteral("TALVORN can't read typed keys in this session.");
        case SnippetExpander::Status::needsAccessibility:
            return QStringLiteral("TALVORN can't type in other applications in this session.");
        // The advice to add an abbreviation appears only while expansion is switched on. With
        // noAbbreviations and enabled false, the case breaks out and the general sentence below is
        // returned, just as for off and running.
        case SnippetExpander::Status::noAbbreviations:
            if (library.expansion().enabled)
                return QStringLiteral("Give a saved text an abbreviation, like ;sig, to type it anywhere.");
            break;
        case SnippetExpander::Status::off:
        case SnippetExpander::Status::running:
            break;
        }
        return QStringLiteral("Type a saved text's abbreviation in any application and it is replaced by the text.");
    };
    auto* row = V3OptionRow::withSwitch(QStringLiteral("Typing shortcuts"), hint(), library.expansion().enabled);
    row->setObjectName(QStringLiteral("typingShortcutsSwitch"));
    QObject::connect(row, &V3OptionRow::toggled, &library, [&library](bool on) {
        // Starts from the library's preferences at the moment of the toggle, not from a copy made
        // with the row, so changes to the other fields since then are written back intact.
        SnippetExpansionPreferences preferences = library.expansion();
        preferences.enabled = on;
        library.setExpansion(preferences);
    });
    QObject::connect(&library, &SnippetLibrary::expansionChanged, row,
                     [row, &library] { row->setChecked(library.expansion().enabled); });
    QObject::connect(&library, &SnippetLibrary::expansionStatusChanged, row,
                     [row, hint] { row->hintText()->setText(hint()); });
    return row;
}

} // namespace

// Needs no AppModel: the factories capture nothing and receive the model as an argument, so the
// registration can be made before any model exists.
ToolRegistration clipboardTool() {
    ToolRegistration tool;
    tool.name = QStringLiteral("clipboard");
    tool.pages = {
        {TalvornDestination::clipboard,
         [](AppModel& model, NavigationRouter& router) -> QWidget* {
             constexpr TalvornDestination page = TalvornDestination::clipboard;
             ClipboardController* clipboard = model.clipboard();
             // Without a clipboard on this platform the page has nothing to show but its title.
             if (!clipboard)
                 return new PageHeader(page);
             // Dereferencing the clipboard here relies on the null return above, so that check has
             // to stay first.
             ClipboardPageV2::Dependencies dependencies{*clipboard, *model.settingsStore().defaults()};
             dependencies.cleanPaste = &model.cleanPaste();
             dependencies.picker = &model.clipboardPicker();
             dependencies.setShortcutRecording = [&model](bool recording) { model.setShortcutRecording(recording); };
             dependencies.canPasteForUser = canPasteForUser(model);
             dependencies.showCleanPaste = [&router] { router.showDestination(TalvornDestination::cleanPaste); };
             // Fields are filled by position. The home and temporary folders are both strings, so
             // swapping them would still compile. The last two fields are left at their empty
             // defaults.
             dependencies.importEnvironment = {QDir::homePath(), QDir::tempPath(), std::make_shared<RaycastExport>(), {}, {}};
             dependencies.identity = model.platform().applicationIdentity.get();
             dependencies.unsaved = &model.unsavedWork();
             // The services are gathered when the records view is made, not when the page is, so
             // the view starts with the modules that are on at that time.
             dependencies.makeRecordsView = [&model](ClipboardController& controller) -> QWidget* {
                 return new ClipboardView(controller, clipboardServices(model));
             };
             dependencies.makeSequenceStatus = [](ClipboardPasteSequence& sequence) -> QWidget* {
                 return new ClipboardPasteSequenceStatus(sequence);
             };
             // A row's hand-offs review it as the records view's buttons do; the tool is looked up as the
             // row asks, so one switched on since the page was made is reached too.
             dependencies.shelf = [&model, clipboard](const ClipboardSelection& selection) -> std::expected<QWidget*, QString> {
                 const ClipboardShelfDestination destination = clipboardServices(model).shelf;
                 if (!destination.shelf)
                     return std::unexpected(QStringLiteral("Shelf is turned off. Turn it on in Settings, then try again."));
                 // Only the ids are handed on, in the selection's order and with nothing filtered:
                 // entries A, B and C give the list A, B, C.
                 QList<QUuid> ids;
                 for (const ClipboardEntry& entry : selection.entries)
                     ids.append(entry.id);
                 // The review is prepared before any widget is created. If that fails, its error
                 // text goes back to the page unchanged and there is nothing to clean up.
                 const auto review = ClipboardShelfButton::prepare(*clipboard, *destination.shelf, ids);
                 if (!review)
                     return std::unexpected(review.error());
                 return new ClipboardShelfReviewView(*review, *clipboard, destination);
             };
             dependencies.readText = [&model, clipboard](const ClipboardSelection& selection) -> std::expected<QWidget*, QString> {
                 // Follows the same path as the shelf hand-off: look up the module, refuse with a
                 // message when it is off, prepare, then build the review. A null ocr must be
                 // caught before prepare dereferences it.
                 const ClipboardOCRDestination destination = clipboardServices(model).ocr;
                 if (!destination.ocr)
                     return std::unexpected(
                         QStringLiteral("Text recognition is turned off. Turn it on in Settings, then try again."));
                 QList<QUuid> ids;
                 for (const ClipboardEntry& entry : selection.entries)
                     ids.append(entry.id);
                 const auto review = ClipboardOCRButton::prepare(*clipboard, *destination.ocr, ids);
                 if (!review)
                     return std::unexpected(review.error());
                 return new ClipboardOCRReviewView(*review, *clipboard, destination);
             };
             // The dependencies are moved into the page, so every field has to be set before this
             // line.
             return new ClipboardPageV2(pageDestination(page), std::move(dependencies));
         }},
        {TalvornDestination::cleanPaste,
         [](AppModel& model, NavigationRouter&) -> QWidget* {
             // This page is built even without a clipboard; only the picker is then null. The
             // dependencies are given by position, so a field added or moved in the struct has to
             // be matched here.
             return new CleanPastePageV2(
                 pageDestination(TalvornDestination::cleanPaste),
                 CleanPastePageV2::Dependencies{
                     model.cleanPaste(), *model.settingsStore().defaults(), model.platform().applicationIdentity.get(), {},
                     [] { return QDateTime::currentDateTime(); }, model.clipboard() ? &model.clipboardPicker() : nullptr,
                     [&model](bool recording) { model.setShortcutRecording(recording); }, canPasteForUser(model)});
         }},
    };
    tool.badges = {
        {TalvornDestination::clipboard,
         [](AppModel& model) -> QWidget* {
             ClipboardController* clipboard = model.clipboard();
             // Null means no badge, so whoever calls this factory has to accept a missing widget.
             return clipboard ? new ClipboardBadge(*clipboard) : nullptr;
         }},
    };
    tool.tiles = {
        {ControlTile::clipboard,
         [](AppModel& model, bool compact) -> QWidget* {
             // The tile is made with or without a clipboard and receives the pointer as it is,
             // null included. The clock is passed as a function, so each call reads the current
             // time instead of the time the tile was made.
             return new ClipboardTile(model.clipboard(), compact, [] { return QDateTime::currentDateTime(); });
         }},
        {ControlTile::cleanPaste, [](AppModel& model, bool) -> QWidget* { return new CleanPasteTile(model.cleanPaste()); }},
    };
    tool.panelDetails = {
        {{ControlTile::clipboard},
         [](AppModel& model, const PanelDetailView::OpenPage&) -> QWidget* {
             ClipboardController* clipboard = model.clipboard();
             return clipboard ? new ClipboardDetail(*clipboard) : nullptr;
         }},
    };
    tool.moduleContents = {
        {TalvornModule::snippets,
         [](AppModel& model) -> QWidget* {
             // The typing shortcuts' switch belongs to this page; emoji typing's lives with the
             // snippets, its neighbour in typed text, until a launcher settings page exists.
             auto* page = new QWidget;
             auto* column = new QVBoxLayout(page);
             column->setContentsMargins(0, 0, 0, 0);
             column->addWidget(typingShortcutsSwitch(model.snippetLibrary()));
             column->addWidget(emojiTypingSwitch(model.emojiTyping()));
             // The stretch of 1 gives spare height to the snippets view, while the switch rows
             // above keep their own. Adding the widgets to the layout makes the page their parent,
             // so they are deleted with it.
             column->addWidget(new SnippetsView(model.snippetLibrary(), *model.platform().pasteboard,
                                                *model.settingsStore().defaults()),
                               1);
             return page;
         }},
        {TalvornModule::clipboard,
         [](AppModel& model) -> QWidget* {
             // Builds the same view as the clipboard page's makeRecordsView, with its own set of
             // services. Unlike the badge and the panel detail, this factory returns a widget even
             // when there is no clipboard.
             if (ClipboardController* clipboard = model.clipboard())
                 return new ClipboardView(*clipboard, clipboardServices(model));
             return new V2Empty(moduleSymbol(TalvornModule::clipboard),
                                QStringLiteral("Clipboard history needs a clipboard, and this session has none."));
         }},
    };
    tool.quitSteps = {
        {QuitSlot::clipboard, [](AppModel& model) -> std::optional<QuitComponent> { return model.clipboardQuitComponent(); }},
    };
    return tool;
}

} // namespace talvorn
