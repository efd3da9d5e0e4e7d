#include "TALVORN/shell/shortcutspage/ShortcutManagerView.h"

#include "TALVORN/kit/DSStatusStrip.h"
#include "TALVORN/kit/KitSegmentedControl.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V3OptionGroup.h"
#include "TALVORN/kit/V3Palette.h"
#include "TALVORN/shell/shortcutspage/ShortcutManagerModel.h"
#include "TALVORN/shell/shortcutspage/ShortcutRowView.h"
#include "TALVORN/kit/KitSearchField.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

namespace talvorn {

namespace {

constexpr int toolbarSpacing = 12;

// Showing a group lays out all its rows at once, even before the page is on screen; a group that is
// not hidden shows with the page anyway, so it is shown or hidden only when that changes.
void setShown(QWidget& widget, bool shown) {
    if (widget.isHidden() == shown)
        widget.setVisible(shown);
}

QStringList filterTitles() {
    QStringList titles;
    for (const ShortcutFilter filter : allShortcutFilters())
        titles.append(rawValue(filter));
    return titles;
}

int filterIndex(ShortcutFilter filter) {
    const auto filters = allShortcutFilters();
    return int(std::find(filters.begin(), filters.end(), filter) - filters.begin());
}

} // namespace

ShortcutManagerView::ShortcutManagerView(AppModel& model, QWidget* parent)
    : ShortcutManagerView(model, ShortcutManagerModel::standardSources(model), parent) {}

ShortcutManagerView::ShortcutManagerView(AppModel& model,
                                         std::vector<std::unique_ptr<ShortcutRowSource>> sources,
                                         QWidget* parent)
    : QWidget(parent)
    , m_pageModel(std::make_unique<ShortcutManagerModel>(model, std::move(sources))) {
    setMaximumWidth(maximumColumnWidth);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(columnSpacing);

    // The search field and the filter.
    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(toolbarSpacing);
    m_searchField = new KitSearchField(QStringLiteral("Search keyboard shortcuts"),
                                       QStringLiteral("Find an action or keys, such as super left"), this);
    m_filterControl = new KitSegmentedControl(filterTitles(), this);
    m_filterControl->setAccessibleName(QStringLiteral("Show"));
    toolbar->addWidget(m_searchField, 1);
    toolbar->addWidget(m_filterControl, 0, Qt::AlignVCenter);
    m_column->addLayout(toolbar);

    m_summary = new KitText(QString(), V3Palette::caption(), KitSystemColors::secondaryLabel(), this);
    m_column->addWidget(m_summary);

    m_bannerSlot = new QVBoxLayout;
    m_bannerSlot->setContentsMargins(0, 0, 0, 0);
    m_column->addLayout(m_bannerSlot);

    m_entries = new QWidget(this);
    m_groupsLayout = new QVBoxLayout(m_entries);
    m_groupsLayout->setContentsMargins(0, 0, 0, 0);
    m_groupsLayout->setSpacing(columnSpacing);
    auto* showAll =
        new V2Button(QStringLiteral("Show All"), std::nullopt, V2Button::Role::normal, V3Palette::accent());
    m_emptyState =
        new V2Empty(QStringLiteral("keyboard"),
                    QStringLiteral("No shortcut matches. Try another word or show all."), showAll, m_entries);
    m_groupsLayout->addWidget(m_emptyState);
    m_column->addWidget(m_entries);

    m_utilitiesNote = new QWidget(this);
    auto* utilities = new QHBoxLayout(m_utilitiesNote);
    utilities->setContentsMargins(0, 0, 0, 0);
    utilities->setSpacing(6);
    utilities->addWidget(new SymbolTile(QStringLiteral("info.circle"), V3Palette::caption().pixelSize(),
                                        KitSystemColors::secondaryLabel(), QSizeF(), m_utilitiesNote),
                         0, Qt::AlignTop);
    m_utilitiesText =
        new KitText(QString(), V3Palette::caption(), KitSystemColors::secondaryLabel(), m_utilitiesNote);
    utilities->addWidget(m_utilitiesText, 1);
    m_column->addWidget(m_utilitiesNote);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(toolbarSpacing);
    m_checkAgain = new V2Button(QStringLiteral("Check Again"), QStringLiteral("arrow.clockwise"),
                                V2Button::Role::normal, V3Palette::accent(), this);
    m_checkAgain->setToolTip(
        QStringLiteral("Try the shortcuts again after changing another app or a permission"));
    m_restoreDefaults =
        new V2Button(QStringLiteral("Restore Window Defaults…"), QStringLiteral("arrow.counterclockwise"),
                     V2Button::Role::normal, V3Palette::accent(), this);
    footer->addWidget(m_checkAgain);
    footer->addStretch(1);
    footer->addWidget(m_restoreDefaults);
    m_column->addLayout(footer);
    m_column->addStretch(1);

    // Command-F on this platform is Control-F: anywhere in the window showing the page, the search
    // field takes the keyboard.
    auto* find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WindowShortcut);

    ShortcutManagerModel* page = m_pageModel.get();
    connect(find, &QShortcut::activated, this,
            [this] { m_searchField->lineEdit()->setFocus(Qt::ShortcutFocusReason); });
    connect(m_searchField, &KitSearchField::textEdited, page, &ShortcutManagerModel::setQuery);
    connect(m_searchField, &KitSearchField::clearRequested, page, [page] { page->setQuery(QString()); });
    connect(m_filterControl, &KitSegmentedControl::currentIndexChanged, page, [page](int index) {
        const auto filters = allShortcutFilters();
        if (index >= 0 && index < int(filters.size()))
            page->setFilter(filters[std::size_t(index)]);
    });
    connect(showAll, &V2Button::clicked, page, &ShortcutManagerModel::showAll);
    connect(m_checkAgain, &V2Button::clicked, page, &ShortcutManagerModel::checkAgain);
    connect(m_restoreDefaults, &V2Button::clicked, page, &ShortcutManagerModel::requestRestoreWindowDefaults);

    connect(page, &ShortcutManagerModel::queryChanged, this,
            [this] { m_searchField->setText(m_pageModel->query()); });
    connect(page, &ShortcutManagerModel::filterChanged, this,
            [this] { m_filterControl->setCurrentIndex(filterIndex(m_pageModel->filter())); });
    connect(page, &ShortcutManagerModel::summaryChanged, this,
            [this] { m_summary->setText(m_pageModel->summary()); });
    connect(page, &ShortcutManagerModel::errorMessageChanged, this, &ShortcutManagerView::refreshErrorBanner);
    connect(page, &ShortcutManagerModel::isRecordingChanged, this, &ShortcutManagerView::refreshFooter);
    connect(page, &ShortcutManagerModel::canRestoreWindowDefaultsChanged, this,
            &ShortcutManagerView::refreshFooter);
    connect(page, &ShortcutManagerModel::utilitiesNoteChanged, this,
            &ShortcutManagerView::refreshUtilitiesNote);
    connect(page, &ShortcutManagerModel::hasVisibleEntriesChanged, this, &ShortcutManagerView::refreshGroups);
    connect(page, &ShortcutManagerModel::confirmRestoreChanged, this,
            &ShortcutManagerView::refreshConfirmation);

    ShortcutEntryListModel* list = page->rows();
    connect(list, &ShortcutEntryListModel::modelReset, this, &ShortcutManagerView::buildRows);
    connect(list, &ShortcutEntryListModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last) {
                for (int position = first.row(); position <= last.row(); ++position)
                    refreshRow(position);
                refreshGroups();
            });

    m_summary->setText(page->summary());
    buildRows();
    refreshErrorBanner();
    refreshFooter();
    refreshUtilitiesNote();
}

ShortcutManagerView::~ShortcutManagerView() {
    // Rows that are recording report their end to the page model while they go; the page model must
    // still be there to pass it on, and this view must no longer listen.
    disconnect(m_pageModel.get(), nullptr, this, nullptr);
    disconnect(m_pageModel->rows(), nullptr, this, nullptr);
    delete m_entries;
    m_rowViews.clear();
    m_rowGroups.clear();
    m_groups.clear();
}

void ShortcutManagerView::buildRows() {
    // The old groups leave the screen first, so a recorder in them reports its end before it goes.
    // That report may update the rows again; by then this view holds none of the old ones.
    const std::vector<V3OptionGroup*> oldGroups = std::exchange(m_groups, {});
    m_rowViews.clear();
    m_rowGroups.clear();
    for (V3OptionGroup* group : oldGroups) {
        group->hide();
        group->deleteLater();
    }

    ShortcutManagerModel* page = m_pageModel.get();
    const ShortcutEntryListModel* list = page->rows();
    V3OptionGroup* group = nullptr;
    QString groupTitle;
    for (int position = 0; position < list->rowCount(); ++position) {
        const ShortcutPageRow& row = list->row(position);
        if (!group || row.groupTitle != groupTitle) {
            groupTitle = row.groupTitle;
            group = new V3OptionGroup(groupTitle, std::nullopt, m_entries);
            m_groupsLayout->insertWidget(int(m_groups.size()), group);
            m_groups.push_back(group);
        }
        // Made inside its group: a row without a parent would show itself as a window of its own
        // for a moment, one per row, while the page is built.
        auto* view = new ShortcutRowView(row, group);
        group->addContent(view);
        connect(view, &ShortcutRowView::changeRequested, page,
                [page](const ShortcutActionID& action, const std::optional<KeyboardShortcut>& shortcut) {
                    page->apply(shortcut, action);
                });
        connect(view, &ShortcutRowView::recordingChanged, page, &ShortcutManagerModel::setShortcutRecording);
        connect(view, &ShortcutRowView::restoreDefaultRequested, page, &ShortcutManagerModel::restoreDefault);
        m_rowViews.push_back(view);
        m_rowGroups.push_back(group);
    }
    refreshGroups();
}

void ShortcutManagerView::refreshRow(int position) {
    if (position < 0 || position >= int(m_rowViews.size()))
        return;
    m_rowViews[std::size_t(position)]->display(m_pageModel->rows()->row(position));
}

void ShortcutManagerView::refreshGroups() {
    for (V3OptionGroup* group : m_groups) {
        bool listed = false;
        for (std::size_t position = 0; position < m_rowViews.size(); ++position)
            listed = listed ||
                     (m_rowGroups[position] == group && m_pageModel->rows()->row(int(position)).isVisible);
        setShown(*group, listed);
    }
    setShown(*m_emptyState, !m_pageModel->hasVisibleEntries());
}

void ShortcutManagerView::refreshErrorBanner() {
    if (m_errorBanner) {
        m_errorBanner->hide();
        m_errorBanner->deleteLater();
        m_errorBanner = nullptr;
    }
    const std::optional<QString>& message = m_pageModel->errorMessage();
    if (!message)
        return;
    auto* ok = new V2Button(QStringLiteral("OK"), std::nullopt, V2Button::Role::normal, V3Palette::accent());
    connect(ok, &V2Button::clicked, m_pageModel.get(), &ShortcutManagerModel::dismissError);
    m_errorBanner = new DSStatusStrip(DSStatusStrip::Tone::warning, *message, ok, this);
    m_bannerSlot->addWidget(m_errorBanner);
}

void ShortcutManagerView::refreshFooter() {
    m_checkAgain->setEnabled(!m_pageModel->isRecording());
    m_restoreDefaults->setEnabled(m_pageModel->canRestoreWindowDefaults());
    m_restoreDefaults->setToolTip(m_pageModel->canRestoreWindowDefaults() ? QString()
                                  : m_pageModel->isRecording()            ? QStringLiteral("Finish recording the shortcut first.")
                                                                          : QStringLiteral("The window shortcuts are already the defaults."));
}

void ShortcutManagerView::refreshUtilitiesNote() {
    const std::optional<QString> note = m_pageModel->utilitiesNote();
    m_utilitiesText->setText(note.value_or(QString()));
    m_utilitiesNote->setVisible(note.has_value());
}

void ShortcutManagerView::refreshConfirmation() {
    if (!m_pageModel->confirmRestore()) {
        if (m_confirmation)
            m_confirmation->close();
        return;
    }
    if (m_confirmation)
        return;
    auto* dialog = new QMessageBox(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setIcon(QMessageBox::Warning);
    dialog->setWindowTitle(QStringLiteral("Restore all default Window Management shortcuts?"));
    dialog->setText(QStringLiteral("Restore all default Window Management shortcuts?"));
    dialog->setInformativeText(
        QStringLiteral("This replaces the standard window action shortcuts. Custom regions, "
                       "Keep Awake, and Switcher shortcuts stay as they are."));
    QPushButton* restore =
        dialog->addButton(QStringLiteral("Restore Window Defaults"), QMessageBox::AcceptRole);
    dialog->addButton(QMessageBox::Cancel);
    dialog->setDefaultButton(QMessageBox::Cancel);
    ShortcutManagerModel* page = m_pageModel.get();
    connect(dialog, &QMessageBox::finished, page, [page, dialog, restore] {
        page->finishRestoreWindowDefaults(dialog->clickedButton() == restore);
    });
    m_confirmation = dialog;
    dialog->open();
}

} // namespace talvorn
