/*
 * Builds the clipboard page as one column of slots and sections and keeps it in step with the
 * clipboard controller. A library change runs refresh(), which sorts the records anew and redraws
 * both lists; state changes run refreshStates(), which sees to the header, the notices and the
 * collection controls. A row's click comes back through act(), which calls the controller with the
 * revision of that moment, and the controller's signals bring the outcome back to the page. The
 * refresh functions write into widgets without checking most of them, so the constructor makes the
 * fixed ones before it first refreshes.
 */
#include "TALVORN/clipboard/page/ClipboardPageV2.h"

#include "TALVORN/kit/DSStatusStrip.h"
#include "TALVORN/kit/EqualGrid.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2BigChoice.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V2Hero.h"
#include "TALVORN/kit/V2Orb.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/kit/V3Section.h"
#include "TALVORN/clipboard/cleanpaste/CleanPasteController.h"
#include "TALVORN/clipboard/cleanpaste/ClipboardPickerSection.h"
#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "TALVORN/clipboard/controller/ClipboardPasteSequence.h"
#include "TALVORN/clipboard/page/ClipboardHistoryOffCard.h"
#include "TALVORN/clipboard/page/ClipboardHistoryStatus.h"
#include "TALVORN/clipboard/page/ClipboardOptions.h"
#include "TALVORN/clipboard/page/ClipboardPageColors.h"
#include "TALVORN/clipboard/page/ClipboardPageDialog.h"
#include "TALVORN/clipboard/page/ClipboardRecentList.h"
#include "TALVORN/clipboard/page/PasteInOrderSheet.h"
#include "TALVORN/clipboard/picker/ClipboardPickerController.h"
#include "TALVORN/clipboard/picker/ClipboardPickerPreferences.h"
#include "TALVORN/clipboard/store/ClipboardDate.h"
#include "TALVORN/clipboard/store/ClipboardText.h"
#include "TALVORN/kit/LocalItemOpener.h"
#include "TALVORN/vocabulary/UnsavedWork.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImageReader>
#include <QMenu>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace talvorn {

namespace {

using Kind = ClipRowAction::Kind;
using Role = ClipboardPageDialog::Role;

const QString changedMessage() {
    return ClipboardError::of(ClipboardError::Kind::changed).message;
}

// The picker's shortcut as this desktop writes it.
QString pickerShortcutText(const ClipboardPickerController* picker) {
    // With a picker, its own assignments decide: an action missing from them gives an empty text,
    // and refreshHeader() then words its card without a shortcut. Only without a picker is the
    // default shortcut shown.
    const QString key = ClipboardPickerPreferences::actionKey(ClipboardShortcutAction::picker);
    if (picker) {
        const auto assignments = picker->shortcutAssignments();
        if (assignments.contains(key))
            return assignments.value(key).displayText();
        return {};
    }
    return ClipboardPickerPreferences::defaultShortcuts().value(ClipboardShortcutAction::picker).displayText();
}

// A container without margins. The header, notice and favorites areas are such columns, emptied
// and filled again while the column itself keeps its place on the page.
QWidget* column(QWidget* parent = nullptr, int spacing = 0) {
    auto* widget = new QWidget(parent);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return widget;
}

// takeAt() hands over the layout item but not the widget in it, so the two are released apart: the
// item at once, the widget when control is back in the event loop. Hiding it keeps the old widget
// from showing until then.
void clear(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // The row whose click led here may still be running.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

// A review sheet of another tool, shown window-modal over the page; it goes when the review does.
QDialog* reviewDialog(QWidget* review, QWidget* parent) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("clipboardReview"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(review);
    // Ties the frame to its content: when the review is deleted, the dialog closes, and its
    // delete-on-close attribute then frees it. Without this an empty frame would stay over the
    // page.
    QObject::connect(review, &QObject::destroyed, dialog, &QDialog::close);
    return dialog;
}

} // namespace

ClipboardPageV2::ClipboardPageV2(V3PageDestination destination, Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_dependencies(std::move(dependencies))
    , m_clipboard(m_dependencies.clipboard)
    , m_search(ClipboardSearch::of(m_dependencies.clipboard)) {
    setObjectName(QStringLiteral("clipboardPage"));
    // Missing callbacks get working defaults here, so the rest of the page can call now,
    // chooseImage and chooseFiles without testing them. Callbacks with no default, such as
    // makeRecordsView or shelf, are tested where they are used.
    if (!m_dependencies.now)
        m_dependencies.now = [] { return ClipboardDate::now(); };
    if (!m_dependencies.chooseImage) {
        m_dependencies.chooseImage = [](QWidget* parent) -> std::optional<QString> {
            QFileDialog dialog(parent);
            dialog.setFileMode(QFileDialog::ExistingFile);
            // The filter is built from the image formats this Qt installation can read, so it
            // follows the installed image plugins rather than a fixed list.
            QStringList types;
            for (const QByteArray& type : QImageReader::supportedMimeTypes())
                types << QString::fromLatin1(type);
            dialog.setMimeTypeFilters(types);
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
                return std::nullopt;
            return dialog.selectedFiles().first();
        };
    }
    if (!m_dependencies.chooseFiles) {
        m_dependencies.chooseFiles = [](QWidget* parent) {
            // The platform's dialogs choose files or folders, not both; ours takes either.
            QFileDialog dialog(parent);
            dialog.setOption(QFileDialog::DontUseNativeDialog);
            dialog.setFileMode(QFileDialog::ExistingFiles);
            if (dialog.exec() != QDialog::Accepted)
                return QStringList();
            return dialog.selectedFiles();
        };
    }
    // One timer serves the whole page because one entry at most carries the copied mark;
    // setCopied() starts it again for a new copy.
    m_copiedTimer.setSingleShot(true);
    m_copiedTimer.setInterval(copiedMarkMilliseconds);
    connect(&m_copiedTimer, &QTimer::timeout, this, [this] { setCopied(std::nullopt); });

    auto* content = column(nullptr, V3Page::columnSpacing);
    m_content = content;
    // The cast holds because column() gives its widget a QVBoxLayout; refreshMessage() relies on
    // the same. What is added to this layout becomes a direct child of m_content, which is what
    // eventFilter() climbs up to when it looks for the section in use.
    auto* layout = static_cast<QVBoxLayout*>(content->layout());
    m_headerSlot = column();
    layout->addWidget(m_headerSlot);
    m_sequenceCard = new V3Card(16);
    m_sequenceCard->setObjectName(QStringLiteral("sequenceCard"));
    if (m_dependencies.makeSequenceStatus)
        m_sequenceCard->addContent(m_dependencies.makeSequenceStatus(m_clipboard.pasteSequence()));
    layout->addWidget(m_sequenceCard);
    m_noticeSlot = column();
    layout->addWidget(m_noticeSlot);
    auto* retry = new KitBorderedButton(QStringLiteral("Try Again"));
    retry->setObjectName(QStringLiteral("clipboardSaveRetry"));
    m_unsavedStrip = new DSStatusStrip(DSStatusStrip::Tone::critical, QString(), retry);
    m_unsavedStrip->setObjectName(QStringLiteral("clipboardUnsaved"));
    m_unsavedStrip->hide();
    layout->addWidget(m_unsavedStrip);
    if (UnsavedWork* unsaved = m_dependencies.unsaved) {
        // The tracker is the connection's context object, so the handler goes away with the
        // tracker it points to.
        connect(retry, &QAbstractButton::clicked, unsaved, [unsaved] { unsaved->retry(QStringLiteral("clipboard")); });
        // Both are refreshed because they depend on each other: the message line stays hidden
        // while the strip already tells the same cause.
        connect(unsaved, &UnsavedWork::changed, this, [this] {
            refreshUnsaved();
            refreshMessage();
        });
    }

    m_clearHistory = new KitBorderedButton(QStringLiteral("Clear History"));
    connect(m_clearHistory, &QAbstractButton::clicked, this, &ClipboardPageV2::confirmClear);
    m_recent = new ClipboardRecentList;
    connect(m_recent, &ClipboardRecentList::queryEdited, this, [this] { refreshRecent(); });
    connect(m_recent, &ClipboardRecentList::showMoreRequested, this, [this] {
        // Raising the limit is enough, as refreshRecent() filters the full list of records again
        // with it.
        m_limit += limitStep;
        refreshRecent();
    });
    // What a quit does to the history is said above it, with the switch that changes it: off by default,
    // so a restart otherwise finds only the favorites without having said so.
    m_keepAfterRestart = V3OptionRow::withSwitch(QStringLiteral("Keep after restart"), keepAfterRestartHint(false), false);
    m_keepAfterRestart->setObjectName(QStringLiteral("clipboardKeepAfterRestart"));
    connect(m_keepAfterRestart, &V3OptionRow::toggled, this, [this](bool on) {
        // Works on a copy of the controller's settings, so the other preferences go back
        // unchanged. When the result is not valid nothing is saved, and the switch, which the
        // click has already moved, is set back to the stored value.
        ClipboardPreferences preferences = m_clipboard.preferences();
        preferences.keepsHistoryAfterRestart = on;
        if (preferences.isValid())
            m_clipboard.savePreferences(preferences);
        else
            refreshKeepAfterRestart();
    });
    auto* recent = column(nullptr, 8);
    recent->layout()->addWidget(m_keepAfterRestart);
    recent->layout()->addWidget(m_recent);
    layout->addWidget(new V3Section(QStringLiteral("recent"), QStringLiteral("Recent"), recent, m_clearHistory));

    m_favorites = column();
    layout->addWidget(new V3Section(QStringLiteral("favorites"), QStringLiteral("Favorites"), m_favorites, buildChooser()));

    if (m_dependencies.picker) {
        layout->addWidget(new ClipboardPickerSection(ClipboardPickerSection::Dependencies{
            *m_dependencies.picker, m_clipboard, m_dependencies.setShortcutRecording, m_dependencies.canPasteForUser}));
    }
    layout->addWidget(new V3Section(QStringLiteral("more"), QStringLiteral("More"), buildMore()));
    m_message = new KitText({}, KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel());
    m_message->setObjectName(QStringLiteral("clipboardMessage"));
    layout->addWidget(m_message);

    m_sectionsNeedRepair = m_clipboard.needsRecovery() || m_clipboard.settingsIssue();
    V3Page::Inputs inputs;
    inputs.destination = std::move(destination);
    inputs.sections = sectionItems(m_sectionsNeedRepair && m_dependencies.makeRecordsView, bool(m_dependencies.makeRecordsView));
    inputs.openSheet = [this](const V3SectionItem& item) { openSheet(item); };
    inputs.content = content;
    inputs.sheetContent = [this](const PageSheet& sheet) { return sheetContent(sheet); };
    m_page = new V3Page(std::move(inputs), m_dependencies.defaults);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_page);

    // Rows follow the library; everything else only follows the controller's state.
    connect(&m_clipboard, &ClipboardController::libraryChanged, this, &ClipboardPageV2::refresh);
    // A single loop can connect these signals because they share one member-pointer type; a signal
    // with other parameters would need its own connect().
    for (auto signal : {&ClipboardController::isEnabledChanged, &ClipboardController::isBusyChanged,
                        &ClipboardController::needsRecoveryChanged, &ClipboardController::waitsForKeychainChanged,
                        &ClipboardController::settingsIssueChanged})
        connect(&m_clipboard, signal, this, &ClipboardPageV2::refreshStates);
    connect(&m_clipboard, &ClipboardController::isMonitoringChanged, this, [this] {
        refreshStates();
        // The empty state's text depends on it.
        if (m_recent->rows().isEmpty())
            refreshRecent(true);
    });
    connect(&m_clipboard, &ClipboardController::messageChanged, this, &ClipboardPageV2::refreshMessage);
    connect(&m_clipboard, &ClipboardController::preferencesChanged, this, &ClipboardPageV2::refreshKeepAfterRestart);
    refreshKeepAfterRestart();
    ClipboardPasteSequence& sequence = m_clipboard.pasteSequence();
    connect(&sequence, &ClipboardPasteSequence::positionChanged, this, &ClipboardPageV2::refreshSequence);
    connect(&sequence, &ClipboardPasteSequence::outcomeChanged, this, &ClipboardPageV2::refreshSequence);
    if (m_dependencies.cleanPaste) {
        connect(m_dependencies.cleanPaste, &CleanPasteController::optionsChanged, this,
                [this] { m_cleanSubtitle->setText(cleanPasteSubtitle()); });
    }
    // The first drawing. refresh() covers the lists, header, notices and collection controls; the
    // sequence card and the message follow signals of their own and so need a call each. All of
    // them write into widgets made above, so these calls must stay after the layout is built.
    refresh();
    refreshSequence();
    refreshMessage();
    // Installed on the application, because a click or key goes to the child widget under it and
    // would not reach a filter on the page alone. eventFilter() uses it to note the section the
    // user last acted in.
    QCoreApplication::instance()->installEventFilter(this);
}

ClipboardPageV2::~ClipboardPageV2() = default;

// Newest first. The sort is stable, so entries of the same time keep the library's order: times
// 10, 30, 30 become 30, 30, 10 with the two 30s in the order they had. Both lists on the page are
// drawn from this result.
QList<ClipboardEntry> ClipboardPageV2::records(const ClipboardLibrary& library) {
    QList<ClipboardEntry> sorted = library.entries;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ClipboardEntry& a, const ClipboardEntry& b) { return a.createdAt > b.createdAt; });
    return sorted;
}

// The chosen collection counts only while the library still has it. With nothing chosen, or after
// the chosen one was deleted, the first collection stands in, so the choice needs no repair when
// the library changes. The answer is empty only for a library without collections.
std::optional<QUuid> ClipboardPageV2::currentCollection(const ClipboardLibrary& library,
                                                        const std::optional<QUuid>& chosen) {
    for (const ClipboardCollection& collection : library.collections)
        if (collection.id == chosen)
            return collection.id;
    if (library.collections.isEmpty())
        return std::nullopt;
    return library.collections.first().id;
}

// Goes through currentCollection(), so the name belongs to the collection that actions will use,
// also when the first one stands in. The fixed name at the end is reached when there is no
// collection.
QString ClipboardPageV2::currentCollectionName(const ClipboardLibrary& library, const std::optional<QUuid>& chosen) {
    const auto current = currentCollection(library, chosen);
    for (const ClipboardCollection& collection : library.collections)
        if (collection.id == current)
            return collection.name;
    return QStringLiteral("Favorites");
}

// The ids are the link between the parts: recent and favorites are also the ids of sections built
// in the constructor, while sequence, clean, options, records and manage are ids that openSheet()
// and sheetFor() know. An id changed here must be changed there too.
QList<V3SectionItem> ClipboardPageV2::sectionItems(bool needsRepair, bool offersRecords) {
    QList<V3SectionItem> items{
        {QStringLiteral("recent"), QStringLiteral("Recent"), QStringLiteral("clock"), true},
        {QStringLiteral("favorites"), QStringLiteral("Favorites"), QStringLiteral("star"), true},
        {QStringLiteral("pointer"), QStringLiteral("At the pointer"), QStringLiteral("cursorarrow.rays"), true},
        {QStringLiteral("sequence"), QStringLiteral("Paste in order"), QStringLiteral("list.number"), false},
        {QStringLiteral("clean"), QStringLiteral("Clean paste"), QStringLiteral("wand.and.sparkles"), false},
        {QStringLiteral("options"), QStringLiteral("Options"), QStringLiteral("gearshape"), false},
    };
    // The records view, for choosing many records at once and handing them on, whatever the state
    // of the saved data; the repair entry below opens the same view for its repair tools.
    if (offersRecords)
        items.append({QStringLiteral("records"), QStringLiteral("All records"), QStringLiteral("tray.full"), false});
    if (needsRepair)
        items.append({QStringLiteral("manage"), QStringLiteral("Fix data"), QStringLiteral("wrench"), false});
    return items;
}

// An id that is not listed falls through to the repair sheet, so a new sheet needs its own line
// here and in sheetContent(). Clean paste gives nothing because openSheet() hands it to a callback
// instead of showing a sheet on this page.
std::optional<PageSheet> ClipboardPageV2::sheetFor(const QString& id) {
    if (id == QLatin1String("clean"))
        return std::nullopt;
    if (id == QLatin1String("sequence"))
        return PageSheet{id, QStringLiteral("Paste in Order"), false};
    if (id == QLatin1String("options"))
        return PageSheet{id, QStringLiteral("Clipboard Options"), false};
    if (id == QLatin1String("import"))
        return PageSheet{id, QStringLiteral("Import Clipboard History"), false};
    if (id == QLatin1String("records"))
        return PageSheet{id, QStringLiteral("Clipboard Records"), false};
    return PageSheet{QStringLiteral("manage"), QStringLiteral("Fix Clipboard Data"), false};
}

// Decides between a link and plain text. Text with whitespace inside is never tried as a link.
// isValid() alone would not be enough: to QUrl a bare word such as hello is a valid relative
// address, so isSafeWebLink() has to agree as well. Blank input gives nothing, and the text is
// kept in its trimmed form.
std::optional<ClipboardPayload> ClipboardPageV2::keptTextPayload(const QString& text) {
    const QString trimmed = ClipboardText::trimmed(text);
    if (trimmed.isEmpty())
        return std::nullopt;
    static const QRegularExpression space(QStringLiteral("\\s"));
    if (!trimmed.contains(space)) {
        const QUrl url(trimmed, QUrl::StrictMode);
        if (url.isValid() && LocalItemOpener::isSafeWebLink(url))
            return ClipboardPayload::link(url);
    }
    return ClipboardPayload::text(trimmed);
}

std::optional<QUuid> ClipboardPageV2::currentCollection() const {
    return currentCollection(m_clipboard.library(), m_collection);
}

QString ClipboardPageV2::currentCollectionName() const {
    return currentCollectionName(m_clipboard.library(), m_collection);
}

QString ClipboardPageV2::query() const {
    return m_recent->query();
}

void ClipboardPageV2::setQuery(const QString& query) {
    m_recent->setQuery(query);
    refreshRecent();
}

// The favorites show the chosen collection, and the menu carries its name in the rename and delete
// entries, so both are redrawn. The recent list does not depend on the choice and is left as it
// is.
void ClipboardPageV2::chooseCollection(const QUuid& collection) {
    m_collection = collection;
    refreshFavorites();
    refreshCollectionControls();
}

QWidget& ClipboardPageV2::sequenceCard() const {
    return *m_sequenceCard;
}

double ClipboardPageV2::now() const {
    return m_dependencies.now();
}

QString ClipboardPageV2::cleanPasteSubtitle() const {
    const bool automatic = m_dependencies.cleanPaste && m_dependencies.cleanPaste->options().automatic;
    return automatic ? QStringLiteral("On. Every copy is cleaned") : QStringLiteral("No formatting or link tracking");
}

// Makes the button and an empty menu. refreshCollectionControls() fills the menu and, from two
// collections on, inserts the picker before the button, so this must have run before the first
// refresh.
QWidget* ClipboardPageV2::buildChooser() {
    m_chooser = new QWidget;
    auto* row = new QHBoxLayout(m_chooser);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_collectionMenu = new QMenu(this);
    auto* menuButton = new KitBorderedButton(QStringLiteral("Add"));
    menuButton->setAccessibleName(QStringLiteral("Add"));
    connect(menuButton, &QAbstractButton::clicked, this, [this, menuButton] {
        m_collectionMenu->popup(menuButton->mapToGlobal(QPoint(0, menuButton->height())));
    });
    m_menuButton = menuButton;
    row->addWidget(m_menuButton);
    return m_chooser;
}

QWidget* ClipboardPageV2::buildMore() {
    auto* tiles = new QWidget;
    auto* grid = new EqualGrid(200, 12, 6, tiles);
    const struct {
        QString title;
        QString symbol;
        QString subtitle;
        QString sheet;
    } rows[] = {
        {QStringLiteral("Paste in order"), QStringLiteral("list.number"), QStringLiteral("Pick items; each paste gives the next"),
         QStringLiteral("sequence")},
        {QStringLiteral("Clean paste"), QStringLiteral("wand.and.sparkles"), cleanPasteSubtitle(), QStringLiteral("clean")},
        {QStringLiteral("Options"), QStringLiteral("gearshape"), QStringLiteral("How long, what's kept, privacy"),
         QStringLiteral("options")},
        {QStringLiteral("Import history"), QStringLiteral("square.and.arrow.down"), QStringLiteral("Maccy, Alfred, Clipy, Raycast files copied from another computer"),
         QStringLiteral("import")},
        {QStringLiteral("All records"), QStringLiteral("tray.full"), QStringLiteral("Select many, export, hand on"),
         QStringLiteral("records")},
    };
    for (const auto& row : rows) {
        // The records tile is left out when nothing can build its view; sheetContent() would have
        // only a notice to show for it.
        if (row.sheet == QLatin1String("records") && !m_dependencies.makeRecordsView)
            continue;
        auto* tile = new V2BigChoice(row.title, row.symbol, row.subtitle, false, ClipboardPageColors::symbol(), nullptr);
        tile->setObjectName(QStringLiteral("tile-") + row.sheet);
        // Kept so that the constructor's optionsChanged handler can rewrite the text when
        // automatic cleaning is turned on or off. The tiles must therefore be built before that
        // signal is connected.
        if (row.sheet == QLatin1String("clean"))
            m_cleanSubtitle = tile->subtitleView();
        // The id is copied into the handler, because the table of rows ends with this function.
        connect(tile, &QAbstractButton::clicked, this, [this, id = row.sheet] {
            openSheet(V3SectionItem{id, {}, {}, false});
        });
        grid->addWidget(tile);
        m_tiles.append(tile);
    }
    return tiles;
}

// Section items and tiles both arrive here, and only the id matters: the tiles pass an item with
// an empty title and symbol. Clean paste without its callback does nothing.
void ClipboardPageV2::openSheet(const V3SectionItem& item) {
    if (item.id == QLatin1String("clean")) {
        if (m_dependencies.showCleanPaste)
            m_dependencies.showCleanPaste();
        return;
    }
    m_page->setSheet(sheetFor(item.id));
}

void ClipboardPageV2::closeSheet() {
    m_page->setSheet(std::nullopt);
}

// Each call builds a new widget, so the options start from the controller's preferences of that
// moment, not from an earlier draft. The ids records and manage both reach the records view near
// the end; the notice after it appears when there is no maker for that view.
QWidget* ClipboardPageV2::sheetContent(const PageSheet& sheet) {
    if (sheet.id == QLatin1String("options"))
        return new ClipboardOptions(m_clipboard, m_clipboard.preferences(),
                                    ClipboardOptions::Environment{m_dependencies.chooseApplication, m_dependencies.identity});
    if (sheet.id == QLatin1String("sequence"))
        return new PasteInOrderSheet(m_clipboard, [this] { closeSheet(); }, m_dependencies.makeSequenceStatus);
    if (sheet.id == QLatin1String("import"))
        return new ClipboardImportSheet(m_clipboard, [this] { closeSheet(); }, m_dependencies.importEnvironment);
    if (m_dependencies.makeRecordsView)
        return m_dependencies.makeRecordsView(m_clipboard);
    return new V2Empty(QStringLiteral("exclamationmark.triangle"),
                       QStringLiteral("Saved clipboard data needs a look before it can be used."));
}

// The order matters: m_records is replaced first, the search is prepared on the new list, and only
// then are the two lists drawn, since both read m_records.
void ClipboardPageV2::refresh() {
    m_records = records(m_clipboard.library());
    m_search.prepare(m_records);
    refreshRecent(true);
    refreshFavorites();
    refreshStates();
}

void ClipboardPageV2::refreshStates() {
    const bool needsRepair = (m_clipboard.needsRecovery() || m_clipboard.settingsIssue()) && m_dependencies.makeRecordsView;
    // The sections are handed to the page again only when the need for repair has changed; the
    // signals that lead here also fire for other reasons, such as the controller becoming busy.
    if (needsRepair != m_sectionsNeedRepair) {
        m_sectionsNeedRepair = needsRepair;
        m_page->setSections(sectionItems(needsRepair, bool(m_dependencies.makeRecordsView)));
    }
    refreshHeader();
    refreshNotice();
    refreshUnsaved();
    m_clearHistory->setEnabled(m_clipboard.isReady());
    refreshCollectionControls();
}

QString ClipboardPageV2::keepAfterRestartHint(bool keeps) {
    return keeps ? QStringLiteral("This history comes back after TALVORN restarts.")
                 : QStringLiteral("Quitting TALVORN clears this history; favorites stay.");
}

// Reads the stored value instead of trusting the switch, so the switch and its hint also follow a
// change made in the options sheet.
void ClipboardPageV2::refreshKeepAfterRestart() {
    const bool keeps = m_clipboard.preferences().keepsHistoryAfterRestart;
    m_keepAfterRestart->setChecked(keeps);
    if (KitText* hint = m_keepAfterRestart->hintText())
        hint->setText(keepAfterRestartHint(keeps));
}

void ClipboardPageV2::refreshHeader() {
    // Held for a review or hand-off that resumes it after, history is still on as far as the user is
    // concerned: the header does not flip to "History is off" behind the review. One the saved
    // clipboard keeps from running is paused, as Home says too, never off.
    const ClipboardHistoryState state = ClipboardHistoryStatus::of(m_clipboard);
    const bool monitoring = state == ClipboardHistoryState::on;
    // The header is built again only when the state differs from the one it was built for. Calls
    // in between leave the widgets, and with them the keyboard focus, alone and only update the
    // controls at the end.
    if (m_headerState != state) {
        m_headerState = state;
        // The control pressed goes with the old header: the keys go straight to the new one's. The old
        // header goes only once they are there, since hiding the focused control first sends the keys
        // to the window's next widget and back, and a reader announces each stop.
        const bool hadFocus = m_headerSlot->isAncestorOf(QApplication::focusWidget());
        QLayout* slot = m_headerSlot->layout();
        // Counts what belongs to the old header before the new one is added behind it. With one
        // old item the slot then holds old, new, and the loop below takes one item from the front,
        // which leaves the new header.
        const int oldItems = slot->count();
        // Cleared before a branch is chosen, because the old controls are about to go. In the
        // paused state neither is set again, so the code after the branches must test both.
        m_historySwitch = nullptr;
        m_turnOn = nullptr;
        if (monitoring) {
            auto* toggle = new KitSwitch;
            toggle->setAccessibleName(QStringLiteral("Clipboard history"));
            toggle->setChecked(true);
            // clicked comes from a press and not from setChecked(), so the setChecked() calls in
            // this function do not start or pause the history.
            connect(toggle, &QAbstractButton::clicked, this, [this](bool on) {
                if (on)
                    m_clipboard.startMonitoring(true);
                else
                    m_clipboard.pauseHistoryByUser();
            });
            m_historySwitch = toggle;
            m_header = new V2Hero(ClipboardHistoryStatus::title(state),
                                  QStringLiteral("Everything you copy is kept here. Click an item to copy it again."),
                                  new V2Orb(QStringLiteral("doc.on.clipboard.fill"), true, ClipboardPageColors::symbol()),
                                  {toggle});
        } else if (state == ClipboardHistoryState::paused) {
            // Turning on would not get past what holds it: the notice below says what to do.
            m_header = new ClipboardHistoryOffCard(
                ClipboardHistoryStatus::title(state) +
                    QStringLiteral(": TALVORN can't use the saved clipboard yet, so nothing new is kept. What to do "
                                   "is just below; your switch stays on."),
                nullptr);
        } else {
            // The remaining case is history turned off, the one state that offers a button to turn
            // it on. The sentence names the picker's shortcut only when there is one, so it never
            // has a gap in its place.
            auto* turnOn = new V2Button(QStringLiteral("Turn On History"), std::nullopt, V2Button::Role::primary,
                                        ClipboardPageColors::accent());
            connect(turnOn, &QAbstractButton::clicked, this, [this] { m_clipboard.startMonitoring(true); });
            m_turnOn = turnOn;
            const QString shortcut = pickerShortcutText(m_dependencies.picker);
            const QString text =
                shortcut.isEmpty()
                    ? ClipboardHistoryStatus::title(state) +
                          QStringLiteral(". Turn it on and the clipboard picker brings back anything you copied. "
                                         "Favorites always stay.")
                    : ClipboardHistoryStatus::title(state) +
                          QStringLiteral(". Turn it on and %1 brings back anything you copied. Favorites always stay.")
                              .arg(shortcut);
            m_header = new ClipboardHistoryOffCard(text, turnOn);
        }
        slot->addWidget(m_header);
        QAbstractButton* control = m_historySwitch ? m_historySwitch : m_turnOn;
        if (control) {
            // What the header now says is read with the control that takes the focus.
            control->setAccessibleDescription(monitoring ? QStringLiteral("History is on. Everything you copy is kept here.")
                                                         : ClipboardHistoryStatus::title(state) + QLatin1Char('.'));
            // Shown now, not when the layout comes to it: a hidden control takes no focus.
            if (hadFocus) {
                m_header->show();
                control->setFocus(Qt::TabFocusReason);
            }
        }
        for (int i = 0; i < oldItems; ++i) {
            QLayoutItem* item = slot->takeAt(0);
            if (QWidget* widget = item->widget()) {
                // The switch whose click led here may still be running.
                widget->hide();
                widget->deleteLater();
            }
            delete item;
        }
    }
    // A press has already moved the switch by itself. If the state is still on when this runs, the
    // switch is put back to match it.
    if (m_historySwitch)
        m_historySwitch->setChecked(monitoring);
    if (m_turnOn)
        m_turnOn->setEnabled(m_clipboard.isReady());
}

void ClipboardPageV2::refreshNotice() {
    // The kinds are 0 for no notice, 1 for data that needs repair and 2 for a wait on the keyring.
    // Repair is tested first, so it wins when both hold. An unchanged kind returns early, which
    // keeps the notice and the button the user may be about to press.
    const int kind = m_clipboard.needsRecovery() || m_clipboard.settingsIssue() ? 1 : m_clipboard.waitsForKeychain() ? 2 : 0;
    if (kind == m_noticeKind)
        return;
    m_noticeKind = kind;
    clear(m_noticeSlot->layout());
    m_notice = nullptr;
    if (kind == 0)
        return;
    QWidget* button = nullptr;
    if (kind == 1) {
        // The button would open the repair sheet, so it is offered only when the records view that
        // sheet shows can be built. The notice appears either way.
        if (m_dependencies.makeRecordsView) {
            auto* review = new V2Button(QStringLiteral("Review"), std::nullopt, V2Button::Role::primary,
                                        ClipboardPageColors::accent());
            connect(review, &QAbstractButton::clicked, this, [this] { m_page->setSheet(sheetFor(QStringLiteral("manage"))); });
            button = review;
        }
        m_notice = new V2Empty(QStringLiteral("exclamationmark.triangle"),
                               QStringLiteral("Saved clipboard data needs a look before it can be used."), button);
    } else {
        auto* retry = new V2Button(QStringLiteral("Try Again"), std::nullopt, V2Button::Role::primary,
                                   ClipboardPageColors::accent());
        connect(retry, &QAbstractButton::clicked, this, [this] { m_clipboard.loadSavedClipboard(); });
        m_notice = new V2Empty(QStringLiteral("lock"),
                               QStringLiteral("Your encrypted clipboard history is waiting for the keyring."), retry);
    }
    m_notice->setObjectName(kind == 1 ? QStringLiteral("repairNotice") : QStringLiteral("keyringNotice"));
    m_noticeSlot->layout()->addWidget(m_notice);
}

// The card appears while a sequence has a position, and also afterwards while it still has an
// outcome to tell. Without makeSequenceStatus the card has no content and stays hidden.
void ClipboardPageV2::refreshSequence() {
    const ClipboardPasteSequence& sequence = m_clipboard.pasteSequence();
    m_sequenceCard->setVisible(m_dependencies.makeSequenceStatus
                               && (sequence.position().has_value() || sequence.outcome().has_value()));
}

// Remembers the section the user last acted in, for refreshMessage(), and passes the event on
// unchanged. From the widget that was hit it climbs to the direct child of m_content: a press on a
// button inside a favorite's row ends at the Favorites section. Menus and dialogs are windows of
// their own, which isAncestorOf() does not count, so using them leaves the last section in place.
bool ClipboardPageV2::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseButtonPress || type == QEvent::KeyPress) && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget != m_content && m_content->isAncestorOf(widget)) {
            while (widget->parentWidget() != m_content)
                widget = widget->parentWidget();
            // The message itself is no section: as the anchor it would be asked to stand below
            // itself.
            if (widget != m_message)
                m_actionSection = widget;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ClipboardPageV2::refreshUnsaved() {
    const auto waiting = m_dependencies.unsaved ? m_dependencies.unsaved->waitingFor(QStringLiteral("clipboard"))
                                                : std::nullopt;
    // The strip shows only while the tracker has clipboard work waiting. Without a tracker there
    // is nothing to wait for, and it stays hidden.
    m_unsavedStrip->setVisible(waiting.has_value());
    if (waiting)
        m_unsavedStrip->textView()->setText(UnsavedWork::notSavedSentence(*waiting));
}

void ClipboardPageV2::refreshMessage() {
    const auto& message = m_clipboard.message();
    // The unsaved line says it in the words Home uses; the same cause is not said twice.
    const auto& unsaved = m_clipboard.unsavedHistory();
    // The message counts as told when it begins with the unsaved text. Without a tracker there is
    // no strip to tell it, so the message is then shown in full.
    const bool told = m_dependencies.unsaved && message && unsaved && message->startsWith(*unsaved);
    m_message->setText(message.value_or(QString()));
    m_message->setVisible(message.has_value() && !told);
    if (!message || told)
        return;
    // Under the section the user acted in; with no action yet, near the top, under the notices.
    auto* layout = static_cast<QVBoxLayout*>(m_content->layout());
    // The remembered section may have been deleted or moved since, hence both tests before it is
    // used.
    QWidget* anchor = m_actionSection && m_actionSection->parentWidget() == m_content ? m_actionSection.data() : m_noticeSlot;
    // Taken out before the index is looked up, since removing it shifts what follows. With the
    // message at 2 and the section at 5, the section moves to 4 and the message goes in at 5,
    // right below it.
    layout->removeWidget(m_message);
    layout->insertWidget(layout->indexOf(anchor) + 1, m_message);
    // Scrolling waits for the event loop, because the layout has not yet given the message its new
    // place. By then the message may be hidden again, so that is tested first.
    QTimer::singleShot(0, this, [this] {
        if (m_message->isVisible() && m_page->scrollArea())
            m_page->scrollArea()->ensureWidgetVisible(m_message);
    });
}

// The row's handler keeps its own copy of the entry, as m_records may be replaced while the row
// exists. The two flags tell the row which hand-offs have a receiver, so prepareHandOff() is not
// normally called without one.
ClipRow* ClipboardPageV2::makeRow(const ClipboardEntry& entry) {
    const QUuid id = entry.id;
    return new ClipRow(entry, m_copied == id, m_clipboard.library().collections,
                       ClipRow::HandOffs{bool(m_dependencies.shelf), bool(m_dependencies.readText)}, now(),
                       [this, entry](const ClipRowAction& action) { act(action, entry); });
}

// Filters the sorted records by the typed query up to the current limit. The list also learns
// whether the library has entries at all and whether history is on, because an empty result can
// have different reasons. Clear History shows only when some entry is not a favorite, since
// clearing leaves the favorites in place.
void ClipboardPageV2::refreshRecent(bool rebuild) {
    const ClipboardLibrary& library = m_clipboard.library();
    const ClipboardSearch::Result result = m_search.filter(m_records, m_recent->query(), m_limit);
    m_recent->show(result, !library.entries.isEmpty(), m_clipboard.isMonitoring(), rebuild,
                   [this](const ClipboardEntry& entry) { return makeRow(entry); });
    const bool hasHistory = std::any_of(library.entries.begin(), library.entries.end(),
                                        [](const ClipboardEntry& entry) { return !entry.isFavorite(); });
    m_clearHistory->setVisible(hasHistory);
    m_clearHistory->setEnabled(m_clipboard.isReady());
}

// Draws the collection from scratch. The list of row pointers is emptied together with the layout,
// because setCopied() walks it and must not meet rows that are about to be deleted. Without a
// collection no record matches, and the empty notice is shown.
void ClipboardPageV2::refreshFavorites() {
    clear(m_favorites->layout());
    m_favoriteRows.clear();
    m_favoritesEmpty = nullptr;
    const auto current = currentCollection();
    for (const ClipboardEntry& entry : std::as_const(m_records)) {
        if (current && entry.collectionID == current) {
            ClipRow* row = makeRow(entry);
            m_favoriteRows.append(row);
            m_favorites->layout()->addWidget(row);
        }
    }
    if (m_favoriteRows.isEmpty()) {
        m_favoritesEmpty = new V2Empty(QStringLiteral("star"),
                                       QStringLiteral("Click the star next to anything you copied to keep it here."));
        m_favorites->layout()->addWidget(m_favoritesEmpty);
    }
}

void ClipboardPageV2::refreshCollectionControls() {
    const ClipboardLibrary& library = m_clipboard.library();
    QList<QUuid> ids;
    QStringList names;
    for (const ClipboardCollection& collection : library.collections) {
        ids << collection.id;
        names << collection.name;
    }
    if (ids.size() >= 2) {
        // The picker is kept while ids and names are the same. Names alone would not tell: a
        // collection deleted and another made with the same name leaves the names equal but the
        // ids different. Renaming changes only the names.
        if (!m_picker || ids != m_pickerIds || m_picker->choices() != names) {
            if (m_picker) {
                m_picker->hide();
                m_picker->deleteLater();
            }
            m_picker = new KitPicker(names);
            m_picker->setAccessibleName(QStringLiteral("Collection"));
            connect(m_picker, &KitPicker::activated, this, [this](int index) {
                if (index >= 0 && index < m_pickerIds.size())
                    chooseCollection(m_pickerIds[index]);
            });
            static_cast<QHBoxLayout*>(m_chooser->layout())->insertWidget(0, m_picker);
        }
        m_pickerIds = ids;
        // There are at least two collections here, so currentCollection() has a value, and that
        // value is among the ids just gathered from the same library.
        m_picker->setCurrentIndex(int(ids.indexOf(*currentCollection())));
    } else {
        // With fewer than two collections there is nothing to choose. The pointer is cleared as
        // well, so that a later second collection gets a new picker.
        if (m_picker) {
            m_picker->hide();
            m_picker->deleteLater();
        }
        m_picker = nullptr;
        m_pickerIds.clear();
    }
    m_menuButton->setEnabled(m_clipboard.isReady());

    // clear() deletes the actions the menu owns and their connections with them, so filling the
    // menu again on each refresh does not make an entry act twice.
    m_collectionMenu->clear();
    // In a menu an ampersand marks the next letter as a shortcut, so a collection named R&D would
    // lose it without escaping.
    const QString name = ClipRow::escapedForMenu(currentCollectionName());
    connect(m_collectionMenu->addAction(QStringLiteral("Add Text or Link…")), &QAction::triggered, this,
            &ClipboardPageV2::askNewText);
    connect(m_collectionMenu->addAction(QStringLiteral("Add Image…")), &QAction::triggered, this, &ClipboardPageV2::addImage);
    connect(m_collectionMenu->addAction(QStringLiteral("Add Files…")), &QAction::triggered, this, &ClipboardPageV2::addFiles);
    m_collectionMenu->addSeparator();
    QAction* add = m_collectionMenu->addAction(QStringLiteral("New Collection…"));
    add->setEnabled(library.collections.size() < ClipboardLibrary::collectionLimit);
    connect(add, &QAction::triggered, this, &ClipboardPageV2::askNewCollection);
    connect(m_collectionMenu->addAction(QStringLiteral("Rename “") + name + QStringLiteral("”…")), &QAction::triggered,
            this, &ClipboardPageV2::askRename);
    QAction* remove = m_collectionMenu->addAction(QStringLiteral("Delete “") + name + QStringLiteral("”…"));
    remove->setObjectName(QStringLiteral("destructive"));
    // The last collection cannot be deleted from here, which leaves the star and the add entries a
    // place to save to.
    remove->setEnabled(library.collections.size() >= 2);
    connect(remove, &QAction::triggered, this, &ClipboardPageV2::confirmDeleteCollection);
}

// Moves the mark and gives it a full period. Stopping the timer before starting it again keeps the
// end of an earlier mark from cutting a new one short. With A marked and B copied, A's rows are
// unmarked, B's are marked and the others are not touched. A favorite can stand in both lists, so
// both are walked; an empty value, as the timer passes, only takes the mark away.
void ClipboardPageV2::setCopied(std::optional<QUuid> copied) {
    const auto previous = m_copied;
    m_copied = copied;
    m_copiedTimer.stop();
    if (copied)
        m_copiedTimer.start();
    const auto update = [&](const QList<ClipRow*>& rows) {
        for (ClipRow* row : rows)
            if (row->entry().id == previous || row->entry().id == copied)
                row->setCopied(row->entry().id == m_copied);
    };
    update(m_recent->rows());
    update(m_favoriteRows);
}

void ClipboardPageV2::act(const ClipRowAction& action, const ClipboardEntry& entry) {
    // Read at the moment of the click and handed to the controller with the change, so the request
    // names the state of the library it was made against.
    const QUuid revision = m_clipboard.revision();
    switch (action.kind) {
    case Kind::keep:
        m_clipboard.saveToFavorites({entry.id}, action.collection, revision);
        break;
    case Kind::copy:
        // The row is marked only when the controller reports that the copy succeeded.
        if (m_clipboard.copyEntries({entry.id}, ClipboardCopyFormat::original, QStringLiteral("\n"), revision, false))
            setCopied(entry.id);
        break;
    case Kind::star:
        // The star works both ways: it removes a favorite from its collection and puts any other
        // entry into the current one. Without a collection it does nothing.
        if (entry.isFavorite())
            m_clipboard.removeFromFavorites({entry.id}, revision);
        else if (const auto current = currentCollection())
            m_clipboard.saveToFavorites({entry.id}, *current, revision);
        break;
    case Kind::remove:
        m_clipboard.removeEntries({entry.id}, revision);
        break;
    case Kind::shelf:
        prepareHandOff(entry, m_dependencies.shelf);
        break;
    case Kind::readText:
        prepareHandOff(entry, m_dependencies.readText);
        break;
    }
}

void ClipboardPageV2::prepareHandOff(const ClipboardEntry& entry, const HandOff& handOff) {
    if (!handOff)
        return;
    // Nothing new is recorded while the review is open; the review lets watching resume.
    m_clipboard.pauseHistory();
    // A failed selection is turned into the same type as a failed hand-off, so both end in the one
    // branch below.
    const auto selection = m_clipboard.makeSelection({entry.id});
    const auto review = selection ? handOff(*selection) : std::expected<QWidget*, QString>(std::unexpected(selection.error().message));
    // Two failures meet here: an error, shown with its own text, and a hand-off that succeeded but
    // gave no widget, shown with the message for changed data. Recording was paused above and no
    // review will resume it, so it has to be resumed here.
    if (!review || !*review) {
        m_clipboard.resumeHistoryIfNeeded();
        showTransferProblem(review ? changedMessage() : review.error());
        return;
    }
    // An earlier review is closed only now that the new one exists, so a hand-off that fails
    // leaves it open. window() finds the right thing to close whether the review is a dialog
    // itself or sits inside one.
    if (m_review)
        m_review->window()->close();
    QWidget* sheet = *review;
    m_review = sheet;
    if (auto* own = qobject_cast<QDialog*>(sheet)) {
        // A review that is its own sheet is shown as it is, over the page.
        own->setParent(this, own->windowFlags() | Qt::Dialog);
        own->setWindowModality(Qt::WindowModal);
        own->setAttribute(Qt::WA_DeleteOnClose);
        own->open();
        return;
    }
    reviewDialog(sheet, this)->open();
}

void ClipboardPageV2::addImage() {
    // The collection is taken before the panel opens, so the image goes where the user was when
    // asking for it. The revision, by contrast, is read only after the choice.
    const auto collection = currentCollection();
    if (!collection)
        return;
    const auto path = m_dependencies.chooseImage(this);
    if (!path)
        return;
    // Read after the panel closed: what changed while it was open is checked against this.
    m_clipboard.addFavorite(*collection, m_clipboard.revision(), m_clipboard.imagePayloadMaker(*path));
}

void ClipboardPageV2::addFiles() {
    const auto collection = currentCollection();
    if (!collection)
        return;
    const QStringList chosen = m_dependencies.chooseFiles(this);
    if (chosen.isEmpty())
        return;
    // The first items up to the limit are kept in the order the dialog gave them. With 23 chosen,
    // 20 are added and 23 - 20 = 3 are reported as left out; with 21 the sentence speaks of one
    // and uses the singular. The text writes the number 20 out, so it has to change together with
    // maximumFiles.
    const QStringList kept = chosen.mid(0, maximumFiles);
    m_clipboard.addFavorite(*collection, m_clipboard.revision(), m_clipboard.filesPayloadMaker(kept));
    if (chosen.size() > maximumFiles) {
        // Files left out are said, never dropped without a word.
        const qsizetype left = chosen.size() - maximumFiles;
        showDialog(new ClipboardPageDialog(
            QStringLiteral("Some Items Were Left Out"),
            QStringLiteral("A favorite holds up to 20 files and folders. The first 20 you chose were added; the other %1 %2 not.")
                .arg(left)
                .arg(left == 1 ? QStringLiteral("was") : QStringLiteral("were")),
            std::nullopt, {{QStringLiteral("OK"), Role::normal, {}}}, {}, this));
    }
}

// Keeps one dialog at a time. Closing the earlier one runs its finished handler before m_dialog
// takes the new pointer, and the comparison in that handler keeps a dialog that finishes late from
// clearing its successor. The button actions read their field through m_dialog, which works
// because they run before finished is sent.
void ClipboardPageV2::showDialog(ClipboardPageDialog* dialog) {
    if (m_dialog)
        m_dialog->close();
    m_dialog = dialog;
    // However it closes, the page's field goes back to none.
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        if (m_dialog == dialog)
            m_dialog = nullptr;
    });
    dialog->open();
}

// The revision is read when the button is pressed, not when the question opens, so the request
// matches the library as it is at that moment.
void ClipboardPageV2::confirmClear() {
    showDialog(new ClipboardPageDialog(
        QStringLiteral("Clear clipboard history?"), QStringLiteral("Favorites stay."), std::nullopt,
        {{QStringLiteral("Clear History"), Role::destructive, [this] { m_clipboard.clearHistory(m_clipboard.revision()); }},
         {QStringLiteral("Cancel"), Role::cancel, {}}},
        {}, this));
}

void ClipboardPageV2::askNewCollection() {
    showDialog(new ClipboardPageDialog(
        QStringLiteral("New Collection"), std::nullopt, ClipboardPageDialog::Field{QStringLiteral("Name"), {}},
        {{QStringLiteral("Create"), Role::normal,
          [this] {
              // The dialog still exists while a button's action runs, so its field can be read
              // here. A name of nothing but spaces is trimmed to empty and creates nothing, though
              // the dialog closes all the same.
              const QString name = ClipboardText::trimmed(m_dialog ? m_dialog->fieldText() : QString());
              if (!name.isEmpty())
                  m_clipboard.addFavoriteCollection(name);
          }},
         {QStringLiteral("Cancel"), Role::cancel, {}}},
        {}, this));
}

// The field starts with the present name, so a small correction needs no retyping. An empty name,
// or a library without a collection, leaves things as they are.
void ClipboardPageV2::askRename() {
    showDialog(new ClipboardPageDialog(
        QStringLiteral("Rename “") + currentCollectionName() + QStringLiteral("”"), std::nullopt,
        ClipboardPageDialog::Field{QStringLiteral("Name"), currentCollectionName()},
        {{QStringLiteral("Rename"), Role::normal,
          [this] {
              const QString name = ClipboardText::trimmed(m_dialog ? m_dialog->fieldText() : QString());
              if (const auto current = currentCollection(); current && !name.isEmpty())
                  m_clipboard.renameCollection(*current, name, m_clipboard.revision());
          }},
         {QStringLiteral("Cancel"), Role::cancel, {}}},
        {}, this));
}

void ClipboardPageV2::confirmDeleteCollection() {
    // The collection the user is asked about: deleting names it, so a collection that went meanwhile is
    // refused by the controller instead of another one being deleted in its place.
    const std::optional<QUuid> confirmed = currentCollection();
    showDialog(new ClipboardPageDialog(
        QStringLiteral("Delete “") + currentCollectionName() + QStringLiteral("” and the items in it?"),
        QStringLiteral("Files you added stay where they are."), std::nullopt,
        {{QStringLiteral("Delete Collection"), Role::destructive,
          [this, confirmed] {
              if (!confirmed)
                  return;
              // After a successful deletion the choice is dropped and the first collection becomes
              // current. After a refusal the page is drawn again from the library, so that it
              // shows what is really there.
              if (m_clipboard.removeCollection(*confirmed, m_clipboard.revision()))
                  m_collection.reset();
              else
                  refresh();
          }},
         {QStringLiteral("Cancel"), Role::cancel, {}}},
        {}, this));
}

// The text goes through keptTextPayload(), so a web link is saved as a link and anything else as
// text, and the title comes from that payload. Blank input saves nothing. The collection is looked
// up when Add is pressed.
void ClipboardPageV2::askNewText() {
    showDialog(new ClipboardPageDialog(
        QStringLiteral("Keep Some Text"), QStringLiteral("It's saved in “") + currentCollectionName() + QStringLiteral("”."),
        ClipboardPageDialog::Field{QStringLiteral("Text or web link"), {}},
        {{QStringLiteral("Add"), Role::normal,
          [this] {
              const auto current = currentCollection();
              const auto payload = keptTextPayload(m_dialog ? m_dialog->fieldText() : QString());
              if (current && payload)
                  m_clipboard.saveFavorite(*payload, payload->defaultTitle(), *current);
          }},
         {QStringLiteral("Cancel"), Role::cancel, {}}},
        {}, this));
}

// Used by prepareHandOff() for both of its failures. It goes through showDialog() and so takes the
// place of a dialog that is still open.
void ClipboardPageV2::showTransferProblem(const QString& problem) {
    showDialog(new ClipboardPageDialog(QStringLiteral("Can't Do That Right Now"), problem, std::nullopt,
                                       {{QStringLiteral("OK"), Role::normal, {}}}, {}, this));
}

} // namespace talvorn
