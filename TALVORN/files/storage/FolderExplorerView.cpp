/*
 * Shows the folder explorer's model and turns clicks into calls on it. The handlers don't update
 * the widgets themselves: the model changes, emits its signal, and refresh() redraws the trail,
 * buttons, progress and list from what the model then holds. A row in the list has the same index
 * as its item in the model, and activation, the context menu and trashing all rely on that. Moving
 * to the Trash first passes through a confirmation.
 */
#include "TALVORN/files/storage/FolderExplorerView.h"

#include "TALVORN/files/duplicates/FileNameText.h"
#include "TALVORN/files/favorites/FolderFavoritesView.h"
#include "TALVORN/files/storage/FolderExplorerModel.h"
#include "TALVORN/files/studio/StudioLayouts.h"
#include "TALVORN/kit/CountedNoun.h"
#include "TALVORN/kit/KitFont.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// Decimal units with one decimal place: 1,500,000 bytes read as 1.5 MB in an English locale.
QString bytesText(qint64 bytes) {
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

} // namespace

FolderExplorerView::FolderExplorerView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent), m_deps(std::move(dependencies)) {
    auto* stack = flushColumn(this, 10);
    auto* header = new QHBoxLayout;
    auto* back = new QPushButton(QIcon::fromTheme(QStringLiteral("go-previous")), QStringLiteral("Storage"));
    back->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_BracketLeft));
    auto* title = new QLabel(QStringLiteral("Explore a folder"));
    title->setFont(KitFont::make(17, QFont::Bold));
    header->addWidget(back);
    header->addWidget(title, 1);
    stack->addLayout(header);
    connect(back, &QPushButton::clicked, this, [this] {
        if (m_deps.back)
            m_deps.back();
    });

    auto* places = new QHBoxLayout;
    const std::pair<QString, QString> chips[] = {{QStringLiteral("Home"), QDir::homePath()},
                                                 {QStringLiteral("Downloads"), QDir::home().filePath(QStringLiteral("Downloads"))},
                                                 {QStringLiteral("Caches"), QDir::home().filePath(QStringLiteral(".cache"))},
                                                 {QStringLiteral("This computer"), QStringLiteral("/")}};
    for (const auto& [label, path] : chips) {
        auto* chip = new QPushButton(label);
        // Checked once, while the view is built: a place missing then keeps its button disabled
        // for the life of the view.
        chip->setEnabled(QFileInfo(path).isDir());
        places->addWidget(chip);
        // The path is captured by value, since the array of places ends with the constructor.
        connect(chip, &QPushButton::clicked, this, [this, path] { m_deps.model.open(path); });
    }
    auto* choose = new QPushButton(QStringLiteral("Choose Folder…"));
    places->addWidget(choose);
    places->addStretch(1);
    stack->addLayout(places);
    connect(choose, &QPushButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Choose a folder to explore"));
        // An empty name means the user cancelled the dialog, and what is shown stays.
        if (!folder.isEmpty())
            m_deps.model.open(folder);
    });

    auto* controls = new QHBoxLayout;
    m_trail = new QLabel;
    m_trail->setWordWrap(true);
    m_up = new QPushButton(QIcon::fromTheme(QStringLiteral("go-up")), QStringLiteral("Up"));
    m_again = new QPushButton(QIcon::fromTheme(QStringLiteral("view-refresh")), QStringLiteral("Measure Again"));
    m_stop = new QPushButton(QStringLiteral("Stop"));
    controls->addWidget(m_trail, 1);
    controls->addWidget(m_up);
    controls->addWidget(m_again);
    controls->addWidget(m_stop);
    stack->addLayout(controls);
    m_progress = new QLabel;
    m_progress->setForegroundRole(QPalette::PlaceholderText);
    stack->addWidget(m_progress);
    m_list = new QListWidget;
    m_list->setMinimumHeight(360);
    // Makes the list emit customContextMenuRequested, which the menu below is built on.
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    stack->addWidget(m_list, 1);
    m_message = new QLabel;
    m_message->setWordWrap(true);
    stack->addWidget(m_message);

    FolderExplorerModel& model = m_deps.model;
    connect(m_up, &QPushButton::clicked, &model, &FolderExplorerModel::goUp);
    connect(m_again, &QPushButton::clicked, &model, &FolderExplorerModel::rescan);
    // Stopping closes the folder instead of keeping half a measurement: the root is gone, and the
    // trail asks for a place again.
    connect(m_stop, &QPushButton::clicked, &model, &FolderExplorerModel::close);
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        const int row = m_list->row(item);
        // Activating a file does nothing, as enter() ignores items that are no folder. For a
        // folder, enter() copies the path before the model's list, which this reference points
        // into, is cleared; the redraw that follows also deletes the activated row.
        if (row >= 0 && row < m_deps.model.items().size())
            m_deps.model.enter(m_deps.model.items()[row]);
    });
    connect(m_list, &QListWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // A click on empty space finds no item, which gives row -1 and so no menu.
        const int row = m_list->row(m_list->itemAt(at));
        if (row < 0 || row >= m_deps.model.items().size())
            return;
        // A copy, because the model may rebuild its list while the menu is open.
        const auto item = m_deps.model.items()[row];
        QMenu menu;
        if (item.isFolder)
            menu.addAction(QStringLiteral("Look inside"), this, [this, item] { m_deps.model.enter(item); });
        menu.addAction(QStringLiteral("Show in File Manager"), this, [this, item] {
            // A name that is not UTF-8 cannot travel to the file manager as a path: its folder is shown.
            const bool travels = fileNameBytes(item.path) == item.path.toUtf8();
            if (m_deps.reveal)
                m_deps.reveal({travels ? item.path : QFileInfo(item.path).path()});
        });
        menu.addAction(QStringLiteral("Move to Trash…"), this, [this, row] { trashRow(row); });
        // The position is relative to the viewport, not to the list's frame. exec() returns once
        // the menu has closed, so the menu can live on the stack.
        menu.exec(m_list->viewport()->mapToGlobal(at));
    });
    connect(&model, &FolderExplorerModel::changed, this, &FolderExplorerView::refresh);
    // The first drawing doesn't wait for a signal, so a model that already holds a folder shows at
    // once.
    refresh();
}

void FolderExplorerView::trashRow(int row) {
    if (row < 0 || row >= m_deps.model.items().size())
        return;
    // A copy, so the item named in the question is the one that is moved, even if the list is
    // rebuilt before the answer.
    const auto item = m_deps.model.items()[row];
    const QString title = QStringLiteral("Move \u201C%1\u201D to the Trash?").arg(shownFileName(item.name));
    const QString message = QStringLiteral("%1. You can put it back from the Trash.").arg(bytesText(item.bytes));
    std::function<bool(const QString&, const QString&, const QString&)> confirm;
    // The view's own callback takes two texts and the helper passes three, so this adapter drops
    // the last. Without a callback the helper receives an empty function.
    if (m_deps.confirm)
        confirm = [this](const QString& title, const QString& message, const QString&) { return m_deps.confirm(title, message); };
    if (FolderFavoritesView::confirmed(this, confirm, title, message, QStringLiteral("Move to Trash")))
        m_deps.model.trash(item);
}

void FolderExplorerView::refresh() {
    const FolderExplorerModel& model = m_deps.model;
    QStringList trail;
    // "/" has no file name of its own and would leave a blank step in the trail, so it is written
    // out.
    for (const QString& folder : model.trail())
        trail.append(folder == QLatin1String("/") ? QStringLiteral("/") : shownFileName(QFileInfo(folder).fileName()));
    m_trail->setText(trail.isEmpty() ? QStringLiteral("Choose a place to measure.")
                                     : trail.join(QStringLiteral(" › ")) + QStringLiteral("  —  ") + bytesText(model.currentBytes()));
    // The same condition under which goUp() moves, so the button isn't offered at the measured
    // root.
    m_up->setEnabled(model.current() && model.root() && *model.current() != *model.root());
    // Measure Again and Stop take turns: one is hidden while the other shows, depending on whether
    // a walk is running.
    m_again->setVisible(!model.scanning());
    m_again->setEnabled(model.root().has_value());
    m_stop->setVisible(model.scanning());
    // Running counts during a walk, the final count once a folder is open, and nothing without a
    // root. The note on unread parts waits for the walk to end.
    m_progress->setText(model.scanning() ? QStringLiteral("Measuring… %1, %2").arg(countedNoun(model.files(), QStringLiteral("file")), bytesText(model.measured()))
                        : model.root()   ? QStringLiteral("%1%2").arg(countedNoun(model.files(), QStringLiteral("file")), model.partial() ? QStringLiteral(", some could not be read") : QString())
                                         : QString());
    m_list->clear();
    // The model sorts by size with the largest first, so the first item sets the scale for the
    // bars.
    const qint64 largest = model.items().isEmpty() ? 0 : model.items().first().bytes;
    int shown = 0;
    for (const auto& item : model.items()) {
        // Rows past the limit are cut from the end, the smallest items, so the indexes of the rows
        // that remain still match the model's.
        if (++shown > rowLimit)
            break;
        // The largest item gets 20 blocks and the others their share, rounded down: 200 bytes
        // against 800 gives 5, and less than a twentieth gives none. When the largest is 0 the
        // division is skipped.
        const int share = largest > 0 ? int(20 * item.bytes / largest) : 0;
        // One arg() call fills in the three texts together, so a file name containing "%2" is
        // shown as it is and not taken for a placeholder.
        auto* row = new QListWidgetItem(QIcon::fromTheme(item.isFolder ? QStringLiteral("folder") : QStringLiteral("text-x-generic")),
                                        QStringLiteral("%1\t%2  %3").arg(shownFileName(item.name), bytesText(item.bytes), QString(share, QChar(0x2588))));
        m_list->addItem(row);
    }
    // The message outlasts moving between folders, as the model resets it when a new walk starts.
    m_message->setText(model.message().value_or(QString()));
}

} // namespace talvorn
