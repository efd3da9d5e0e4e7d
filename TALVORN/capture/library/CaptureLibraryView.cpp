/*
 * Shows the library as a searchable list with actions and a details pane. Signals from the library
 * or a new query make the list model filter again, and it reports either changed rows or a reset.
 * The view remembers its choice in m_chosenPath, by path because row numbers shift, and looks up
 * the item, the buttons and the details from it. Actions work on that item through the library and
 * put failures in the message label.
 */
#include "TALVORN/capture/library/CaptureLibraryView.h"

#include "TALVORN/capture/library/CaptureLibrary.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSearchField.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// A capture's name is its file name without the extension.
QString captureName(const CaptureItem& item) {
    return QFileInfo(item.path).completeBaseName();
}

} // namespace

CaptureLibraryListModel::CaptureLibraryListModel(CaptureLibrary& library, QObject* parent)
    : QAbstractListModel(parent)
    , m_library(library) {
    connect(&m_library, &CaptureLibrary::itemsChanged, this, &CaptureLibraryListModel::refresh);
    connect(&m_library, &CaptureLibrary::metadataChanged, this, &CaptureLibraryListModel::refresh);
    refresh();
}

// The query is kept as typed; refresh() trims it only to see whether it is blank, and a blank one
// lists everything.
void CaptureLibraryListModel::setQuery(const QString& query) {
    if (query == m_query)
        return;
    m_query = query;
    refresh();
}

int CaptureLibraryListModel::row(const QString& path) const {
    for (qsizetype i = 0; i < m_listed.size(); ++i)
        if (m_listed[i].path == path)
            return int(i);
    return -1;
}

int CaptureLibraryListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: rows have no children, so a valid parent must report none.
    return parent.isValid() ? 0 : int(m_listed.size());
}

QVariant CaptureLibraryListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_listed.size())
        return {};
    const CaptureItem& item = m_listed[index.row()];
    switch (role) {
    case Qt::DisplayRole: {
        // Read from the library at each call rather than kept in the listed items, so a repaint is
        // enough to show a changed star.
        const bool favorite = m_library.metadata(item.path).favorite;
        const QString facts = QLocale().toString(item.date.toLocalTime(), QLocale::ShortFormat) + QStringLiteral(" · ")
                              + QLocale().formattedDataSize(item.bytes);
        return (favorite ? QStringLiteral("★ ") : QString()) + captureName(item) + QLatin1Char('\n') + facts;
    }
    case Qt::ToolTipRole:
        return item.path;
    case pathRole:
        return item.path;
    case favoriteRole:
        return m_library.metadata(item.path).favorite;
    default:
        return {};
    }
}

// Filters the library's items in the order they come, then picks the mildest signal that fits. A
// reset makes views drop their current row, so it is sent only when the listed items differ.
void CaptureLibraryListModel::refresh() {
    QList<CaptureItem> listed;
    for (const CaptureItem& item : m_library.items())
        if (m_query.trimmed().isEmpty() || m_library.matches(item.path, m_query))
            listed.append(item);
    if (listed == m_listed) {
        // The same files: only a favourite or a note changed, which the rows show in place.
        if (!m_listed.isEmpty())
            emit dataChanged(index(0), index(int(m_listed.size()) - 1));
        return;
    }
    beginResetModel();
    m_listed = std::move(listed);
    endResetModel();
}

// `dependencies` is moved into m_deps, which is declared first, so the members after it and the
// body must read m_deps instead.
CaptureLibraryView::CaptureLibraryView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(dependencies))
    , m_search(new KitSearchField(QStringLiteral("Search captures"), QStringLiteral("Search names, notes and tags"), this))
    , m_model(new CaptureLibraryListModel(m_deps.library, this))
    , m_list(new QListView(this))
    , m_empty(new QLabel(this))
    , m_rename(new QPushButton(QStringLiteral("Rename…"), this))
    , m_favorite(new QPushButton(QStringLiteral("Favorite"), this))
    , m_trash(new QPushButton(QStringLiteral("Move to Trash"), this))
    , m_message(new QLabel(this))
    , m_detailsHost(new QWidget(this)) {
    // The fallback panel tells cancelling, which gives nothing, from accepting an empty field,
    // which gives an empty string. renameChosen() stops on both.
    if (!m_deps.askName)
        m_deps.askName = [this](const QString& current) -> std::optional<QString> {
            bool accepted = false;
            const QString name = QInputDialog::getText(this, QStringLiteral("Rename Capture"), QStringLiteral("Name:"),
                                                       QLineEdit::Normal, current, &accepted);
            return accepted ? std::optional<QString>(name) : std::nullopt;
        };
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new KitText(QStringLiteral("Library"), KitFont::make(13, QFont::DemiBold), KitSystemColors::label()));
    column->addWidget(m_search);

    auto* body = new QHBoxLayout;
    body->setSpacing(12);
    // setModel() installs a new selection model, so it must come before the connection to
    // selectionModel() below.
    m_list->setModel(m_model);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Each row has the same two lines of text, so the list may measure one row and use its size
    // for the rest.
    m_list->setUniformItemSizes(true);
    m_list->setMinimumHeight(220);
    m_list->setAccessibleName(QStringLiteral("Captures"));
    auto* listColumn = new QVBoxLayout;
    listColumn->addWidget(m_list, 1);
    m_empty->setWordWrap(true);
    m_empty->setAlignment(Qt::AlignCenter);
    listColumn->addWidget(m_empty);
    body->addLayout(listColumn, 1);

    auto* actions = new QVBoxLayout;
    m_favorite->setCheckable(true);
    for (QAbstractButton* button : {m_rename, m_favorite, m_trash})
        actions->addWidget(button);
    m_trash->setVisible(m_deps.trash != nullptr);
    actions->addStretch(1);
    body->addLayout(actions);
    column->addLayout(body);
    m_message->setWordWrap(true);
    m_message->setObjectName(QStringLiteral("captureLibraryMessage"));
    m_message->hide();
    column->addWidget(m_message);
    auto* detailsLayout = new QVBoxLayout(m_detailsHost);
    detailsLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_detailsHost);

    connect(m_search, &KitSearchField::textEdited, this, [this](const QString& text) { m_model->setQuery(text); });
    connect(m_search, &KitSearchField::clearRequested, this, [this] { m_model->setQuery({}); });
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
        // Set first, because showDetails() and refreshActions() both find the capture through this
        // path.
        m_chosenPath = index.isValid() ? index.data(CaptureLibraryListModel::pathRole).toString() : QString();
        setMessage({});
        showDetails();
        refreshActions();
    });
    // A reset (another file came or went) keeps the chosen capture chosen when it is still listed.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        // The selection model clears itself on a reset without sending currentChanged, so
        // m_chosenPath still holds the choice made before it.
        const int row = m_model->row(m_chosenPath);
        if (row >= 0) {
            // Unblocked, currentChanged would run the handler above and wipe a message the user
            // may still be reading.
            const QSignalBlocker quiet(m_list->selectionModel());
            m_list->setCurrentIndex(m_model->index(row));
        } else if (!m_chosenPath.isEmpty()) {
            // The capture is gone or the search hides it. Forgetting the path keeps it from being
            // chosen again by itself when the search is cleared.
            m_chosenPath.clear();
            showDetails();
        }
        refreshActions();
    });
    // A favorite can change without a new choice or a reset, and the button has to follow.
    connect(m_model, &QAbstractItemModel::dataChanged, this, &CaptureLibraryView::refreshActions);
    connect(m_rename, &QAbstractButton::clicked, this, &CaptureLibraryView::renameChosen);
    connect(m_favorite, &QAbstractButton::clicked, this, &CaptureLibraryView::toggleFavoriteOfChosen);
    connect(m_trash, &QAbstractButton::clicked, this, &CaptureLibraryView::trashChosen);
    // The model filled itself in its constructor, before modelReset was connected here, so the
    // first state has to be set by hand.
    refreshActions();
}

void CaptureLibraryView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_deps.library.watchFolder();
}

// Hands out a copy, which stays valid when an action makes the model replace its list.
std::optional<CaptureItem> CaptureLibraryView::chosen() const {
    const int row = m_model->row(m_chosenPath);
    if (row < 0)
        return std::nullopt;
    return m_model->listed().at(row);
}

// Goes through the list's current row, so details and buttons follow by currentChanged. An
// unlisted path clears the choice.
void CaptureLibraryView::choose(const QString& path) {
    const int row = m_model->row(path);
    m_list->setCurrentIndex(row >= 0 ? m_model->index(row) : QModelIndex());
}

void CaptureLibraryView::renameChosen() {
    const std::optional<CaptureItem> item = chosen();
    if (!item)
        return;
    const std::optional<QString> name = m_deps.askName(captureName(*item));
    if (!name || name->trimmed().isEmpty() || *name == captureName(*item))
        return;
    const auto renamed = m_deps.library.rename(*item, *name);
    if (!renamed)
        return setMessage(renamed.error().message);
    setMessage({});
    // Moved to the new path before the listing changes, so that the reset handler looks for the
    // new name and not for one that has vanished.
    m_chosenPath = renamed->path;
    // The listing follows the folder a moment later; the new name is chosen once it is listed.
    const QString path = renamed->path;
    connect(m_model, &QAbstractItemModel::modelReset, this, [this, path] {
        // The user may have chosen another capture in the meantime, and that choice stands. The
        // connection serves a single reset, whether or not the path is listed by then.
        if (m_chosenPath == path && m_model->row(path) >= 0) {
            choose(path);
            // The constructor's reset handler runs first and has already made this row current
            // with signals blocked. choose() then changes nothing, so the details must be switched
            // here.
            showDetails();
        }
    }, Qt::SingleShotConnection);
}

void CaptureLibraryView::toggleFavoriteOfChosen() {
    const std::optional<CaptureItem> item = chosen();
    if (!item)
        return;
    if (!m_deps.library.toggleFavorite(item->path))
        setMessage(m_deps.library.operationIssue().value_or(QStringLiteral("The favorite couldn't be saved.")));
    // The click has already flipped the checkable button, so its state is read back from the
    // library even when saving failed.
    refreshActions();
}

void CaptureLibraryView::trashChosen() {
    const std::optional<CaptureItem> item = chosen();
    if (!item || !m_deps.trash)
        return;
    // Taken before the move to tell an old issue from a new one. If one capture moved and the
    // issue is unchanged, it is stale and the message is cleared; if none moved, it is shown even
    // when unchanged, since the same failure twice reads the same.
    const std::optional<QString> before = m_deps.library.operationIssue();
    const int moved = m_deps.library.moveToTrash({*item}, *m_deps.trash);
    const std::optional<QString> after = m_deps.library.operationIssue();
    // The library keeps its last sentence; only one this move set is news.
    const bool said = after && (after != before || moved == 0);
    if (moved == 0)
        return setMessage(said ? *after : QStringLiteral("Couldn't move ") + captureName(*item) + QStringLiteral(" to the Trash."));
    setMessage(said ? *after : QString());
}

void CaptureLibraryView::refreshActions() {
    const std::optional<CaptureItem> item = chosen();
    for (QAbstractButton* button : {m_rename, m_favorite, m_trash})
        button->setEnabled(item.has_value());
    const bool favorite = item && m_deps.library.metadata(item->path).favorite;
    // setChecked() does not send clicked, so this cannot set off another toggle.
    m_favorite->setChecked(favorite);
    m_favorite->setText(favorite ? QStringLiteral("Unfavorite") : QStringLiteral("Favorite"));
    const bool none = m_model->rowCount() == 0;
    m_list->setVisible(!none);
    m_empty->setVisible(none);
    // Asks the library, not the model: five captures of which none match give noMatchText, an
    // empty folder gives emptyText.
    m_empty->setText(m_deps.library.items().isEmpty() ? emptyText : noMatchText);
}

// Keeps the open details while the item is the same, so a reset does not rebuild them during
// editing. Otherwise the old view saves its notes and tags before it goes.
void CaptureLibraryView::showDetails() {
    const std::optional<CaptureItem> item = chosen();
    if (m_details && item && m_details->item() == *item)
        return;
    if (m_details) {
        m_details->saveNotesAndTags();
        // Deletion waits for the event loop, as the call may come from within an event the old
        // view is handling. Clearing the pointer at once keeps details() from returning it.
        m_details->deleteLater();
        m_details = nullptr;
    }
    if (!item)
        return;
    m_details = new CaptureDetailsView(*item, m_deps.details, m_detailsHost);
    m_detailsHost->layout()->addWidget(m_details);
}

void CaptureLibraryView::setMessage(const QString& text) {
    m_message->setText(text);
    m_message->setVisible(!text.isEmpty());
}

} // namespace talvorn
