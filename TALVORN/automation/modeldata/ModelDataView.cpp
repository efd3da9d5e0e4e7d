/*
 * Builds the Model Data page and keeps it in step with its controller. The constructor creates the
 * page's widgets once; after that refreshTable ranks the report's items into m_ranked and fills
 * the table, and refresh sets the texts, visibility and enabling around it. Table rows and
 * m_ranked share their indexes, so refreshTable must run before refresh whenever the report,
 * metric, filter or query changes. Buttons send commands to the controller, whose signals lead
 * back to these two functions. The folder and export file choosers can be replaced through the
 * dependencies.
 */
#include "TALVORN/automation/modeldata/ModelDataView.h"

#include "TALVORN/automation/modeldata/ModelDataController.h"
#include "TALVORN/kit/KitAnnouncement.h"
#include "TALVORN/kit/FolderPanel.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitSegmentedControl.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/TalvornMetric.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V3Palette.h"

#include "platform/appearance/Appearance.h"
#include "TALVORN/kit/CountedNoun.h"

#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QSaveFile>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// The segmented control's titles are made from this array and its index is looked up in it, so the
// order here is the order on the page.
constexpr ModelDataFilter filters[] = {ModelDataFilter::candidates, ModelDataFilter::repositories, ModelDataFilter::files};

KitText* caption(const QString& text, QWidget* parent, bool secondary = true) {
    auto* label = new KitText(text, V3Palette::caption(),
                              secondary ? KitSystemColors::secondaryLabel() : KitSystemColors::label(), parent);
    return label;
}

KitText* headline(const QString& text, QWidget* parent) {
    return new KitText(text, KitFont::make(13, QFont::DemiBold), KitSystemColors::label(), parent);
}

QString sizeText(const DiskSpaceSize& size, DiskSpaceMetric metric) {
    return displayText(size, metric);
}

// The title of a disclosure: a chevron (right while closed, down while open) and the title; a click
// shows or hides what it discloses.
class ModelDataDisclosure final : public QAbstractButton {
public:
    ModelDataDisclosure(const QString& title, QWidget* content, bool open, QWidget* parent)
        : QAbstractButton(parent), m_content(content) {
        setCheckable(true);
        setChecked(open);
        setText(title);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The connection below is made after setChecked, so its signal has not reached the
        // content; the opening state must be set by hand.
        content->setVisible(open);
        connect(this, &QAbstractButton::toggled, content, &QWidget::setVisible);
    }
    QSize sizeHint() const override {
        const QFontMetrics metrics(font13());
        // The added width is for the chevron and the gap of 8 that paintEvent leaves before the
        // title. The height has a floor of 16 for small fonts, plus 4 as a margin.
        return {metrics.horizontalAdvance(text()) + 24, std::max(metrics.height(), 16) + 4};
    }

protected:
    // QAbstractButton draws nothing of its own, so the whole look is made here. Colours are
    // resolved at each painting, so a repaint after a change of appearance picks up the new ones.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto look = KitEnvironment::appearance(this);
        const qreal side = KitSymbols::sideForFont(11);
        KitSymbols::paint(painter, QRectF(0, (height() - side) / 2, side, side),
                          isChecked() ? u"chevron.down" : u"chevron.right", side, KitSystemColors::secondaryLabel().resolve(look));
        painter.setFont(font13());
        painter.setPen(KitSystemColors::label().resolve(look));
        painter.drawText(QRectF(side + 8, 0, width() - side - 8, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    static QFont font13() { return KitFont::make(13, QFont::DemiBold); }
    QWidget* m_content;
};

} // namespace

// The controller is taken from m_deps, not from the parameter, which has been moved from by then;
// m_deps must therefore be initialized first.
ModelDataView::ModelDataView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent), m_deps(std::move(dependencies)), m_controller(m_deps.controller) {
    setObjectName(QStringLiteral("ModelDataView"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // m_off and m_on share the outer layout, and refresh shows one of the two.
    m_off = new V2Empty(QStringLiteral("externaldrive"),
                        QStringLiteral("Model Data Is Off. Enable Model Data to locate common model stores and measure a folder you choose."),
                        nullptr, this);
    outer->addWidget(m_off);
    m_on = new QWidget(this);
    outer->addWidget(m_on);
    auto* column = new QVBoxLayout(m_on);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // The action row.
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    m_chooseButton = KitBorderedButton::acting(QStringLiteral("Choose Folder…"), this, [this] { chooseFolder(); });
    m_cancelButton = KitBorderedButton::acting(QStringLiteral("Cancel"), this, [this] { m_controller.cancelScan(); });
    // Qt ignores the shortcut of a hidden button, and refresh hides this one when nothing is
    // running, so the keys act during work only.
    m_cancelButton->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Period));
    // Repeats the scan from the reference and kind the controller holds, with no path.
    // chooseFolder does the opposite and gives just a path.
    m_againButton = KitBorderedButton::acting(QStringLiteral("Scan Again"), this, [this] {
        if (m_controller.selectedFolder())
            m_controller.scan(std::nullopt, m_controller.selectedFolder(), m_controller.selectedKind());
    });
    m_clearButton = KitBorderedButton::acting(QStringLiteral("Clear Results"), this, [this] { m_controller.clearResults(); });
    for (QAbstractButton* button : {m_chooseButton, m_cancelButton, m_againButton, m_clearButton})
        actions->addWidget(button);
    actions->addStretch();
    actions->addWidget(caption(QStringLiteral("Size"), m_on, false));
    m_metric = new KitPicker({toString(DiskSpaceMetric::logical), toString(DiskSpaceMetric::allocated)}, m_on);
    m_metric->setFixedWidth(215);
    connect(m_metric, &KitPicker::activated, this, [this](int index) {
        // Index 1 is the second title given to the picker above. refresh maps the metric back to
        // an index in the same way, so the two must change together.
        m_controller.setMetric(index == 1 ? DiskSpaceMetric::allocated : DiskSpaceMetric::logical);
    });
    actions->addWidget(m_metric);
    column->addLayout(actions);

    // Known locations.
    auto* locations = new QWidget(m_on);
    auto* rows = new QVBoxLayout(locations);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);
    auto* disclosed = new QWidget(locations);
    auto* known = new QVBoxLayout(disclosed);
    known->setContentsMargins(0, 10, 0, 0);
    known->setSpacing(12);
    // The content is made before its title because the disclosure's constructor sets the content's
    // visibility at once. The layout below still puts the title on top.
    m_locationsDisclosure = new ModelDataDisclosure(QStringLiteral("Known Locations"), disclosed, true, locations);
    rows->addWidget(m_locationsDisclosure);
    rows->addWidget(disclosed);
    auto* note = new QHBoxLayout;
    note->addWidget(caption(QStringLiteral("Conventional locations can be changed in their applications. Check reads folder "
                                           "metadata; it does not scan contents."),
                            disclosed),
                    1);
    m_checkButton = KitBorderedButton::acting(QStringLiteral("Check Locations"), this, [this] { m_controller.checkLocations(); });
    note->addWidget(m_checkButton);
    known->addLayout(note);
    // The rows are built once. The status text and the button are stored with their kind, so
    // refresh can update them without rebuilding the row.
    for (ModelStoreKind kind : allModelStoreKinds()) {
        auto* row = new QHBoxLayout;
        auto* texts = new QVBoxLayout;
        texts->setSpacing(3);
        texts->addWidget(headline(toString(kind), disclosed));
        texts->addWidget(caption(QStringLiteral("~/") + modelStoreRelativePath(kind), disclosed, false));
        texts->addWidget(caption(modelStoreNote(kind), disclosed));
        row->addLayout(texts, 1);
        auto* trailing = new QVBoxLayout;
        trailing->setSpacing(4);
        KitText* status = caption(QStringLiteral("Not checked"), disclosed, false);
        status->setAlignment(Qt::AlignRight);
        status->setMaximumWidth(250);
        trailing->addWidget(status);
        // kind is captured by value, since the loop variable is gone when the button is clicked.
        // The refresh at the end of the constructor disables the button unless a check has found a
        // reference to scan.
        auto* scan = KitBorderedButton::acting(QStringLiteral("Scan ") + toString(kind), this,
                                               [this, kind] { m_controller.scanLocation(kind); });
        trailing->addWidget(scan, 0, Qt::AlignRight);
        row->addLayout(trailing);
        known->addLayout(row);
        m_locationStatus.append({kind, status});
        m_scanButtons.append({kind, scan});
    }
    column->addWidget(locations);

    // These lines and the empty state share the column with the report, and refresh shows those
    // that fit the present state.
    m_busy = caption(QString(), m_on, false);
    column->addWidget(m_busy);
    m_scanning = caption(QString(), m_on);
    column->addWidget(m_scanning);
    m_message = new KitText(QString(), V3Palette::body(), KitSystemColors::label(), m_on);
    column->addWidget(m_message);
    m_error = new KitText(QString(), V3Palette::body(), KitSystemColors::red(), m_on);
    column->addWidget(m_error);
    m_empty = new V2Empty(QStringLiteral("externaldrive"),
                          QStringLiteral("Find Local Model Data. Check the common locations above, or choose a custom model "
                                         "folder. Scans read metadata and leave files unchanged."),
                          nullptr, m_on);
    m_empty->setMinimumHeight(180);
    column->addWidget(m_empty);

    // The report.
    m_reportBox = new QWidget(m_on);
    auto* report = new QVBoxLayout(m_reportBox);
    report->setContentsMargins(0, 0, 0, 0);
    report->setSpacing(10);
    auto* top = new QHBoxLayout;
    m_root = headline(QString(), m_reportBox);
    m_root->setMaxLines(2);
    top->addWidget(m_root, 1);
    m_exportButton = KitBorderedButton::acting(QStringLiteral("Export Report…"), this, [this] { exportReport(); });
    m_exportButton->setToolTip(
        QStringLiteral("Export the selected folder path, scanned names, sizes, and ownership estimates as JSON"));
    top->addWidget(m_exportButton);
    report->addLayout(top);
    m_status = caption(QString(), m_reportBox);
    report->addWidget(m_status);
    m_whileBusy = caption(QStringLiteral("Showing the last completed result while new work runs."), m_reportBox, false);
    report->addWidget(m_whileBusy);
    auto* totals = new QHBoxLayout;
    totals->setSpacing(12);
    // Indigo, the system's, in both appearances.
    const AdaptiveColor indigo{QColor(0x5856D6), QColor(0x5E5CE6), QColor(0x3634A3), QColor(0x7D7AFF)};
    m_logicalTotal = new TalvornMetric(QStringLiteral("Folder Logical Size"), QString(), QStringLiteral("All scanned regular files"),
                                       QStringLiteral("doc"), indigo, m_reportBox);
    m_allocatedTotal = new TalvornMetric(QStringLiteral("Folder Allocated Size"), QString(), QStringLiteral("Reported file blocks"),
                                         QStringLiteral("internaldrive"), indigo, m_reportBox);
    totals->addWidget(m_logicalTotal, 1);
    totals->addWidget(m_allocatedTotal, 1);
    report->addLayout(totals);
    m_owner = headline(QString(), m_reportBox);
    report->addWidget(m_owner);
    m_evidence = new KitText(QString(), V3Palette::body(), KitSystemColors::label(), m_reportBox);
    report->addWidget(m_evidence);
    report->addWidget(caption(QStringLiteral("Shared use is unverified. These results do not establish that any file is safe "
                                             "to delete. Allocated size is not reclaimable space; hard links and cloned blocks "
                                             "may be counted more than once."),
                              m_reportBox));
    m_details = caption(QString(), m_reportBox);
    // Starts closed, so the constructor hides m_details. refresh keeps filling the text while it
    // is hidden, and opening it needs no further work.
    m_detailsDisclosure = new ModelDataDisclosure(QStringLiteral("Scan Details"), m_details, false, m_reportBox);
    report->addWidget(m_detailsDisclosure);
    report->addWidget(m_details);

    auto* controls = new QHBoxLayout;
    QStringList titles;
    for (ModelDataFilter filter : filters)
        titles.append(toString(filter));
    m_filters = new KitSegmentedControl(titles, m_reportBox);
    m_filters->setMaximumWidth(430);
    connect(m_filters, &KitSegmentedControl::currentIndexChanged, this, [this](int index) {
        // Keeps an index outside the titles, such as -1 for no segment, from reading past the
        // array.
        if (index >= 0 && index < int(std::size(filters)))
            setFilter(filters[index]);
    });
    controls->addWidget(m_filters);
    m_search = new QLineEdit(m_reportBox);
    m_search->setPlaceholderText(QStringLiteral("Search ranked items"));
    m_search->setClearButtonEnabled(true);
    connect(m_search, &QLineEdit::textChanged, this, &ModelDataView::setQuery);
    // Ctrl+F anywhere on the page goes to the search, while there is a report to search.
    auto* find = new QShortcut(QKeySequence::Find, this);
    // Limits the shortcut to focus within this page, so it does not take Ctrl+F from other parts
    // of the window.
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        // The field is not hidden by itself; refresh hides m_reportBox or m_on around it.
        // isVisibleTo takes those parents into account, where a test of the field's own flag would
        // not.
        if (m_search->isVisibleTo(this)) {
            m_search->setFocus(Qt::ShortcutFocusReason);
            m_search->selectAll();
        }
    });
    controls->addWidget(m_search, 1);
    report->addLayout(controls);
    m_shownCount = caption(QString(), m_reportBox);
    report->addWidget(m_shownCount);
    m_table = new QTableWidget(0, 4, m_reportBox);
    m_table->setHorizontalHeaderLabels({QStringLiteral("Relative Path"), QStringLiteral("Kind"), QStringLiteral("Probable Owner"),
                                        QStringLiteral("Size")});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setTextElideMode(Qt::ElideMiddle);
    m_table->verticalHeader()->hide();
    m_table->setFixedHeight(300);
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_table->setColumnWidth(1, 175);
    m_table->setColumnWidth(2, 135);
    m_table->setColumnWidth(3, 100);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_table, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // For a scroll area the signal's position is in viewport coordinates, as rowAt expects, so
        // the header's height needs no correction. Below the last row rowAt gives -1 and no menu
        // opens.
        const int row = m_table->rowAt(at.y());
        if (row < 0)
            return;
        QMenu* menu = makeRowMenu(row, m_table);
        // popup returns at once, so the menu must outlive this function; it deletes itself when
        // closed.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_table->viewport()->mapToGlobal(at));
    });
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (const auto item = itemAt(row))
            m_controller.reveal(*item);
    });
    // Calls refresh alone: a new selection does not change the ranking, and refilling the table
    // from its own selection signal would disturb the selection being made.
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &ModelDataView::refresh);
    report->addWidget(m_table);
    m_selectedBox = new QWidget(m_reportBox);
    auto* selected = new QVBoxLayout(m_selectedBox);
    selected->setContentsMargins(0, 0, 0, 0);
    auto* selectedRow = new QHBoxLayout;
    selectedRow->addWidget(KitBorderedButton::acting(QStringLiteral("Reveal in File Manager"), this, [this] { revealSelected(); }));
    selectedRow->addWidget(KitBorderedButton::acting(QStringLiteral("Copy Scanned Path"), this, [this] {
        if (const auto item = itemAt(m_table->currentRow()))
            m_controller.copyPath(*item);
    }));
    m_selectedSize = caption(QString(), m_selectedBox, false);
    selectedRow->addWidget(m_selectedSize, 1);
    selected->addLayout(selectedRow);
    m_selectedEvidence = new KitText(QString(), V3Palette::body(), KitSystemColors::label(), m_selectedBox);
    selected->addWidget(m_selectedEvidence);
    report->addWidget(m_selectedBox);
    column->addWidget(m_reportBox);
    column->addStretch();

    // The table goes first, because refresh reads the number of shown items and the selected item
    // from m_ranked.
    connect(&m_controller, &ModelDataController::stateChanged, this, [this] {
        refreshTable();
        refresh();
    });
    // Progress and messages leave the ranking as it is, so these signals skip the costlier
    // refilling of the table.
    connect(&m_controller, &ModelDataController::progressChanged, this, &ModelDataView::refresh);
    connect(&m_controller, &ModelDataController::messageChanged, this, &ModelDataView::refresh);
    // The metric changes both the order of the rows and the sizes in the last column, so the table
    // has to be filled again.
    connect(&m_controller, &ModelDataController::metricChanged, this, [this] {
        refreshTable();
        refresh();
    });
    // Brings the page to the controller's present state, as the signals above report later changes
    // only.
    refreshTable();
    refresh();
}

bool ModelDataView::event(QEvent* event) {
    // The base class goes first, so the layout has handled the event before its height is asked
    // for.
    const bool handled = QWidget::event(event);
    // Never squeezed below what the wrapping texts need at this width: the module page's scroll view
    // would otherwise press the rows together rather than scroll.
    if ((event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) && layout()) {
        // Wrapped text needs more height at less width: a caption of two lines at 600 pixels may
        // take three at 400. The height must therefore be worked out for the current width, not
        // taken from the size hint.
        const int needed = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width())
                                                         : layout()->totalSizeHint().height();
        // An unchanged height is not set again, which keeps the page from starting another round
        // of layout for nothing.
        if (needed != minimumHeight())
            setMinimumHeight(needed);
    }
    return handled;
}

// Gives the first button below the page whose title matches exactly, hidden ones and disclosure
// titles included, or null if there is none.
QAbstractButton* ModelDataView::button(const QString& title) const {
    for (QAbstractButton* candidate : findChildren<QAbstractButton*>())
        if (candidate->text() == title)
            return candidate;
    return nullptr;
}

KitText* ModelDataView::locationStatus(ModelStoreKind kind) const {
    for (const auto& [k, text] : m_locationStatus)
        if (k == kind)
            return text;
    return nullptr;
}

void ModelDataView::chooseFolder() {
    std::optional<QString> folder;
    // A chooser given in the dependencies takes the place of the panel, so a folder can be
    // supplied without opening a dialog.
    if (m_deps.chooseFolder) {
        folder = m_deps.chooseFolder();
    } else {
        folder = FolderPanel{QStringLiteral("Choose one local model store or data folder. TALVORN reads metadata without "
                                            "changing files."),
                             QStringLiteral("Scan Folder")}
                     .choose(this);
    }
    // A cancelled choice or an empty path leaves the search, the selection and the present report
    // as they were.
    if (!folder || folder->isEmpty())
        return;
    // An old query would filter the new result, and refreshTable would try to select the old path
    // again. Clearing the field also empties m_query, through textChanged and setQuery.
    m_search->clear();
    m_table->clearSelection();
    // Only a path is known for a folder picked by hand, so the reference and the kind stay empty.
    m_controller.scan(*folder, std::nullopt, std::nullopt);
}

void ModelDataView::exportReport() {
    // The document is made before a file is asked for. A report that is too large is refused
    // without a dialog, and the file holds the report as it was at the click, even if the
    // controller's changes while the dialog is open.
    const auto data = m_controller.exportReportData();
    if (!data) {
        m_exportError = errorDescription(data.error());
        refresh();
        return;
    }
    // The document could be made, so an earlier refusal no longer applies.
    m_exportError.reset();
    std::optional<QString> target;
    if (m_deps.chooseExportFile) {
        target = m_deps.chooseExportFile();
    } else {
        const QString chosen = QFileDialog::getSaveFileName(this, QStringLiteral("Export Report"),
                                                            QStringLiteral("TALVORN-Model-Data.json"),
                                                            QStringLiteral("JSON (*.json)"));
        if (!chosen.isEmpty())
            target = chosen;
    }
    // Cancelling the dialog is not an error, so the controller is told nothing.
    if (!target)
        return;
    // The user named this file in the save dialog, which asked before replacing one there.
    QSaveFile file(*target);
    // The steps run in this order and stop at the first failure. After a short write commit is not
    // reached, and the temporary file is thrown away when file goes out of scope.
    if (!file.open(QIODevice::WriteOnly) || file.write(*data) != data->size() || !file.commit()) {
        // Failures in writing go to the controller, as success does. A refused document is kept in
        // m_exportError by the page itself.
        m_controller.finishExport(std::unexpected(file.errorString() + QLatin1Char('.')));
        return;
    }
    m_controller.finishExport(*target);
}

void ModelDataView::setFilter(ModelDataFilter filter) {
    m_filter = filter;
    refreshTable();
    refresh();
}

void ModelDataView::setQuery(const QString& query) {
    m_query = query;
    // setText emits textChanged, which calls this function again. In that inner call the texts are
    // equal, so it goes no further; when the user types, they are equal from the start.
    if (m_search->text() != query)
        m_search->setText(query);
    refreshTable();
    refresh();
}

// Accepts whatever row the table reports, including -1 for no current row. The item is returned as
// a copy, so it stays valid when refreshTable replaces m_ranked.
std::optional<ModelDataItem> ModelDataView::itemAt(int row) const {
    if (row < 0 || row >= m_ranked.size())
        return std::nullopt;
    return m_ranked[row];
}

QStringList ModelDataView::shownPaths() const {
    QStringList paths;
    for (const ModelDataItem& item : m_ranked)
        paths.append(item.entry.relativePath);
    return paths;
}

void ModelDataView::selectRow(int row) {
    m_table->selectRow(row);
    // Reveal and copy read currentRow, so the row has to be current as well as selected.
    m_table->setCurrentCell(row, 0);
    // From the search to the table, so that Return then reveals the row.
    if (m_search->hasFocus())
        m_table->setFocus(Qt::OtherFocusReason);
}

// The result tells keyPressEvent whether the key was used. Nothing is revealed without a current
// row or while the controller is busy.
bool ModelDataView::revealSelected() {
    const auto item = itemAt(m_table->currentRow());
    if (!item || m_controller.isBusy())
        return false;
    m_controller.reveal(*item);
    return true;
}

void ModelDataView::keyPressEvent(QKeyEvent* event) {
    // Return is the page's default action, as "Reveal in File Manager", but not while typing a search:
    // the field passes Return on to the page.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier
        && !m_search->hasFocus() && revealSelected()) {
        event->accept();
        return;
    }
    // Keys not used above go on to the base class, including a Return with no row to reveal, so a
    // parent can still handle them.
    QWidget::keyPressEvent(event);
}

// For a row without an item the menu comes back empty, not null, so callers need no check.
QMenu* ModelDataView::makeRowMenu(int row, QWidget* parent) {
    auto* menu = new QMenu(parent);
    const auto item = itemAt(row);
    if (!item)
        return menu;
    // The lambda holds its own copy of the item, so the action still concerns the row that was
    // clicked if the table is refilled while the menu is open. With the menu as context, the
    // connection ends with it.
    QAction* reveal = menu->addAction(QStringLiteral("Reveal in File Manager"), menu, [this, item] { m_controller.reveal(*item); });
    // Set once, when the menu is made; an open menu does not follow later changes of the busy
    // state.
    reveal->setEnabled(!m_controller.isBusy());
    menu->addAction(QStringLiteral("Copy Scanned Path"), menu, [this, item] { m_controller.copyPath(*item); });
    return menu;
}

void ModelDataView::refreshTable() {
    // The path must be read before m_ranked is replaced below, since the table's current row still
    // refers to the old ranking.
    const QString selected = itemAt(m_table->currentRow()) ? itemAt(m_table->currentRow())->entry.relativePath : QString();
    m_ranked = m_controller.report() ? m_controller.report()->rankedItems(m_filter, m_controller.metric(), m_query)
                                     : QList<ModelDataItem>{};
    // Setting rows and selecting would emit itemSelectionChanged, and its refresh would run on a
    // half-filled table. Callers run refresh themselves afterwards, which makes up for the blocked
    // signal.
    const QSignalBlocker blocker(m_table);
    m_table->setRowCount(int(m_ranked.size()));
    int reselect = -1;
    for (int row = 0; row < m_ranked.size(); ++row) {
        const ModelDataItem& item = m_ranked[row];
        auto* path = new QTableWidgetItem(item.entry.relativePath);
        path->setToolTip(item.entry.relativePath);
        // The table owns its items, and setItem deletes the one it replaces, so old rows need no
        // clearing first.
        m_table->setItem(row, 0, path);
        m_table->setItem(row, 1, new QTableWidgetItem(item.kind));
        m_table->setItem(row, 2, new QTableWidgetItem(item.probableOwner));
        auto* size = new QTableWidgetItem(sizeText(item.entry.size, m_controller.metric()));
        size->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_table->setItem(row, 3, size);
        // The selection follows the path, not the row number: a file in row 4 by logical size may
        // stand in row 1 by allocated size.
        if (item.entry.relativePath == selected)
            reselect = row;
    }
    if (reselect >= 0)
        selectRow(reselect);
    else
        m_table->clearSelection();
}

// Sets the widgets from the controller's present state instead of tracking what changed, so it can
// follow whichever signal came and be repeated without harm.
void ModelDataView::refresh() {
    const bool on = m_controller.isEnabled();
    const bool busy = m_controller.isBusy();
    m_off->setVisible(!on);
    m_on->setVisible(on);
    m_chooseButton->setEnabled(!busy);
    // Cancel takes the place of Scan Again and Clear Results while work is running.
    m_cancelButton->setVisible(busy);
    m_againButton->setVisible(!busy);
    m_clearButton->setVisible(!busy);
    m_againButton->setEnabled(m_controller.selectedFolder().has_value());
    // There is something to clear if a report, a checked location or a chosen folder is left.
    m_clearButton->setEnabled(m_controller.report() || !m_controller.locations().isEmpty() || m_controller.selectedFolder());
    m_metric->setCurrentIndex(m_controller.metric() == DiskSpaceMetric::allocated ? 1 : 0);
    m_checkButton->setEnabled(!busy);
    for (const auto& [kind, status] : m_locationStatus) {
        const auto found = std::ranges::find(m_controller.locations(), kind, &ModelStoreLocation::kind);
        const bool has = found != m_controller.locations().end();
        // The store the report was made of is no longer "not scanned": the check's word gives way to the scan's.
        const auto& report = m_controller.report();
        // The tests must stay in this order: found may be the end of the list, and the reference
        // and the report may both be empty. The folders are compared by identity rather than by
        // path text.
        const bool scanned = has && found->reference && report && report->scan.root.identity == found->reference->identity;
        const QString said = !scanned ? (has ? found->status : QString())
                             : report->scan.isIncomplete() ? QStringLiteral("Available · partly scanned")
                                                           : QStringLiteral("Available · scanned");
        // A checked store gets two lines, its state and the local time of the check, even if the
        // state now comes from a later scan.
        status->setText(has ? said + QLatin1Char('\n') + QLocale().toString(found->checkedAt.toLocalTime().time(), QLocale::ShortFormat)
                            : QStringLiteral("Not checked"));
        for (const auto& [scanKind, scan] : m_scanButtons)
            if (scanKind == kind)
                scan->setEnabled(!busy && has && found->reference.has_value());
    }
    m_busy->setVisible(busy);
    m_busy->setText(m_controller.isCheckingLocations()
                        ? QStringLiteral("Checking three locations…")
                        : QStringLiteral("Read %1 · %2").arg(countedNoun(m_controller.progress().entries, QStringLiteral("item")),
                                                                          countedNoun(m_controller.progress().files, QStringLiteral("file"))));
    // Checking the locations counts as busy too, but no folder is being scanned then, so a folder
    // chosen earlier must not be named here.
    m_scanning->setVisible(busy && !m_controller.isCheckingLocations() && m_controller.selectedFolder());
    if (m_controller.selectedFolder())
        m_scanning->setText(QStringLiteral("Scanning: ") + m_controller.selectedFolder()->lastKnownPath);
    KitAnnouncement::showMessage(*m_message, m_controller.message());
    m_error->setVisible(m_exportError.has_value());
    m_error->setText(m_exportError.value_or(QString()));

    const auto& report = m_controller.report();
    m_empty->setVisible(!report);
    m_reportBox->setVisible(report.has_value());
    // What follows reads the report. Without one the texts below keep their old content, which is
    // hidden along with m_reportBox.
    if (!report)
        return;
    const DiskSpaceSnapshot& scan = report->scan;
    const bool incomplete = scan.isIncomplete();
    m_root->setText(scan.root.lastKnownPath);
    m_exportButton->setEnabled(!busy);
    // The four values go in with a single arg call, which fills the places in one pass. A percent
    // sign in a formatted date would not be taken for another place.
    m_status->setText(QStringLiteral("%1 %2 · %3 · %4")
                          .arg(incomplete ? QStringLiteral("Partial scan") : QStringLiteral("Scanned"),
                               QLocale().toString(scan.completedAt.toLocalTime(), QLocale::ShortFormat),
                               countedNoun(scan.fileCount, QStringLiteral("file")),
                               countedNoun(scan.directoryCount, QStringLiteral("folder"))));
    // A report stays on the page while the next scan runs, so this line marks it as the older
    // result.
    m_whileBusy->setVisible(busy);
    // Both totals are shown whatever metric is picked; the picker affects the table and the
    // selected item's size.
    m_logicalTotal->value()->setText(sizeText(scan.size, DiskSpaceMetric::logical));
    m_allocatedTotal->value()->setText(sizeText(scan.size, DiskSpaceMetric::allocated));
    m_owner->setText(QStringLiteral("Probable Manager: ") + report->probableOwner());
    m_evidence->setText(report->ownerEvidence());
    m_detailsDisclosure->setText(QStringLiteral("Scan Details%1").arg(incomplete ? QStringLiteral(" · Incomplete Coverage") : QString()));
    // sizeHint measures the title, which may just have changed its length, so the layout has to
    // ask for it again.
    m_detailsDisclosure->updateGeometry();
    // The first two lines are there for each report; those after them join only when the scan
    // gives cause.
    QStringList details{
        QStringLiteral("Up to 100,000 entries and 64 folder levels. Hidden files and packages are included; AppleDouble "
                       "sidecars count in totals but are omitted from the item lists. Links, special files, and other "
                       "mounted filesystems are not traversed."),
        QStringLiteral("Skipped: %1 links, %2 special items, %3 mounted locations. %4 read issues.")
            .arg(scan.skippedLinks)
            .arg(scan.skippedSpecial)
            .arg(scan.skippedMounts)
            .arg(scan.issueCount)};
    if (scan.limitReached)
        details.append(QStringLiteral("An item or depth limit was reached. Choose a smaller folder for more complete coverage."));
    if (scan.size.unknownAllocated >= 1)
        details.append(QStringLiteral("Allocated size is unknown for %1; only known blocks are included.").arg(countedNoun(scan.size.unknownAllocated, QStringLiteral("file"))));
    if (scan.size.overflow)
        details.append(QStringLiteral("A size exceeded the numeric limit. Totals are lower bounds."));
    details.append(scan.issues);
    m_details->setText(details.join(QLatin1Char('\n')));
    // The first number is counted after the limit and the search: 250 candidates with a limit of
    // 100 and no query read as 100 shown.
    m_shownCount->setText(QStringLiteral("%1 shown. Candidates come from the largest %2 files and folders by each size metric; "
                                         "smaller models may be absent. Search covers the ranked list. Repository and package "
                                         "totals overlap their files.")
                              .arg(m_ranked.size())
                              .arg(scan.largestLimit));
    const auto selected = itemAt(m_table->currentRow());
    // clearSelection leaves the table's current row in place, so a current row alone does not
    // prove a selection. The second test hides the box in that case.
    m_selectedBox->setVisible(selected.has_value() && !m_table->selectedItems().isEmpty());
    if (selected) {
        // Gives the exact number of bytes in the picked metric, beside the formatted size in the
        // table.
        const qint64 bytes = sizeIn(selected->entry.size, m_controller.metric());
        m_selectedSize->setText(QStringLiteral("%1 bytes%2").arg(QLocale().toString(bytes),
                                                                  selected->entry.isPartial ? QStringLiteral(" · partial folder") : QString()));
        m_selectedEvidence->setText(selected->evidence);
    }
}

} // namespace talvorn
