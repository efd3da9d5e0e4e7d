/*
 * Shows one shelf collection at a time around an embedded ShelfPage, with a picker, a drop label,
 * a count and details of a single selected item. The controller's changed signal leads to refresh,
 * which settles the shown collection, derives the state from it and then redraws the picker, the
 * page and the labels. Choices made in the panel go through showCollection into the same refresh.
 * The stacked widgets are switched by index, so the order in which their pages are added has to
 * agree with the state values.
 */
#include "TALVORN/files/shelfviews/ShelfPanel.h"

#include "TALVORN/files/shelf/ShelfController.h"
#include "TALVORN/vocabulary/ShelfError.h"
#include "TALVORN/files/shelfviews/ShelfEditors.h"
#include "TALVORN/files/studio/StudioLayouts.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QFrame>
#include <QMimeData>
#include <QPainter>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace talvorn {
namespace {

// The layout holds a stretch at 0, the symbol at 1, the heading at 2, the text at 3 and a closing
// stretch at 4. The constructor relies on these positions when it adds the recovery buttons.
QWidget* notice(const QString& icon, const QString& title, const QString& text, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->addStretch(1);
    auto* symbol = new QLabel(box);
    symbol->setPixmap(QIcon::fromTheme(icon).pixmap(48, 48));
    symbol->setAlignment(Qt::AlignCenter);
    layout->addWidget(symbol);
    auto* heading = new QLabel(title, box);
    heading->setObjectName(QStringLiteral("noticeTitle"));
    QFont bold = heading->font();
    bold.setBold(true);
    // Scaled from the user's own font: 10 points become 12.
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    heading->setFont(bold);
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);
    auto* body = new QLabel(text, box);
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignCenter);
    body->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(body);
    layout->addStretch(1);
    box->setMinimumHeight(220);
    return box;
}

// The drop label: its whole rectangle takes what the Shelf takes, lit in the accent colour while a
// drag is over it. What is dropped goes to the shown collection by the Shelf's drop rule.
class DropLabel final : public QFrame {
public:
    DropLabel(std::function<bool(const QMimeData&)> accept, QWidget* parent)
        : QFrame(parent), m_accept(std::move(accept)) {
        setObjectName(QStringLiteral("shelfPanelDrop"));
        setAcceptDrops(true);
        setMinimumHeight(44);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 12, 12, 12);
        auto* symbol = new QLabel(this);
        symbol->setPixmap(QIcon::fromTheme(QStringLiteral("document-import")).pixmap(16, 16));
        row->addWidget(symbol);
        m_text = new QLabel(tr("Drop files, folders, text, or web links here"), this);
        row->addWidget(m_text, 1);
        // Comes last because it recolours m_text, which must exist by then.
        setTargeted(false);
    }

    bool isTargeted() const { return m_targeted; }

protected:
    // Leaving the event unaccepted makes Qt send this label no move or drop for that drag, so it
    // stays unlit.
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (!event->mimeData()->hasUrls() && !event->mimeData()->hasText())
            return;
        event->acceptProposedAction();
        setTargeted(true);
    }
    void dragMoveEvent(QDragMoveEvent* event) override {
        if (event->mimeData()->hasUrls() || event->mimeData()->hasText())
            event->acceptProposedAction();
    }
    void dragLeaveEvent(QDragLeaveEvent*) override { setTargeted(false); }
    // Qt sends no leave event after a drop, so the light is put out here. The proposed action is
    // accepted only when the callback took the data; otherwise the source is told that the drop
    // failed.
    void dropEvent(QDropEvent* event) override {
        setTargeted(false);
        if (m_accept && m_accept(*event->mimeData()))
            event->acceptProposedAction();
        else
            event->ignore();
    }
    // The tint goes on before the frame is drawn, and the child labels paint over it, so the text
    // stays readable.
    void paintEvent(QPaintEvent* event) override {
        if (m_targeted) {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            QColor fill = palette().color(QPalette::Highlight);
            fill.setAlphaF(0.08);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawRoundedRect(QRectF(rect()), 10, 10);
        }
        QFrame::paintEvent(event);
    }

private:
    // The colour comes from the frame's own palette, not from the label's altered one, so the
    // plain colour can be restored after a drag. update() is needed for the tint, which paintEvent
    // draws.
    void setTargeted(bool targeted) {
        m_targeted = targeted;
        QPalette colours = m_text->palette();
        colours.setColor(QPalette::WindowText,
                         palette().color(targeted ? QPalette::Highlight : QPalette::PlaceholderText));
        m_text->setPalette(colours);
        update();
    }

    std::function<bool(const QMimeData&)> m_accept;
    QLabel* m_text;
    bool m_targeted = false;
};

} // namespace

ShelfPanel::ShelfPanel(ShelfPage::Dependencies dependencies, QWidget* parent)
    : QWidget(parent), m_shelf(&dependencies.shelf) {
    setObjectName(QStringLiteral("shelfPanel"));
    // These changes have to come before the struct is moved into the page below. m_shelf was
    // already taken from it in the initialiser list.
    dependencies.managed = true;
    dependencies.dropBox = nullptr;
    dependencies.favorites = nullptr;
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(16);
    m_states = new QStackedWidget(this);
    layout->addWidget(m_states, 1);
    m_status = new QLabel(this);
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_status);

    // Made before it has a place in a layout, because the recovery row and the header take buttons
    // from it. Adding it to the collection's layout later gives it its final parent.
    m_items = new ShelfPage(std::move(dependencies), this);

    // The order of addition fixes the indexes: 0 for off, 1 for attention, 2 for the normal view.
    // refresh() switches by these numbers.
    m_states->addWidget(notice(QStringLiteral("user-trash-full"), tr("Shelf Is Off"),
                               tr("Turn the Shelf on to gather files, text and web links into working collections."),
                               m_states));
    QWidget* attention = notice(QStringLiteral("dialog-warning"), tr("Shelf Needs Attention"),
                                ShelfError::invalidLibrary().message, m_states);
    auto* recovery = new QHBoxLayout;
    recovery->addStretch(1);
    m_items->addRecoveryButtons(*recovery, attention);
    recovery->addStretch(1);
    // Position 4 is the closing stretch of notice(), so the buttons land under the text and the
    // block stays centred. An item added to notice() would shift this number.
    static_cast<QVBoxLayout*>(attention->layout())->insertLayout(4, recovery);
    m_states->addWidget(attention);

    auto* shown = new QWidget(m_states);
    auto* column = flushColumn(shown);
    m_header = new QWidget(shown);
    auto* header = flushRow(m_header);
    m_picker = new QComboBox(m_header);
    m_picker->setAccessibleName(tr("Collection"));
    m_picker->setMaximumWidth(350);
    header->addWidget(new QLabel(tr("Collection"), m_header));
    header->addWidget(m_picker, 1);
    // The page's own buttons: they keep its limits and its sheets.
    QAbstractButton* add = m_items->newCollectionButton();
    header->addWidget(add);
    m_actions = new QPushButton(tr("Collection Actions"), m_header);
    auto* menu = new QMenu(m_actions);
    menu->addAction(tr("Edit Collection…"), m_items, &ShelfPage::editCollection);
    menu->addAction(tr("Remove Collection…"), m_items, &ShelfPage::removeCollection);
    m_actions->setMenu(menu);
    header->addWidget(m_actions);
    // The actions menu above already offers editing, so the page's own button would show it twice.
    m_items->editCollectionButton()->hide();
    column->addWidget(m_header);
    // Index 0 is the notice for no collection, index 1 the collection itself.
    m_body = new QStackedWidget(shown);
    m_body->addWidget(notice(QStringLiteral("folder"), tr("Choose a Collection"),
                             tr("Create a working collection for the items you want to gather."), m_body));
    auto* collection = new QWidget(m_body);
    auto* collectionLayout = flushColumn(collection);
    m_retention = new QLabel(collection);
    m_retention->setForegroundRole(QPalette::PlaceholderText);
    collectionLayout->addWidget(m_retention);
    m_empty = new QLabel(collection);
    m_empty->setObjectName(QStringLiteral("shelfPanelEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    collectionLayout->addWidget(m_empty);
    // The label keeps no rule of its own for what is taken; the page's acceptDrop decides, and its
    // answer becomes the answer to the drag.
    m_dropLabel = new DropLabel([this](const QMimeData& data) { return m_items->acceptDrop(data); }, collection);
    collectionLayout->addWidget(m_dropLabel);
    collectionLayout->addWidget(m_items, 1);
    m_items->moveButton()->setText(tr("Move to Collection"));
    m_count = new QLabel(collection);
    m_count->setObjectName(QStringLiteral("shelfPanelCount"));
    m_count->setForegroundRole(QPalette::PlaceholderText);
    collectionLayout->addWidget(m_count);

    // The one selected item: what it holds in full, and how to reach its original.
    m_detail = new QWidget(collection);
    m_detail->setObjectName(QStringLiteral("shelfPanelDetail"));
    auto* detail = flushColumn(m_detail, 8);
    m_detailTitle = new QLabel(m_detail);
    // Plain text, since a title or content such as "<b>x</b>" comes from the user and would
    // otherwise be drawn as markup.
    m_detailTitle->setTextFormat(Qt::PlainText);
    QFont headline = m_detailTitle->font();
    headline.setBold(true);
    m_detailTitle->setFont(headline);
    detail->addWidget(m_detailTitle);
    m_detailContent = new QLabel(m_detail);
    m_detailContent->setTextFormat(Qt::PlainText);
    m_detailContent->setWordWrap(true);
    m_detailContent->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Twelve lines at most, so a long text can't push the list away: a line spacing of 17 pixels
    // caps it at 204.
    m_detailContent->setMaximumHeight(m_detailContent->fontMetrics().lineSpacing() * 12);
    m_detailContent->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    detail->addWidget(m_detailContent);
    auto* detailButtons = new QHBoxLayout;
    m_openItem = new QPushButton(QIcon::fromTheme(QStringLiteral("document-open")), tr("Open Item"), m_detail);
    m_openItem->setToolTip(tr("Open the original file or folder in its default program, or the web link in your browser."));
    connect(m_openItem, &QPushButton::clicked, m_items, &ShelfPage::openSelected);
    detailButtons->addWidget(m_openItem);
    m_revealItem = new QPushButton(tr("Show Original in File Manager"), m_detail);
    connect(m_revealItem, &QPushButton::clicked, m_items, &ShelfPage::revealSelected);
    detailButtons->addWidget(m_revealItem);
    detailButtons->addStretch(1);
    detail->addLayout(detailButtons);
    // Hidden until refreshDetail finds exactly one selected item.
    m_detail->hide();
    collectionLayout->addWidget(m_detail);
    auto* note = new QLabel(tr("Files stay where they are. The Shelf keeps references, not copies. Dragging or "
                               "pasting a file into another program follows that program’s copy or move behaviour."),
                            collection);
    note->setWordWrap(true);
    note->setForegroundRole(QPalette::PlaceholderText);
    collectionLayout->addWidget(note);
    m_body->addWidget(collection);
    column->addWidget(m_body, 1);
    m_states->addWidget(shown);

    // activated fires for the user's choice alone, not when refresh() sets the index, so redrawing
    // the picker can't loop back here. The first row carries a null id and leads to the "Choose a
    // Collection" notice.
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        m_items->setQuery({});
        showCollection(m_picker->itemData(index).toUuid());
    });
    // Works on the sheet that the page's own click handling has opened, so that has to run before
    // this slot. The id is read from the draft while the editor is there, and the new collection
    // is shown once it is accepted.
    connect(add, &QPushButton::clicked, this, [this] {
        if (auto* editor = dynamic_cast<ShelfCollectionEditor*>(m_items->sheet()))
            connect(editor, &QDialog::accepted, this, [this, id = editor->draft().id] { showCollection(id); });
    });
    connect(m_shelf, &ShelfController::changed, this, &ShelfPanel::refresh);
    connect(m_items->list(), &QTreeWidget::itemSelectionChanged, this, &ShelfPanel::refreshDetail);
    // After the page has listed what the search keeps.
    connect(m_items->searchField(), &QLineEdit::textChanged, this, &ShelfPanel::refreshEmpty);
    // The shortcut presses the page's button, so its limits hold here too. The visibility test
    // keeps it quiet while the shelf is off or needs attention, as the header is hidden then.
    auto* newCollection = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), this);
    connect(newCollection, &QShortcut::activated, this, [add] {
        if (add->isEnabled() && add->isVisible())
            add->click();
    });
    auto* newText = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), this);
    connect(newText, &QShortcut::activated, this, [this] {
        if (m_state == State::collection && m_items->addTextButton()->isEnabled())
            m_items->addText();
    });
    // First appearance: the first collection, then a pending request.
    if (m_shelf) {
        // Filled before the first refresh, which would otherwise take the stored collections for
        // newly added ones.
        for (const ShelfCollection& stored : m_shelf->collections())
            m_ids.append(stored.id);
        if (!m_ids.isEmpty())
            m_shown = m_ids.first();
        const auto& requested = m_shelf->requestedCollectionID();
        if (requested && m_ids.contains(*requested))
            m_shown = *requested;
        // Noted so that the refresh below doesn't handle the same request a second time.
        m_requestGeneration = m_shelf->requestGeneration();
    }
    refresh();
}

// A search belongs to the collection it was typed in, so it is cleared on a switch but kept when
// the same one is shown again.
void ShelfPanel::showCollection(const QUuid& collection) {
    if (collection != m_shown)
        m_items->setQuery({});
    m_shown = collection;
    refresh();
}

// Counts what the page lists after filtering, so it has to run after the page has redrawn. An
// empty list with a search typed says that nothing matched, not that the collection is empty.
void ShelfPanel::refreshEmpty() {
    const bool empty = m_items->list()->topLevelItemCount() == 0;
    m_empty->setVisible(empty);
    if (empty)
        m_empty->setText(tr("<b>%1</b><br>Add or drop an item to keep it at hand while you work.")
                             .arg(m_items->searchField()->text().isEmpty() ? tr("This Collection Is Empty")
                                                                           : tr("No Matching Items")));
}

// isHidden() looks at the detail's own flag, so the answer is right even while the panel itself
// isn't on screen.
QString ShelfPanel::detailTitle() const {
    return m_detail->isHidden() ? QString() : m_detailTitle->text();
}

QString ShelfPanel::detailContent() const {
    return m_detail->isHidden() ? QString() : m_detailContent->text();
}

QString ShelfPanel::countText() const {
    return m_count->text();
}

// Outside the collection state the selection counts as empty, which hides the details whatever the
// page still has selected. The count speaks of listed items: one chosen of three reads "1 selected
// · 3 items".
void ShelfPanel::refreshDetail() {
    const QList<ShelfPage::Entry> chosen = m_state == State::collection ? m_items->selection() : QList<ShelfPage::Entry>();
    const int visible = m_items->list()->topLevelItemCount();
    m_count->setText(tr("%1 selected · %2").arg(chosen.size()).arg(visible == 1 ? tr("1 item") : tr("%1 items").arg(visible)));
    m_detail->setVisible(chosen.size() == 1 && m_shelf);
    if (m_detail->isHidden())
        return;
    const ShelfPage::Entry& entry = chosen.first();
    m_detailTitle->setText(entry.item.title);
    m_detailContent->setText(entry.item.contentText());
    const bool text = std::holds_alternative<QString>(entry.item.payload);
    // A text item has no original to open; showing one in the file manager is offered for file
    // references alone, not for web links.
    m_openItem->setVisible(!text);
    m_openItem->setEnabled(!m_shelf->unavailableReason(entry.item.id, entry.collection));
    m_revealItem->setVisible(std::holds_alternative<ShelfFileReference>(entry.item.payload));
    m_revealItem->setEnabled(!m_shelf->isBusy());
}

// Asks whether the label would show if the panel were shown, so a label on a covered stack page
// gives an empty text.
QString ShelfPanel::emptyText() const {
    return m_empty->isVisibleTo(this) ? m_empty->text() : QString();
}

QString ShelfPanel::retentionText() const {
    return m_retention->text();
}

QString ShelfPanel::statusText() const {
    return m_status->text();
}

// Brings the whole panel in line with the controller and may be called at any time. The order
// matters: the shown collection is settled first, the state follows from it, and the labels read
// both.
void ShelfPanel::refresh() {
    if (!m_shelf)
        return;
    const QList<ShelfCollection>& collections = m_shelf->collections();
    QList<QUuid> ids;
    for (const ShelfCollection& stored : collections)
        ids.append(stored.id);
    // From A, B to A, B, C the panel moves to C; from A, B to B with A shown it falls back to B.
    // With several additions the first in list order wins, and a mere reordering leaves the shown
    // one alone.
    if (ids != m_ids) {
        // A new collection, made here or elsewhere, is shown at once; a removed shown one gives way.
        const auto added = std::ranges::find_if(ids, [this](const QUuid& id) { return !m_ids.contains(id); });
        if (added != ids.end()) {
            if (*added != m_shown)
                m_items->setQuery({});
            m_shown = *added;
        } else if (!ids.contains(m_shown))
            m_shown = ids.isEmpty() ? QUuid() : ids.first();
        m_ids = ids;
    }
    // The generation tells a new request from one already handled, so later refreshes don't pull
    // the user back to it. It comes after the block above, so a request wins over a newly added
    // collection.
    if (m_requestGeneration != m_shelf->requestGeneration()) {
        m_requestGeneration = m_shelf->requestGeneration();
        if (const auto& requested = m_shelf->requestedCollectionID(); requested && ids.contains(*requested)) {
            m_items->setQuery({});
            m_shown = *requested;
        }
    }
    const auto current = std::ranges::find(collections, m_shown, &ShelfCollection::id);
    // Checked by precedence: being off hides a need for recovery, and both hide a missing
    // collection.
    if (!m_shelf->isEnabled())
        m_state = State::off;
    else if (m_shelf->needsRecovery())
        m_state = State::attention;
    else if (current == collections.end())
        m_state = State::noCollection;
    else
        m_state = State::collection;
    // The last two states share page 2, where m_body tells them apart: a state value of 3 is cut
    // to 2. This needs off and attention to have the values 0 and 1.
    m_states->setCurrentIndex(std::min(int(m_state), 2));
    m_body->setCurrentIndex(m_state == State::collection ? 1 : 0);
    {
        // Clearing and refilling moves the current index several times; blocked, no listener sees
        // the list half filled.
        const QSignalBlocker blocker(m_picker);
        m_picker->clear();
        m_picker->addItem(tr("Choose Collection"), QUuid());
        for (const ShelfCollection& stored : collections)
            m_picker->addItem(stored.name, stored.id);
        // findData gives -1 for an id it doesn't hold, which max turns into 0, the "Choose
        // Collection" row.
        m_picker->setCurrentIndex(std::max(0, m_picker->findData(current == collections.end() ? QUuid() : m_shown)));
    }
    const bool busy = m_shelf->isBusy();
    m_picker->setEnabled(!busy);
    m_actions->setVisible(current != collections.end());
    m_actions->setEnabled(!busy);
    if (current != collections.end())
        m_retention->setText(current->keepsItemsAfterRestart ? tr("Items kept after restarting TALVORN")
                                                             : tr("Temporary items · cleared when TALVORN quits"));
    // Has to come before the buttons and labels below: the page's redraw sets some of those
    // buttons, and the empty text and count are read from its list. A null id stands for no
    // collection.
    m_items->showCollection(current == collections.end() ? QUuid() : m_shown);
    // While an operation runs nothing new starts from here; the search stays usable.
    // The page sets the other two by its own limits each time it redraws; this one only the panel does.
    m_items->addFilesButton()->setEnabled(!busy);
    // Only switched off here; once the shelf is idle, the page's own redraw decides whether they
    // come back.
    if (busy)
        for (QAbstractButton* button : {m_items->newCollectionButton(), m_items->addTextButton()})
            button->setEnabled(false);
    // The list's own line is under the list; off and in need of attention the store's message shows here.
    refreshEmpty();
    refreshDetail();
    m_status->setText(m_state == State::collection ? QString() : m_shelf->message().value_or(QString()));
}

} // namespace talvorn
