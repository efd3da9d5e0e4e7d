/*
 * Shows the notes as a searchable list beside an editor, and turns clicks and typing into calls on
 * NotesController. The controller owns the notes; the page keeps just the identifiers of the
 * selected note (m_selection) and of the note whose text the editor holds (m_editing). The
 * controller's signals lead back to refreshList() and refreshDetail(), which rebuild the view from
 * its present state. While they fill the widgets, m_refreshing is set so that the widgets' own
 * signals are not taken for the user's actions. Showing the page reloads the folder, and hiding it
 * writes what is pending.
 */
#include "TALVORN/launcher/notes/NotesPage.h"

#include "TALVORN/kit/KitAnnouncement.h"
#include "TALVORN/kit/DSIconBadge.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSearchField.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3IconButton.h"
#include "TALVORN/launcher/notes/Notes.h"
#include "platform/appearance/Appearance.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// Where a list row keeps its note's identifier; the row's text is only for display, and two notes
// may have the same title.
constexpr int idRole = Qt::UserRole + 1;

// "yesterday", "2 hours ago": a named relative date in wide units.
QString relativeDate(const QDateTime& when, const QDateTime& now) {
    // Under an hour the elapsed time decides, after that the calendar day: a note from 23:00 reads
    // "yesterday" at 01:00, not "2 hours ago". Larger units are cut down, so 13 days give "1 week
    // ago" and 364 days "12 months ago". A time in the future gives negative seconds and reads
    // "now".
    const qint64 seconds = when.secsTo(now);
    if (seconds < 60)
        return QStringLiteral("now");
    // n is at least 1 in each call below, since every unit is reached only once a whole one has
    // passed.
    const auto ago = [](qint64 n, const char* unit) {
        return QString::number(n) + u' ' + QString::fromLatin1(unit) + (n == 1 ? QStringLiteral("") : QStringLiteral("s")) + QStringLiteral(" ago");
    };
    if (seconds < 3600)
        return ago(seconds / 60, "minute");
    const qint64 days = when.date().daysTo(now.date());
    if (days == 0)
        return ago(seconds / 3600, "hour");
    if (days == 1)
        return QStringLiteral("yesterday");
    if (days < 7)
        return ago(days, "day");
    if (days < 30)
        return ago(days / 7, "week");
    if (days < 365)
        return ago(days / 30, "month");
    return ago(days / 365, "year");
}

} // namespace

NotesPage::NotesPage(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_dependencies(std::move(dependencies)) {
    setObjectName(QStringLiteral("NotesPage"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* column = new QWidget(this);
    column->setFixedWidth(listWidth);
    auto* left = new QVBoxLayout(column);
    left->setContentsMargins(16, 16, 16, 16);
    left->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new DSIconBadge(QStringLiteral("note.text"), DSCategory::work, true, 44, column));
    auto* title = new KitText(QStringLiteral("Notes"), KitFont::make(26, QFont::Bold, KitFont::Design::rounded),
                              KitSystemColors::label(), column);
    title->setMaxLines(1);
    title->setHeading(true);
    header->addWidget(title, 1);
    auto* add = new V3IconButton(QStringLiteral("square.and.pencil"), QStringLiteral("New Note"), notesAccent(), column);
    connect(add, &QAbstractButton::clicked, this, &NotesPage::newNote);
    header->addWidget(add);
    left->addLayout(header);

    m_search = new KitSearchField(QStringLiteral("Search notes"), QStringLiteral("Search"), column);
    // Typing and the clear button arrive as separate signals; both lead to a new list filtered by
    // the field's text.
    connect(m_search, &KitSearchField::textEdited, this, &NotesPage::refreshList);
    connect(m_search, &KitSearchField::clearRequested, this, &NotesPage::refreshList);
    left->addWidget(m_search);

    m_list = new QListWidget(column);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setTextElideMode(Qt::ElideRight);
    m_list->setWordWrap(false);
    m_list->setAccessibleName(QStringLiteral("Notes"));
    // clear() and setCurrentItem() in refreshList() send this signal too. Without the m_refreshing
    // test, each rebuild would call select(), which rebuilds the list again.
    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (m_refreshing || !item)
            return;
        select(item->data(idRole).toString());
    });
    // The position counts from the list's viewport, hence the mapping from there. A click below
    // the last row meets no item and opens no menu.
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QListWidgetItem* item = m_list->itemAt(at);
        if (!item)
            return;
        QMenu menu;
        fillRowMenu(menu, item->data(idRole).toString());
        menu.exec(m_list->viewport()->mapToGlobal(at));
    });
    left->addWidget(m_list, 1);

    // Shared by the hint, the message line and the editor's date.
    const QFont small = KitFont::make(11, QFont::Normal);
    m_hint = new KitText(QStringLiteral("No notes yet. Ctrl+Shift+N starts one; in the Launcher, “note buy milk” saves "
                                        "one right away."),
                         small, KitSystemColors::secondaryLabel(), column);
    left->addWidget(m_hint);
    m_message = new KitText(QString(), small, KitSystemColors::secondaryLabel(), column);
    left->addWidget(m_message);
    row->addWidget(column);
    row->addWidget(new KitDivider(this));

    m_detail = new QStackedWidget(this);
    auto* editorPane = new QWidget(m_detail);
    auto* pane = new QVBoxLayout(editorPane);
    pane->setContentsMargins(16, 16, 16, 16);
    pane->setSpacing(8);
    auto* bar = new QHBoxLayout;
    m_date = new KitText(QString(), small, KitSystemColors::secondaryLabel(), editorPane);
    bar->addWidget(m_date, 1);
    m_pin = new V3IconButton(QStringLiteral("pin"), QStringLiteral("Pin"), notesAccent(), editorPane);
    // Reads the selection at the click, not when the button is made, so one button serves
    // whichever note is shown.
    connect(m_pin, &QAbstractButton::clicked, this, [this] {
        if (m_selection)
            m_dependencies.notes.togglePin(*m_selection);
    });
    auto* copy = new V3IconButton(QStringLiteral("doc.on.doc"), QStringLiteral("Copy Text"), notesAccent(), editorPane);
    connect(copy, &QAbstractButton::clicked, this, [this] {
        if (m_selection)
            m_dependencies.notes.copyText(*m_selection);
    });
    auto* trash = new V3IconButton(QStringLiteral("trash"), QStringLiteral("Move to Trash"), notesAccent(), editorPane);
    // Only asks; the note moves once the question is answered with its own button.
    connect(trash, &QAbstractButton::clicked, this, [this] {
        if (m_selection)
            confirmMoveToTrash(*m_selection);
    });
    bar->addWidget(m_pin);
    bar->addWidget(copy);
    bar->addWidget(trash);
    pane->addLayout(bar);
    m_editor = new QPlainTextEdit(editorPane);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setAccessibleName(QStringLiteral("Note"));
    m_editor->setFont(KitFont::make(14, QFont::Normal));
    m_editor->setBackgroundVisible(false);
    m_editor->viewport()->setAutoFillBackground(false);
    m_editor->setAutoFillBackground(false);
    m_editor->document()->setDocumentMargin(4);
    // The text goes to m_editing, the note the editor was filled from, and not to m_selection:
    // select() changes the selection before the editor gets its new text. Filling the editor sends
    // this signal as well, and m_refreshing keeps that from counting as an edit.
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        if (m_refreshing || !m_editing)
            return;
        m_dependencies.notes.update(*m_editing, m_editor->toPlainText());
    });
    pane->addWidget(m_editor, 1);
    // Added first, so it has index 0; the empty state below gets index 1. refreshDetail() and
    // showsEmptyState() rely on these numbers.
    m_detail->addWidget(editorPane);

    auto* empty = new QWidget(m_detail);
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setSpacing(12);
    emptyColumn->addStretch();
    auto* symbol = new QLabel(empty);
    symbol->setObjectName(QStringLiteral("emptySymbol"));
    symbol->setAlignment(Qt::AlignCenter);
    symbol->setPixmap(KitSymbols::pixmap(QStringLiteral("note.text"), KitSymbols::sideForFont(34),
                                         notesAccent().resolve(KitEnvironment::appearance(this)), devicePixelRatioF()));
    emptyColumn->addWidget(symbol);
    auto* words = new KitText(QStringLiteral("Write something down"), KitFont::make(17, QFont::DemiBold),
                              KitSystemColors::label(), empty);
    words->setAlignment(Qt::AlignHCenter);
    emptyColumn->addWidget(words);
    // Its own words: the header's New Note is a Tab stop of the same page, and a reader heard two alike.
    auto* start = new QPushButton(QStringLiteral("Write a Note"), empty);
    start->setDefault(true);
    connect(start, &QPushButton::clicked, this, &NotesPage::newNote);
    emptyColumn->addWidget(start, 0, Qt::AlignHCenter);
    emptyColumn->addStretch();
    m_detail->addWidget(empty);
    row->addWidget(m_detail, 1);

    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), this);
    shortcut->setContext(Qt::WindowShortcut); // anywhere in the window while the page shows
    connect(shortcut, &QShortcut::activated, this, &NotesPage::newNote);

    NotesController& notes = m_dependencies.notes;
    // This comes with every keystroke, by way of update(). Only the list is rebuilt, to show the
    // new title, preview and order; the editor already holds the text.
    connect(&notes, &NotesController::notesChanged, this, &NotesPage::refreshList);
    // The detail side follows too, because the pin button there changes its symbol and its words.
    connect(&notes, &NotesController::pinnedChanged, this, [this] {
        refreshList();
        refreshDetail();
    });
    connect(&notes, &NotesController::messageChanged, this, [this] {
        const NotesController& notes = m_dependencies.notes;
        KitAnnouncement::showMessage(*m_message, notes.message(),
                                     notes.messageAnswersRequest() ? KitAnnouncement::Showing::anew
                                                                   : KitAnnouncement::Showing::whileShown);
    });
    connect(&notes, &NotesController::reloaded, this, [this] {
        // A selection made earlier outlives the reload. If its file has gone, refreshDetail()
        // finds no note and shows the empty state.
        if (!m_selection)
            selectFirst();
        m_editing.reset(); // the files' texts may have changed: build the editor on them
        refreshDetail();
    });
    connect(&notes, &NotesController::noteDivided, this, [this](const QString& id, const QString& savedAs) {
        // The user goes on typing in their own text, now its own note: the editor holds that text
        // already, so it stays as it is, cursor and undo included.
        if (m_selection == id) {
            // m_editing moves to the new identifier before select() runs. refreshDetail() then
            // finds the editor already on that note and does not set its text again.
            if (m_editing == id)
                m_editing = savedAs;
            select(savedAs);
        } else {
            refreshDetail();
        }
    });
    m_message->setVisible(false);
    // Both fill the page from what the controller holds now; the folder itself is read when the
    // page is shown.
    refreshList();
    refreshDetail();
}

NotesPage::~NotesPage() = default;

void NotesPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Files may have been changed by other programs while the page was hidden. The answer comes
    // later, through the reloaded signal; until then the notes known so far are shown.
    m_dependencies.notes.reload();
}

void NotesPage::hideEvent(QHideEvent* event) {
    // Writes now what would otherwise wait for the save timer, up to 0.6 s after the last edit.
    m_dependencies.notes.flushSaves();
    QWidget::hideEvent(event);
}

bool NotesPage::showsEmptyState() const {
    return m_detail->currentIndex() == 1;
}

// None is allowed and leads to the empty state. The selection is set before both refreshes because
// each reads it.
void NotesPage::select(const std::optional<QString>& id) {
    m_selection = id;
    refreshList();
    refreshDetail();
}

void NotesPage::selectFirst() {
    // Takes the first of all notes, pinned ones leading, whatever the search field holds; the note
    // shown may therefore have no row in a filtered list.
    const QList<Note> ordered = m_dependencies.notes.ordered();
    select(ordered.isEmpty() ? std::nullopt : std::optional<QString>(ordered.first().id()));
}

void NotesPage::newNote() {
    // The file is created at once, empty. When that fails the selection stays as it was, and the
    // controller's message says why.
    if (const auto id = m_dependencies.notes.addNote(QString())) {
        select(*id);
        m_editor->setFocus(Qt::ShortcutFocusReason);
    }
}

// The actions hold their own copy of the identifier, so they act on the row that was clicked even
// if the selection is another.
void NotesPage::fillRowMenu(QMenu& menu, const QString& id) {
    NotesController& notes = m_dependencies.notes;
    menu.addAction(notes.pinned().contains(id) ? QStringLiteral("Unpin") : QStringLiteral("Pin"), this,
                   [&notes, id] { notes.togglePin(id); });
    menu.addAction(QStringLiteral("Copy Text"), this, [&notes, id] { notes.copyText(id); });
    if (m_dependencies.reveal) {
        menu.addAction(QStringLiteral("Show in File Manager"), this, [this, id] {
            // The note is looked up when the action is chosen, since it may have left the list
            // while the menu was open.
            if (const Note* n = m_dependencies.notes.note(id))
                m_dependencies.reveal(n->path);
        });
    }
    menu.addSeparator();
    menu.addAction(QStringLiteral("Move to Trash…"), this, [this, id] { confirmMoveToTrash(id); });
}

void NotesPage::confirmMoveToTrash(const QString& id) {
    // A new question takes the place of one still open, so that two boxes never ask at once.
    if (m_confirmation)
        m_confirmation->deleteLater();
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Move this note to the Trash?"),
                                QStringLiteral("Move this note to the Trash?"), QMessageBox::NoButton, this);
    box->setInformativeText(QStringLiteral("You can put it back from the Trash."));
    QPushButton* move = box->addButton(QStringLiteral("Move to Trash"), QMessageBox::DestructiveRole);
    box->addButton(QMessageBox::Cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, so the answer arrives here later. The identifier was copied when the
    // question was put, which keeps the answer tied to that note even if the selection has moved
    // on. Cancel has no handler: closing the box is all it does.
    connect(move, &QPushButton::clicked, this, [this, id] {
        m_dependencies.notes.moveToTrash(id);
        // Another note may be selected when the row menu was used; it then stays in the editor.
        if (m_selection == id)
            selectFirst();
    });
    m_confirmation = box;
    box->open();
}

void NotesPage::refreshList() {
    NotesController& notes = m_dependencies.notes;
    const QList<Note> shown = notes.matching(m_search->text());
    const QDateTime now = QDateTime::currentDateTime();
    // Covers the clearing and the refilling, both of which change the current row; it is reset
    // only after the last row is in.
    m_refreshing = true;
    m_list->clear();
    for (const Note& n : shown) {
        const QString preview = n.preview();
        // The row's second line is the age, followed by the preview if there is one: "2 hours ago
        // · milk eggs". The cut at 200 keeps a long note from putting its whole text into the row.
        QString second = relativeDate(n.modified, now);
        if (!preview.isEmpty())
            second += QStringLiteral(" · ") + preview.left(200);
        const bool pinned = notes.pinned().contains(n.id());
        // Giving the list as parent also appends the item, so rows stand in the order of
        // matching().
        auto* item = new QListWidgetItem(n.title() + u'\n' + second, m_list);
        if (pinned)
            item->setIcon(QIcon(KitSymbols::pixmap(QStringLiteral("pin.fill"), KitSymbols::sideForFont(9),
                                                   notesAccent().resolve(KitEnvironment::appearance(this)),
                                                   devicePixelRatioF())));
        item->setData(idRole, n.id());
        item->setToolTip(n.title());
        // clear() dropped the current row, so it is found again by identifier. When the search
        // hides the selected note no row is marked, yet the editor goes on showing it.
        if (m_selection == n.id())
            m_list->setCurrentItem(item);
    }
    m_refreshing = false;
    // Goes by all the notes, not by those shown: a search without hits must not claim that there
    // are none.
    m_hint->setVisible(notes.notes().isEmpty());
}

void NotesPage::refreshDetail() {
    NotesController& notes = m_dependencies.notes;
    // The pointer leads into the controller's list and is good only for this call. Filling the
    // editor below cannot change that list, because m_refreshing holds back update().
    const Note* n = m_selection ? notes.note(*m_selection) : nullptr;
    if (!n) {
        // Without a note the editor belongs to none, so textChanged has nowhere to write.
        // Selecting a note later fills the editor anew.
        m_editing.reset();
        m_detail->setCurrentIndex(1);
        return;
    }
    m_detail->setCurrentIndex(0);
    const bool pinned = notes.pinned().contains(n->id());
    m_pin->setSymbol(pinned ? QStringLiteral("pin.slash") : QStringLiteral("pin"));
    m_pin->setToolTip(pinned ? QStringLiteral("Unpin") : QStringLiteral("Pin"));
    // The button shows only a symbol, so a screen reader needs the changed words as well.
    m_pin->setAccessibleName(m_pin->toolTip());
    m_date->setText(QLocale().toString(n->modified, QLocale::ShortFormat));
    // The text is set only when the editor moves to another note, or after a reload has cleared
    // m_editing. Setting it each time, for instance when a pin is toggled, would lose the cursor
    // and the undo history.
    if (m_editing != n->id()) {
        m_editing = n->id();
        m_refreshing = true;
        m_editor->setPlainText(n->text); // a new editor: its undo history starts here
        m_refreshing = false;
        // An empty note is there to be typed in, so it takes the focus; one with text leaves the
        // focus in the list, where the arrow keys go on working. The zero timer waits until the
        // current event is done, and the page or its window may be gone by then, hence the guarded
        // pointer and the second visibility test.
        if (n->text.isEmpty() && isVisible())
            QTimer::singleShot(0, m_editor, [editor = QPointer<QPlainTextEdit>(m_editor)] {
                if (editor && editor->window()->isVisible())
                    editor->setFocus(Qt::OtherFocusReason);
            });
    }
}

} // namespace talvorn
