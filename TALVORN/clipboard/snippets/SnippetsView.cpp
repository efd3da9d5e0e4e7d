/*
 * Shows the library of saved texts: a toolbar with search, collection chips and a menu, then the
 * list, and beside it a card that puts the selected text to use. The library owns the texts; the
 * view keeps the filters, the selected id, the feedback and whatever awaits confirmation. User
 * actions change that state or the library, whose signals lead back to refresh(), which redraws
 * through visibleSnippets() and selectedSnippet(). Deletion and import take two steps: the subject
 * is parked in a member, a dialog asks, and the confirm step takes it out again. Only the file
 * read of an import leaves the main thread.
 */
#include "TALVORN/clipboard/snippets/SnippetsView.h"

#include "TALVORN/kit/DSChip.h"
#include "TALVORN/kit/DSStatusStrip.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/kit/KitSearchField.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/RegularFileReader.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3IconButton.h"
#include "TALVORN/clipboard/snippets/SnippetEditor.h"
#include "TALVORN/clipboard/snippets/SnippetLibrary.h"
#include "TALVORN/clipboard/snippets/SnippetListRow.h"
#include "TALVORN/clipboard/snippets/SnippetUseView.h"
#include "platform/defaults/Defaults.h"

#include <QCollator>
#include <QFileDialog>
#include <QFutureWatcher>
#include <QPromise>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QShortcut>
#include <QShowEvent>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <cerrno>
#include <cstring>

namespace talvorn {

namespace {

// Runs `done` with the future's result on the main thread, unless `context` is gone by then: the
// watcher goes with it. (A QFuture continuation whose context dies first asserts in Qt 6.4.)
template <typename T, typename Done>
void whenFinished(QObject* context, QFuture<T> future, Done done) {
    auto* watcher = new QFutureWatcher<T>(context);
    // Connected before setFuture(), so that a future which has already finished is reported too.
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done = std::move(done)]() mutable {
        // Deferred deletion keeps the watcher alive for result() on the next line, and until this
        // slot of its own signal has returned.
        watcher->deleteLater();
        done(watcher->result());
    });
    watcher->setFuture(std::move(future));
}

const QString noMatchText = QStringLiteral("No saved text matches.");
const QString pickText = QStringLiteral("Pick a saved text on the left to fill it in and copy it.");

// Case and accents set aside, as a search box of the desktop compares.
QString folded(const QString& text) {
    // Compatibility decomposition splits a letter from its accent, so the accent can be dropped as
    // a mark of its own: the last letter of "Café" becomes e plus U+0301, and the word ends as
    // "cafe". Case is folded last, over what is left.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString kept;
    kept.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            kept += c;
    }
    return kept.toCaseFolded();
}

// Names as file managers order them: runs of digits by their value, the rest by the user's language
// with letter case set aside. Qt's collator has no numeric mode without ICU, so the runs are split here.
int naturalCompare(const QCollator& collator, const QString& a, const QString& b) {
    // Walks both names run by run, a run being all digits or no digits. "Note 2" against "Note 10"
    // gives equal runs "Note ", then 2 against 10: one digit is fewer than two, so the result is
    // -1, where plain text order would put 10 first.
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        const bool digitA = a.at(i).isDigit();
        const bool digitB = b.at(j).isDigit();
        qsizetype endA = i;
        while (endA < a.size() && a.at(endA).isDigit() == digitA)
            ++endA;
        qsizetype endB = j;
        while (endB < b.size() && b.at(endB).isDigit() == digitB)
            ++endB;
        const QString runA = a.mid(i, endA - i);
        const QString runB = b.mid(j, endB - j);
        int order = 0;
        if (digitA && digitB) {
            // Compared by value without overflow: leading zeros off, then length, then digits.
            QString numberA = runA;
            QString numberB = runB;
            // The size check leaves the last digit in place, so "000" becomes "0" and not an empty
            // string.
            while (numberA.size() > 1 && numberA.front() == u'0')
                numberA.remove(0, 1);
            while (numberB.size() > 1 && numberB.front() == u'0')
                numberB.remove(0, 1);
            order = numberA.size() != numberB.size() ? (numberA.size() < numberB.size() ? -1 : 1)
                                                     : numberA.compare(numberB);
        } else {
            // Also reached when only one of the two runs is made of digits.
            order = collator.compare(runA, runB);
        }
        if (order != 0)
            return order;
        // Equal runs may differ in length, as "007" and "7" do, so each index moves to the end of
        // its own run.
        i = endA;
        j = endB;
    }
    // At least one name is used up here, and the one with something left comes after: "File"
    // against "File2" gives 0 - 1 = -1. When both are used up the result is 0.
    return (a.size() - i > 0) - (b.size() - j > 0);
}

// A list row has one line for its title and one for its preview: every line break, of whatever kind
// a file brought in, reads as a space there instead of cutting the rest off.
QString oneLine(const QString& text) {
    QString line = text;
    // The pair goes first; taken singly, its two characters would leave two spaces.
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (const char16_t mark : {u'\n', u'\r', u'\u2028', u'\u2029', u'\v', u'\f'})
        line.replace(QChar(mark), u' ');
    return line;
}

QString readFailure(RegularFileReader::Failure failure) {
    // There is no default label, so a compiler that checks enum switches can point at a new
    // Failure value without a case. An unreadable file leaves the switch and gets the system's
    // wording for EACCES, as a missing one gets that for ENOENT.
    switch (failure) {
    case RegularFileReader::Failure::missing:
        return QString::fromLocal8Bit(std::strerror(ENOENT));
    case RegularFileReader::Failure::notRegular:
        return QStringLiteral("The chosen item is not a regular file.");
    case RegularFileReader::Failure::unreadable:
        break;
    }
    return QString::fromLocal8Bit(std::strerror(EACCES));
}

} // namespace

SnippetsView::SnippetsView(SnippetLibrary& library, platform::Pasteboard& pasteboard, platform::Defaults& defaults,
                           QWidget* parent)
    : QWidget(parent)
    , m_library(library)
    , m_pasteboard(pasteboard)
    , m_defaults(defaults)
    , m_panels{[](QWidget* parent) {
                   // Both dialogs return an empty path when the user cancels, which
                   // importFromFile() and exportLibrary() take as nothing to do.
                   return QFileDialog::getOpenFileName(parent, {}, {}, QStringLiteral("JSON (*.json)"));
               },
               [](QWidget* parent, const QString& proposed) {
                   return QFileDialog::getSaveFileName(parent, {}, proposed, QStringLiteral("JSON (*.json)"));
               }} {
    setObjectName(QStringLiteral("snippetsView"));
    // Restored before anything is built, because applyRequest() and the first refresh() read the
    // selection.
    m_selectedID = m_defaults.string(QString::fromLatin1(selectionKey)).value_or(QString());

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto* states = new QWidget;
    m_states = new QStackedLayout(states);
    root->addWidget(states);

    // Page order matters: refresh() picks pages by number, so this notice must be page 0 and the
    // working page, added further down, page 1.
    m_states->addWidget(new V2Empty(QStringLiteral("text.quote"),
                                    QStringLiteral("Saved Texts is off. Turn it on to keep signatures, addresses and "
                                                   "replies ready to paste.")));

    auto* on = new QWidget;
    auto* column = new QVBoxLayout(on);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(buildToolbar());
    m_listening = new DSStatusStrip(DSStatusStrip::Tone::active,
                                    QStringLiteral("Typing shortcuts are listening to what you type in other apps, "
                                                   "to find your abbreviations."));
    column->addWidget(m_listening);
    // The holder keeps the message's place in the column; refresh() creates and deletes the strip
    // inside it.
    m_messageHolder = new QWidget;
    auto* messageColumn = new QVBoxLayout(m_messageHolder);
    messageColumn->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_messageHolder);
    m_feedbackText = new KitText({}, KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel());
    m_feedbackText->setObjectName(QStringLiteral("snippetsFeedback"));
    column->addWidget(m_feedbackText);

    auto* content = new QWidget;
    m_contentStates = new QStackedLayout(content);
    // Numbered pages here too: the empty state is 0, the list with its detail is 1.
    m_contentStates->addWidget(buildEmptyState());
    auto* split = new QWidget;
    auto* row = new QHBoxLayout(split);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    auto* listColumn = new QWidget;
    listColumn->setFixedWidth(250);
    auto* listLayout = new QVBoxLayout(listColumn);
    listLayout->setContentsMargins(0, 0, 0, 0);
    m_list = new QListWidget;
    m_list->setMinimumHeight(380);
    m_list->setMaximumHeight(460);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setAccessibleName(QStringLiteral("Saved texts"));
    // The list is made the delegate's parent because a view does not take ownership of its
    // delegate.
    m_list->setItemDelegate(new SnippetListRow(m_list));
    m_list->setMouseTracking(true);
    m_list->setSpacing(1);
    listLayout->addWidget(m_list);
    m_noMatch = new KitText(noMatchText, KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel());
    listLayout->addWidget(m_noMatch);
    listLayout->addStretch();
    row->addWidget(listColumn, 0, Qt::AlignTop);
    m_detail = new QWidget;
    m_detailColumn = new QVBoxLayout(m_detail);
    m_detailColumn->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_detail, 1, Qt::AlignTop);
    m_contentStates->addWidget(split);
    column->addWidget(content, 1);
    m_states->addWidget(on);

    // The id is stored before the detail is drawn from it. Only the detail is refreshed, since
    // refresh() would clear the list, the clicked item included.
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        setSelectedID(item->data(Qt::UserRole).toString());
        refreshDetail();
    });
    connect(m_list, &QWidget::customContextMenuRequested, this, &SnippetsView::showContextMenu);
    auto* findKey = new QShortcut(QKeySequence::Find, this);
    findKey->setObjectName(QStringLiteral("Find Snippets"));
    connect(findKey, &QShortcut::activated, this, [this] { m_search->lineEdit()->setFocus(); });

    // Each of these leads to the same full refresh. The braced list deduces a single pointer type,
    // so a signal added here must have the same signature as the others.
    for (auto signal : {&SnippetLibrary::snippetsChanged, &SnippetLibrary::isEnabledChanged,
                        &SnippetLibrary::needsRecoveryChanged, &SnippetLibrary::messageChanged,
                        &SnippetLibrary::expansionStatusChanged})
        connect(&m_library, signal, this, &SnippetsView::refresh);
    // While the view is hidden a request is left with the library, and showEvent() applies it when
    // the view comes on screen.
    connect(&m_library, &SnippetLibrary::requestChanged, this, [this] {
        if (isVisible())
            applyRequest(false);
    });
    // Applied at once when built hidden too: a page is built on its way to the screen.
    applyRequest(true);
    refresh();
}

SnippetsView::~SnippetsView() = default;

SnippetEditor* SnippetsView::editor() const {
    return m_editor;
}

QMessageBox* SnippetsView::confirmation() const {
    return m_confirmation;
}

QWidget* SnippetsView::buildToolbar() {
    auto* toolbar = new QWidget;
    auto* row = new QHBoxLayout(toolbar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_search = new KitSearchField(QStringLiteral("Find a saved text"), QStringLiteral("Find a saved text"));
    m_search->setFixedWidth(200);
    connect(m_search, &KitSearchField::textEdited, this, &SnippetsView::setQuery);
    connect(m_search, &KitSearchField::clearRequested, this, [this] { setQuery({}); });
    row->addWidget(m_search);
    m_chips = new QWidget;
    m_chipRow = new QHBoxLayout(m_chips);
    m_chipRow->setContentsMargins(0, 0, 0, 0);
    m_chipRow->setSpacing(6);
    row->addWidget(m_chips, 1);
    m_newText = new V2Button(QStringLiteral("New Text"), QStringLiteral("plus"), V2Button::Role::primary,
                             KitSystemColors::accent());
    // The shortcut belongs to the button and works only while that is visible and enabled: not on
    // the page shown when saved texts are off, nor while the library needs recovery.
    m_newText->setShortcut(QKeySequence::New);
    connect(m_newText, &QAbstractButton::clicked, this, &SnippetsView::openNewText);
    row->addWidget(m_newText);

    m_menuButton = new QToolButton;
    m_menuButton->setAutoRaise(true);
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setIcon(QIcon(KitSymbols::pixmap(u"ellipsis.circle", 18, palette().color(QPalette::ButtonText), 2)));
    m_menuButton->setAccessibleName(QStringLiteral("Library"));
    // The button is the menu's parent because setMenu() does not take ownership.
    auto* menu = new QMenu(m_menuButton);
    connect(menu->addAction(QStringLiteral("Import…")), &QAction::triggered, this, [this] { importFromFile(); });
    connect(menu->addAction(QStringLiteral("Export…")), &QAction::triggered, this, [this] { exportLibrary(false); });
    m_exportRecovery = menu->addAction(QStringLiteral("Export Recovery Copy…"));
    connect(m_exportRecovery, &QAction::triggered, this, [this] { exportLibrary(true); });
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Reload")), &QAction::triggered, this, [this] { m_library.load(); });
    // Asked each time the menu opens, because refresh() does not follow whether a recovery copy
    // exists.
    connect(menu, &QMenu::aboutToShow, this, [this] { m_exportRecovery->setEnabled(m_library.hasRecoveryCopy()); });
    m_menuButton->setMenu(menu);
    row->addWidget(m_menuButton);
    return toolbar;
}

QWidget* SnippetsView::buildEmptyState() {
    auto* panel = new QWidget;
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 32, 16, 32);
    column->setSpacing(12);
    column->setAlignment(Qt::AlignHCenter);
    column->addWidget(new SymbolTile(QStringLiteral("text.quote"), 22, KitSystemColors::accent(), QSizeF(48, 48)),
                      0, Qt::AlignHCenter);
    auto* heading = new KitText(QStringLiteral("Write it once, paste it forever"), KitFont::make(17, QFont::Bold),
                                KitSystemColors::label());
    heading->setAlignment(Qt::AlignHCenter);
    column->addWidget(heading);
    auto* text = new KitText(QStringLiteral("A signature, your address, a reply you send often. Add {{input:Name}} where "
                                            "the details change. TALVORN asks when you use it."),
                             KitFont::make(13, QFont::Normal), KitSystemColors::secondaryLabel());
    text->setAlignment(Qt::AlignHCenter);
    text->setMaximumWidth(440);
    column->addWidget(text, 0, Qt::AlignHCenter);
    auto* starters = new QHBoxLayout;
    starters->setSpacing(8);
    // Each pair is a title and a body. The {{input:...}} parts are what the user is asked for at
    // use.
    const std::pair<QString, QString> examples[] = {
        {QStringLiteral("Email signature"), QStringLiteral("Best regards,\n{{input:Your name}}")},
        {QStringLiteral("Thanks reply"), QStringLiteral("Hi {{input:Name}},\n\nThank you. I'll get back to you by {{date}}.\n")},
        {QStringLiteral("Meeting link"), QStringLiteral("Here's the link for our call: {{input:Link}}")},
    };
    starters->addStretch();
    for (const auto& [title, body] : examples) {
        auto* button = new V2Button(title, std::nullopt, V2Button::Role::normal, KitSystemColors::accent());
        // Title and body are captured by value, since the array is gone once this function
        // returns. The click only opens a draft in the editor; nothing is added to the library
        // here.
        connect(button, &QAbstractButton::clicked, this, [this, title, body] { openStarter(title, body); });
        starters->addWidget(button);
    }
    starters->addStretch();
    column->addLayout(starters);
    // This repeats the toolbar's button on the empty page, so refresh() has to enable or disable
    // the two together.
    m_emptyNewText = new V2Button(QStringLiteral("New Text"), QStringLiteral("plus"), V2Button::Role::primary,
                                  KitSystemColors::accent());
    connect(m_emptyNewText, &QAbstractButton::clicked, this, &SnippetsView::openNewText);
    column->addWidget(m_emptyNewText, 0, Qt::AlignHCenter);
    return panel;
}

// An empty collection or an empty query sets no condition; when both are given, both must hold.
bool SnippetsView::matches(const TextSnippet& snippet, const QString& query, const QString& collection) {
    if (!collection.isEmpty() && snippet.collection != collection)
        return false;
    if (query.isEmpty())
        return true;
    // Both sides are folded alike, so "cafe" finds "Café". The three parts are joined by spaces
    // into one string, so the query "reply work" can run from the end of the title "Thanks reply"
    // into the collection "Work".
    return folded(snippet.title + u' ' + snippet.collection + u' ' + snippet.text).contains(folded(query));
}

QList<TextSnippet> SnippetsView::sortedByTitle(QList<TextSnippet> snippets) {
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Titles that compare equal, such as "Note 7" and "Note 007", keep the order they have in the
    // library, so rows do not swap places from one refresh to the next.
    std::stable_sort(snippets.begin(), snippets.end(), [&collator](const TextSnippet& a, const TextSnippet& b) {
        return naturalCompare(collator, a.title, b.title) < 0;
    });
    return snippets;
}

QStringList SnippetsView::collectionsOf(const QList<TextSnippet>& snippets) {
    QStringList names;
    for (const TextSnippet& snippet : snippets) {
        const QString name = snippet.collection.normalized(QString::NormalizationForm_C);
        // A text without a collection adds no name; the chip for all texts is put in by
        // refreshChips().
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    // This is plain character code order, capitals before small letters: "Work" comes before
    // "home".
    std::sort(names.begin(), names.end());
    return names;
}

QList<TextSnippet> SnippetsView::visibleSnippets() const {
    QList<TextSnippet> shown;
    // Computed anew on each call, so the list and the detail both follow the library and the
    // filters as they stand, with no cached copy to keep in step.
    for (const TextSnippet& snippet : m_library.snippets()) {
        if (matches(snippet, m_query, m_collection))
            shown.append(snippet);
    }
    return sortedByTitle(shown);
}

std::optional<TextSnippet> SnippetsView::selectedSnippet() const {
    // Looks only among the visible texts. One that is filtered out counts as not selected, yet
    // m_selectedID keeps its id, so it comes back when the filter is lifted.
    for (const TextSnippet& snippet : visibleSnippets()) {
        if (snippet.id.toString(QUuid::WithoutBraces) == m_selectedID)
            return snippet;
    }
    return std::nullopt;
}

void SnippetsView::setQuery(const QString& query) {
    if (query == m_query)
        return;
    // Stored before the search field is written: should that write come back as an edit, the query
    // is already equal and the call returns above. Text that came from the field is not written
    // back, which would move the user's cursor.
    m_query = query;
    if (m_search->text() != query)
        m_search->setText(query);
    refresh();
}

void SnippetsView::setCollection(const QString& collection) {
    if (collection == m_collection)
        return;
    m_collection = collection;
    refresh();
}

void SnippetsView::select(const QUuid& id) {
    setSelectedID(id.toString(QUuid::WithoutBraces));
    refresh();
}

// Apart from the restore in the constructor, each change of the selection goes through here, which
// keeps the stored id and the one in use the same. It does not redraw; the callers do.
void SnippetsView::setSelectedID(const QString& id) {
    m_selectedID = id;
    m_defaults.setValue(QString::fromLatin1(selectionKey), id);
}

// The line holds the outcome of the last action. An empty optional hides it, as after a deletion
// or a duplicate that worked.
void SnippetsView::setFeedback(const std::optional<QString>& feedback) {
    m_feedback = feedback;
    refresh();
}

void SnippetsView::openNewText() {
    openStarter({}, {});
}

void SnippetsView::openStarter(const QString& title, const QString& text) {
    // Stands here as well as on the New Text buttons, because refresh() does not disable the
    // starter buttons, which also end up here.
    if (m_library.needsRecovery())
        return;
    // There is one editor at a time. Deferred deletion lets events under way in the older dialog
    // finish before it goes.
    if (m_editor)
        m_editor->deleteLater();
    // No earlier text is passed, only a draft with a fresh id; openEditor() passes its snippet in
    // both places.
    m_editor = new SnippetEditor(m_library, std::nullopt, TextSnippet{QUuid::createUuid(), title, {}, text, std::nullopt}, this);
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    // Returns at once: the dialog blocks its parent window, not this call.
    m_editor->open();
}

void SnippetsView::openEditor(const TextSnippet& snippet) {
    if (m_editor)
        m_editor->deleteLater();
    m_editor = new SnippetEditor(m_library, snippet, snippet, this);
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    m_editor->open();
}

void SnippetsView::duplicate(const TextSnippet& snippet) {
    // The copy takes a free abbreviation (or none): two saved texts never share one.
    const TextSnippet copy = SnippetLibrary::duplicateOf(snippet, m_library.snippets());
    const auto saved = m_library.save(copy, std::nullopt);
    // Success clears the line, and the copy shows itself by being selected. That happens only
    // after the save, since an id the library does not hold would leave the detail empty.
    setFeedback(saved ? std::nullopt : std::optional(saved.error().message));
    if (saved)
        select(copy.id);
}

void SnippetsView::askToDelete(const TextSnippet& snippet) {
    // Set before the dialog opens, since confirmDelete() does nothing without it; a dismissal
    // clears it again.
    m_removing = snippet;
    presentConfirmation(QStringLiteral("Delete this saved text?"),
                        QStringLiteral("A recovery copy of the library will be kept before deletion."),
                        QStringLiteral("Delete"), true, [this] { confirmDelete(); }, [this] { m_removing.reset(); });
}

void SnippetsView::confirmDelete() {
    if (!m_removing)
        return;
    // Taken out of the member before use, so a second confirmation finds nothing and returns.
    const TextSnippet snippet = *std::exchange(m_removing, std::nullopt);
    // The line speaks of the last thing done: an earlier import's word would read as this one's.
    const auto removed = m_library.remove(snippet);
    setFeedback(removed ? std::nullopt : std::optional(removed.error().message));
    if (m_confirmation)
        m_confirmation->close();
}

void SnippetsView::cancelDelete() {
    m_removing.reset();
    // Closing an open box emits finished and so runs the dismissal as well, which resets
    // m_removing a second time without effect.
    if (m_confirmation)
        m_confirmation->close();
}

QFuture<void> SnippetsView::importFromFile() {
    // Without a chooser, or when the user cancels, the returned future is already finished.
    const QString path = m_panels.chooseImport ? m_panels.chooseImport(this) : QString();
    if (path.isEmpty())
        return QtFuture::makeReadyFuture();
    // One byte over the archive's limit tells a file that is too large without reading it whole.
    auto done = std::make_shared<QPromise<void>>();
    // The future tells when the file has been read, not when the user has answered. If the view is
    // destroyed first, the callback goes with it, and with that the last hold on the promise,
    // whose destructor cancels the future.
    done->start();
    QFuture<void> finished = done->future();
    // The worker gets only its own copy of the path and touches no member of the view. Decoding,
    // and all that follows it, happens back on the main thread.
    whenFinished(this, QtConcurrent::run([path] { return RegularFileReader::read(path, SnippetArchive::maximumBytes + 1); }),
        [this, done](const std::expected<QByteArray, RegularFileReader::Failure>& bytes) {
            // Finished before the result is looked at, so the early returns below cannot leave the
            // future open.
            done->finish();
            if (!bytes) {
                setFeedback(QStringLiteral("Import failed. ") + readFailure(bytes.error()));
                return;
            }
            auto archive = SnippetArchive::decode(*bytes);
            if (!archive) {
                setFeedback(QStringLiteral("Import failed. ") + archive.error().message);
                return;
            }
            // Parked before the dialog is made, because importTitle() and importMessage() count
            // the texts in it.
            m_pendingImport = std::move(*archive);
            presentConfirmation(importTitle(), importMessage(), QStringLiteral("Import"), false,
                                [this] { confirmImport(); }, [this] { m_pendingImport.reset(); });
        });
    return finished;
}

QString SnippetsView::importTitle() const {
    // With nothing pending the count is 0, which takes the plural wording.
    const qsizetype count = m_pendingImport ? m_pendingImport->snippets.size() : 0;
    return count == 1 ? QStringLiteral("Import 1 saved text?") : QStringLiteral("Import %1 saved texts?").arg(count);
}

QString SnippetsView::importMessage() const {
    const bool one = m_pendingImport && m_pendingImport->snippets.size() == 1;
    // The same confirmation serves two cases, restoring over an unreadable library and adding to a
    // working one, so the user is told which it is before agreeing.
    if (m_library.needsRecovery())
        return one ? QStringLiteral("The unreadable library will be preserved in a recovery copy before restoring this one.")
                   : QStringLiteral("The unreadable library will be preserved in a recovery copy before restoring these.");
    return one ? QStringLiteral("It's added to your library. A recovery copy is kept first.")
               : QStringLiteral("They're added to your library. A recovery copy is kept first.");
}

void SnippetsView::confirmImport() {
    if (!m_pendingImport)
        return;
    // Emptied first, as in confirmDelete(), so that one answer imports once.
    const SnippetArchive archive = *std::exchange(m_pendingImport, std::nullopt);
    const auto imported = m_library.importArchive(archive);
    setFeedback(imported ? QStringLiteral("Imported.") : imported.error().message);
    if (m_confirmation)
        m_confirmation->close();
}

void SnippetsView::cancelImport() {
    m_pendingImport.reset();
    if (m_confirmation)
        m_confirmation->close();
}

void SnippetsView::exportLibrary(bool recoveryCopy) {
    const QString proposed = recoveryCopy ? QStringLiteral("TALVORN-Snippets-Recovery.json") : QStringLiteral("TALVORN-Snippets.json");
    const QString path = m_panels.chooseExport ? m_panels.chooseExport(this, proposed) : QString();
    if (path.isEmpty())
        return;
    // Starts out as the error, so a recovery export with no stored copy falls through to the
    // failure message; otherwise one of the two branches overwrites it.
    std::expected<QByteArray, SnippetError> bytes = std::unexpected(SnippetError::recoveryRequired());
    if (!recoveryCopy)
        bytes = m_library.exportData();
    else if (const auto stored = m_library.recoveryCopy())
        bytes = *stored;
    if (!bytes) {
        setFeedback(QStringLiteral("Export failed. ") + bytes.error().message);
        return;
    }
    // The chosen file is replaced whole or left as it was.
    QSaveFile file(path);
    // The order and the short circuit matter: after a failed or short write commit() is not
    // reached, and QSaveFile discards its temporary file when it goes out of scope.
    if (!file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size() || !file.commit()) {
        setFeedback(QStringLiteral("Export failed. ") + file.errorString());
        return;
    }
    setFeedback(QStringLiteral("Library exported."));
}

void SnippetsView::presentConfirmation(const QString& title, const QString& text, const QString& action,
                                       bool destructive, std::function<void()> confirm,
                                       std::function<void()> dismissed) {
    // A new question replaces one still open. Deleting a dialog does not emit finished, so neither
    // callback of the older one runs.
    if (m_confirmation)
        m_confirmation->deleteLater();
    auto* box = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::Cancel, this);
    box->setInformativeText(text);
    QPushButton* button = box->addButton(action, destructive ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole);
    box->setDefaultButton(button);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // One answer, read at the end: the box finishes before a button's own clicked reaches us, so a
    // dismissal handled apart would clear what the action needs first.
    connect(box, &QDialog::finished, this,
            [box, button, confirm = std::move(confirm), dismissed = std::move(dismissed)] {
                // Cancel, Escape and closing the window all end in the second branch.
                if (box->clickedButton() == button)
                    confirm();
                else
                    dismissed();
            });
    m_confirmation = box;
    // Returns before the user has answered, which is why the callbacks were moved into the
    // connection instead of being referred to from here.
    box->open();
}

void SnippetsView::showContextMenu(const QPoint& position) {
    // The position is in the viewport's coordinates, which itemAt() expects and mapToGlobal()
    // starts from below. A click under the last row finds no item.
    const QListWidgetItem* item = m_list->itemAt(position);
    if (!item)
        return;
    // A row carries only the id and its display strings, so the full text is looked up in the
    // library as it stands now. If it has gone meanwhile, no menu opens.
    const QString id = item->data(Qt::UserRole).toString();
    std::optional<TextSnippet> snippet;
    for (const TextSnippet& candidate : m_library.snippets()) {
        if (candidate.id.toString(QUuid::WithoutBraces) == id)
            snippet = candidate;
    }
    if (!snippet)
        return;
    QMenu menu(this);
    // The menu's exec() runs an event loop in which the library may change, so each action holds
    // its own copy of the text.
    connect(menu.addAction(QStringLiteral("Edit…")), &QAction::triggered, this, [this, s = *snippet] { openEditor(s); });
    connect(menu.addAction(QStringLiteral("Duplicate")), &QAction::triggered, this, [this, s = *snippet] { duplicate(s); });
    connect(menu.addAction(QStringLiteral("Delete…")), &QAction::triggered, this, [this, s = *snippet] { askToDelete(s); });
    menu.exec(m_list->viewport()->mapToGlobal(position));
}

void SnippetsView::applyRequest(bool cameOnScreen) {
    if (const auto& requested = m_library.requestedSnippetID()) {
        // Either filter could hide the requested text, and selectedSnippet() sees only visible
        // ones, so both are lifted before the selection is set.
        m_query.clear();
        m_collection.clear();
        if (m_search)
            m_search->setText({});
        setSelectedID(requested->toString(QUuid::WithoutBraces));
    }
    // With nothing selected, the first row in display order is taken, but only when the view comes
    // on screen, not for a request that arrives while it is already shown.
    if (cameOnScreen && m_selectedID.isEmpty()) {
        const QList<TextSnippet> shown = visibleSnippets();
        if (!shown.isEmpty())
            setSelectedID(shown.first().id.toString(QUuid::WithoutBraces));
    }
    if (m_states)
        refresh();
}

void SnippetsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, as when a minimised window is restored, and
    // leaves the selection alone.
    if (!event->spontaneous())
        applyRequest(true);
}

QString SnippetsView::detailPlaceholder() const {
    return selectedSnippet() ? QString() : m_placeholderText;
}

// The result is 0 when saved texts are off, 1 when on without texts, and 2 when on with texts.
// refresh() spreads it over two stacks: 1 gives outer page 1 with inner page 0, and 2 gives outer
// page 1 with inner page 1.
int SnippetsView::shownState() const {
    if (!m_library.isEnabled())
        return 0;
    return m_library.snippets().isEmpty() ? 1 : 2;
}

void SnippetsView::refresh() {
    if (!m_states)
        return;
    const int state = shownState();
    m_states->setCurrentIndex(state == 0 ? 0 : 1);
    // The working page is hidden now and may go stale; isEnabledChanged brings a full refresh when
    // the library is turned on.
    if (state == 0)
        return;
    m_contentStates->setCurrentIndex(state == 1 ? 0 : 1);
    m_newText->setEnabled(!m_library.needsRecovery());
    m_emptyNewText->setEnabled(!m_library.needsRecovery());
    m_listening->setVisible(m_library.expansionStatus() == SnippetExpander::Status::running);
    // Deleting the old strip also takes it out of its layout. The pointer is cleared because the
    // holder's visibility is read from it below.
    delete m_message;
    m_message = nullptr;
    if (const auto& message = m_library.message()) {
        m_message = new DSStatusStrip(DSStatusStrip::Tone::warning, *message);
        m_messageHolder->layout()->addWidget(m_message);
    }
    m_messageHolder->setVisible(m_message != nullptr);
    m_feedbackText->setVisible(m_feedback.has_value());
    m_feedbackText->setText(m_feedback.value_or(QString()));
    refreshChips();
    refreshList();
    refreshDetail();
}

void SnippetsView::refreshChips() {
    // The chips are rebuilt each time, since both the names and the one marked as current may have
    // changed.
    emptyLayout(m_chipRow);
    const QStringList names = collectionsOf(m_library.snippets());
    m_chips->setVisible(!names.isEmpty());
    if (names.isEmpty())
        return;
    // The empty string leads the list and stands for no filter: it is labelled All, and clicking
    // it empties m_collection, which matches() then ignores.
    QStringList values{QString()};
    values.append(names);
    for (const QString& value : values) {
        auto* chip = new DSChip(value.isEmpty() ? QStringLiteral("All") : value, std::nullopt, value == m_collection);
        connect(chip, &QAbstractButton::clicked, this, [this, value] { setCollection(value); });
        m_chipRow->addWidget(chip);
        chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // Shown only after the row has taken the chip in: a widget still without a parent would
        // open as a window of its own.
        chip->show();
    }
    m_chipRow->addStretch();
}

void SnippetsView::refreshList() {
    const QList<TextSnippet> shown = visibleSnippets();
    // Clearing the list drops its selection too, so each new row is compared with m_selectedID and
    // marked again.
    m_list->clear();
    for (const TextSnippet& snippet : shown) {
        // Only the row gets the flattened title; the tooltip keeps the title as it was saved.
        auto* item = new QListWidgetItem(oneLine(snippet.title));
        item->setData(SnippetListRow::previewRole, oneLine(snippet.text));
        const QString id = snippet.id.toString(QUuid::WithoutBraces);
        // The click and context menu handlers find the text by this id, so a row's position, which
        // changes with sorting and filtering, carries no meaning.
        item->setData(Qt::UserRole, id);
        item->setToolTip(snippet.title);
        m_list->addItem(item);
        item->setSelected(id == m_selectedID);
    }
    // One of the two shows at a time: the list, or the notice that nothing matches.
    m_list->setVisible(!shown.isEmpty());
    m_noMatch->setVisible(shown.isEmpty());
}

void SnippetsView::refreshDetail() {
    const std::optional<TextSnippet> selected = selectedSnippet();
    if (!selected) {
        // The fill-in view and the badge sit inside the card and go with it, so their pointers are
        // cleared as well; the next call tests m_use.
        delete m_detailCard;
        m_detailCard = nullptr;
        m_use = nullptr;
        m_badge = nullptr;
        const QString text = m_query.isEmpty() ? pickText : noMatchText;
        // A placeholder whose text has not changed is kept through refreshes rather than made
        // anew.
        if (!m_placeholderHolder || m_placeholderText != text) {
            delete m_placeholderHolder;
            m_placeholderHolder = new V2Empty(QStringLiteral("text.quote"), text);
            m_detailColumn->addWidget(m_placeholderHolder);
            m_placeholderText = text;
        }
        return;
    }
    delete m_placeholderHolder;
    m_placeholderHolder = nullptr;
    m_placeholderText.clear();
    // A new fill-in view for another saved text; the same one follows edits of the shown text.
    if (m_use && m_use->snippet().id == selected->id) {
        // Keeping the view keeps the values typed so far: setSnippet() does nothing for an equal
        // text and starts afresh only once it was edited. The badge is updated by hand, as the
        // card around it is not rebuilt.
        m_use->setSnippet(*selected);
        m_badge->setText(selected->collection);
        m_badge->setVisible(!selected->collection.isEmpty());
        return;
    }
    // Another text was selected, so the old card goes with the values typed in it. After an empty
    // selection the pointer is null, which delete accepts.
    delete m_detailCard;
    auto* card = new V3Card(16);
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    // Made inside its row: a badge without a parent made visible is mapped as a window of its own for
    // a moment, which the window manager may focus.
    m_badge = new KitText(selected->collection, KitFont::make(11, QFont::DemiBold), KitSystemColors::accent(), header);
    m_badge->setVisible(!selected->collection.isEmpty());
    row->addWidget(m_badge);
    row->addStretch();
    // The buttons act on the saved text as shown when clicked, which edits may have changed since.
    const auto shown = [this](const std::function<void(const TextSnippet&)>& act) {
        // The action is captured by value, since the reference it comes from ends with this call.
        // If nothing is selected at the time of the click, nothing happens.
        return [this, act] {
            if (const auto current = selectedSnippet())
                act(*current);
        };
    };
    auto* edit = new V3IconButton(QStringLiteral("pencil"), QStringLiteral("Edit"), KitSystemColors::secondaryLabel());
    connect(edit, &QAbstractButton::clicked, this, shown([this](const TextSnippet& s) { openEditor(s); }));
    auto* copy = new V3IconButton(QStringLiteral("plus.square.on.square"), QStringLiteral("Duplicate"), KitSystemColors::secondaryLabel());
    connect(copy, &QAbstractButton::clicked, this, shown([this](const TextSnippet& s) { duplicate(s); }));
    auto* remove = new V3IconButton(QStringLiteral("trash"), QStringLiteral("Delete"), KitSystemColors::secondaryLabel());
    connect(remove, &QAbstractButton::clicked, this, shown([this](const TextSnippet& s) { askToDelete(s); }));
    row->addWidget(edit);
    row->addWidget(copy);
    row->addWidget(remove);
    card->addContent(header);
    // The view holds its own copy of the text, whose id the check above compares on later
    // refreshes to decide whether to keep it.
    m_use = new SnippetUseView(m_library, m_pasteboard, *selected);
    card->addContent(m_use);
    m_detailCard = card;
    m_detailColumn->addWidget(card);
}

} // namespace talvorn
