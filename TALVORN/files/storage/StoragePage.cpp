/*
 * Shows how the disk is used, what could be freed and the largest items, and gives access to the
 * folder explorer and the duplicate finder as further screens of one stack. The controller owns
 * the figures: buttons call it, it emits changed(), and refresh() redraws the overview from its
 * current state. When a cleanup plan appears there, refresh() schedules review(), which asks the
 * user and hands the plan back to be carried out or dismissed. The cards and the largest items are
 * rebuilt on each refresh, so their buttons carry copies of the spot or path they act on.
 */
#include "TALVORN/files/storage/StoragePage.h"

#include "TALVORN/files/duplicates/DuplicateController.h"
#include "TALVORN/files/duplicates/DuplicatesWorkspace.h"
#include "TALVORN/files/duplicates/FileNameText.h"
#include "TALVORN/files/storage/FolderExplorerModel.h"
#include "TALVORN/files/storage/FolderExplorerView.h"
#include "TALVORN/files/storage/StorageOverviewController.h"
#include "TALVORN/files/studio/StudioLayouts.h"
#include "TALVORN/kit/DSCategory.h"
#include "TALVORN/kit/DSIconBadge.h"
#include "TALVORN/kit/EqualGrid.h"
#include "TALVORN/kit/HomeAbbreviatedPath.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/kit/KitPanelPieces.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2BigChoice.h"
#include "TALVORN/vocabulary/TalvornDestination.h"

#include <QColor>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// Decimal units with one decimal place: 1,500,000 bytes read as 1.5 MB in an English locale.
QString bytesText(qint64 bytes) {
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

// There is no default case, so a compiler with switch warnings on can point out a group added
// without a title.
QString groupTitle(StorageSpot::Group group) {
    switch (group) {
    case StorageSpot::Group::apps:
        return QStringLiteral("Apps");
    case StorageSpot::Group::media:
        return QStringLiteral("Pictures, music & videos");
    case StorageSpot::Group::developer:
        return QStringLiteral("Developer");
    case StorageSpot::Group::caches:
        return QStringLiteral("Caches & logs");
    case StorageSpot::Group::models:
        return QStringLiteral("AI models");
    case StorageSpot::Group::personal:
        return QStringLiteral("Your folders");
    }
    return {};
}

// Steps around the colour wheel by sevenths: index 2 gives hue 0.286. The index must stay between
// 0 and 7, or the hue leaves the range QColor accepts.
QColor groupColor(int index) {
    return QColor::fromHsvF(float(index) / 7.0f, 0.62f, 0.92f);
}

QLabel* sectionTitle(const QString& text) {
    auto* label = new QLabel(text);
    label->setFont(KitFont::make(15, QFont::Bold));
    return label;
}

} // namespace

// The disk bar: one segment per group of measured spots, then what no spot accounts for, then free.
class StorageDiskBar final : public QWidget {
public:
    struct Part {
        QString title;
        qint64 bytes;
        QColor color;
    };
    // Written directly by refresh(), which must call update() afterwards, as nothing here notices
    // a change.
    QList<Part> parts;
    qint64 total = 0;

    StorageDiskBar() { setFixedHeight(22); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bar = rect();
        QPainterPath clip;
        clip.addRoundedRect(bar, 6, 6);
        // The clip rounds the outer corners of the segments, which are drawn as plain rectangles.
        painter.setClipPath(clip);
        // Painted first over the full width; whatever the segments leave uncovered reads as free
        // space.
        painter.fillRect(bar, palette().color(QPalette::Midlight));
        // Without a disk size there is nothing to scale by, and the division below needs a total
        // above zero.
        if (total <= 0)
            return;
        qreal x = 0;
        for (const Part& part : parts) {
            // Small parts keep at least 3 pixels so they can be seen. On a 600-pixel bar with 500
            // GB in total, 100 GB takes 120 pixels, while 1 GB would take 1.2 and gets 3. The
            // minimum can push the sum past the true share; the clip cuts off what runs over the
            // edge.
            const qreal width = std::max<qreal>(3, bar.width() * qreal(part.bytes) / qreal(total));
            if (part.bytes <= 0)
                continue;
            painter.fillRect(QRectF(x, 0, width, bar.height()), part.color);
            x += width;
        }
    }
};

// Builds the screens once, connects them to the controller and ends with a first refresh(). The
// widgets whose content changes are kept in members and only refilled later.
StoragePage::StoragePage(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(dependencies)) {
    // Created before the explorer view, which is given a reference to it.
    m_explorer = new FolderExplorerModel(m_deps.trash, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 24, 24);
    // Screens are chosen by index, so the order of the addWidget calls matters: the overview is 0,
    // the explorer 1, and the duplicate finder, if there is one, 2.
    m_screens = new QStackedWidget;
    outer->addWidget(m_screens);
    auto* overview = new QWidget;
    m_screens->addWidget(overview);
    m_screens->addWidget(
        new FolderExplorerView(FolderExplorerView::Dependencies{*m_explorer, m_deps.reveal, {}, [this] {
                                                                    showOverview();
                                                                }}));
    // The page's badge and title are the scaffold's header the window puts it under.
    auto* stack = flushColumn(overview, 14);

    auto* diskRow = new QHBoxLayout;
    diskRow->addWidget(sectionTitle(QStringLiteral("This computer")), 1);
    m_measure = new QPushButton(QIcon::fromTheme(QStringLiteral("view-refresh")), QStringLiteral("Measure"));
    m_measure->setToolTip(
        QStringLiteral("Measures what takes the space, so TALVORN can show what you could free"));
    m_stop = new QPushButton(QStringLiteral("Stop"));
    diskRow->addWidget(m_measure);
    diskRow->addWidget(m_stop);
    stack->addLayout(diskRow);
    auto* heroRow = new QHBoxLayout;
    m_headline = new QLabel;
    // refresh() writes the headline as HTML spans with two font sizes; the legend below is HTML as
    // well.
    m_headline->setTextFormat(Qt::RichText);
    m_status = kitCaption(QString());
    m_status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    heroRow->addWidget(m_headline, 1);
    heroRow->addWidget(m_status);
    stack->addLayout(heroRow);
    m_bar = new StorageDiskBar;
    stack->addWidget(m_bar);
    m_legend = new QLabel;
    m_legend->setTextFormat(Qt::RichText);
    m_legend->setWordWrap(true);
    stack->addWidget(m_legend);
    m_message = new QLabel;
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    stack->addWidget(m_message);

    stack->addWidget(sectionTitle(QStringLiteral("Space to free")));
    // This container stays, and rebuildCards() empties and refills only its layout. The largest
    // items further down work the same way.
    m_cards = new QWidget;
    m_cardsLayout = flushColumn(m_cards);
    stack->addWidget(m_cards);
    m_prompt = new QWidget;
    auto* promptRow = flushRow(m_prompt);
    auto* promptText = new QLabel(QStringLiteral("Desktop, Documents and Downloads aren't measured yet"));
    promptText->setFont(KitFont::make(13.5, QFont::DemiBold));
    // Wrapped beside its button rather than cut where the page is narrow or the text large.
    promptText->setWordWrap(true);
    auto* include = new QPushButton(QStringLiteral("Measure Them Too"));
    promptRow->addWidget(promptText, 1);
    promptRow->addWidget(include);
    stack->addWidget(m_prompt);

    stack->addWidget(sectionTitle(QStringLiteral("Largest items")));
    m_largest = new QWidget;
    m_largestLayout = flushColumn(m_largest);
    stack->addWidget(m_largest);
    stack->addWidget(sectionTitle(QStringLiteral("More tools")));
    // The tools open in place of the page; each is a card of one grid, as the other pages' choices are.
    static const AdaptiveColor storageAccent{QColor(0x2F7FEA), QColor(0x4BA3FF), QColor(0x1F68CC), QColor(0x4BA3FF)};
    auto* tools = new QWidget;
    // Wide enough for the longest subtitle whole, at any scale: a narrower window takes fewer columns.
    auto* toolGrid = new EqualGrid(260, 12, 6, tools);
    // Captures local variables by reference, so it may only be called while the constructor runs.
    // The click handler it is given is moved into the connection and lives on with the card.
    const auto toolCard = [&](const QString& title, const QString& symbol, const QString& subtitle, const QString& name,
                              std::function<void()> open) {
        auto* card = new V2BigChoice(title, symbol, subtitle, false, storageAccent, nullptr);
        card->setObjectName(name);
        card->setAccessibleName(title);
        toolGrid->addWidget(card);
        connect(card, &QAbstractButton::clicked, this, std::move(open));
    };
    toolCard(QStringLiteral("Explore a folder"), QStringLiteral("folder.badge.questionmark"),
             QStringLiteral("Any folder, largest items first"), QStringLiteral("storage-explorer"), [this] { explore(); });
    // The card depends on the same condition as the screen built below, so a click on it finds a
    // screen at index 2.
    if (m_deps.duplicates)
        toolCard(QStringLiteral("Find duplicates"), QStringLiteral("doc.on.doc"), QStringLiteral("Identical files you can let go"),
                 QStringLiteral("storage-duplicates"), [this] { findDuplicates(); });
    if (m_deps.showModelData)
        toolCard(QStringLiteral("AI model files"), QStringLiteral("cpu"), QStringLiteral("Every downloaded model, by size"),
                 QStringLiteral("storage-model-data"), [this] { m_deps.showModelData(); });
    stack->addWidget(tools);
    // The back button returns through showOverview(), not by switching the index itself, so the
    // disk figures are read again on the way.
    if (m_deps.duplicates) {
        auto* screen = new QWidget;
        auto* column = flushColumn(screen);
        auto* header = new QHBoxLayout;
        auto* back =
            new QPushButton(QIcon::fromTheme(QStringLiteral("go-previous")), QStringLiteral("Storage"));
        back->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_BracketLeft));
        auto* title = new QLabel(QStringLiteral("Find duplicates"));
        title->setFont(KitFont::make(17, QFont::Bold));
        header->addWidget(back);
        header->addWidget(title, 1);
        column->addLayout(header);
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(new DuplicatesWorkspace(
            DuplicatesWorkspace::Dependencies{*m_deps.duplicates, DuplicatesWorkspace::standardPlaces()}));
        column->addWidget(scroll, 1);
        m_screens->addWidget(screen);
        connect(back, &QPushButton::clicked, this, &StoragePage::showOverview);
    }
    // Takes up the spare height, so the sections stay together at the top of a tall window.
    stack->addStretch(1);

    StorageOverviewController& controller = m_deps.controller;
    connect(m_measure, &QPushButton::clicked, &controller, &StorageOverviewController::scan);
    connect(m_stop, &QPushButton::clicked, &controller, &StorageOverviewController::stopScan);
    connect(include, &QPushButton::clicked, &controller, &StorageOverviewController::includePersonal);
    // Connected once all widgets exist, because refresh() writes to nearly every one of them.
    connect(&controller, &StorageOverviewController::changed, this, &StoragePage::refresh);
    // The controller may already hold a report or disk figures from before this page was made, and
    // no signal would announce them.
    refresh();
}

// With an empty path, as the tool card passes it, the explorer appears in whatever state it was
// left. A path from the largest items is opened first.
void StoragePage::explore(const QString& path) {
    if (!path.isEmpty())
        m_explorer->open(path);
    m_screens->setCurrentIndex(1);
}

void StoragePage::findDuplicates() {
    // Without a duplicates controller the stack has no third screen to show.
    if (!m_deps.duplicates)
        return;
    // The finder is switched on just before it is shown, and only if it is off and the caller
    // supplied a way to do it.
    if (!m_deps.duplicates->isEnabled() && m_deps.enableDuplicates)
        m_deps.enableDuplicates();
    m_screens->setCurrentIndex(2);
}

void StoragePage::showOverview() {
    m_screens->setCurrentIndex(0);
    // Items may have been moved while another screen was open. The new figures reach the labels
    // through changed() and refresh(), not through this call directly.
    m_deps.controller.refreshDisk();
}

// Other programs change the disk while the page is hidden, so each showing reads the free space
// again.
void StoragePage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_deps.controller.refreshDisk();
}

// Returns the label's text as set, HTML tags included.
QString StoragePage::headline() const {
    return m_headline->text();
}

QString StoragePage::statusText() const {
    return m_status->text();
}

// Looks the labels up by the object name that rebuildCards() gives them; the two strings must stay
// equal.
QStringList StoragePage::cardTitles() const {
    QStringList titles;
    for (QLabel* label : m_cards->findChildren<QLabel*>(QStringLiteral("cardTitle")))
        titles.append(label->text());
    return titles;
}

// Redraws the overview from the controller's state alone, keeping no memory of what changed. It
// can therefore be called at any time and as often as needed.
void StoragePage::refresh() {
    const StorageOverviewController& controller = m_deps.controller;
    const auto& disk = controller.disk();
    // The sizes go into the HTML as pixels taken from the kit's fonts, so the headline follows
    // them like the other labels.
    const int large = KitFont::make(30, QFont::Bold).pixelSize();
    const int small = KitFont::make(15, QFont::Normal).pixelSize();
    // The four texts are filled in by a single arg() call, which is why the two sizes are turned
    // into strings first and the placeholders can appear out of order.
    m_headline->setText(!disk
                            ? QStringLiteral("<span style='font-size:%1px; font-weight:700'>Your disk</span>").arg(large)
                            : QStringLiteral("<span style='font-size:%1px; font-weight:700'>%3</span> "
                                             "<span style='font-size:%2px; color:gray'>free of %4</span>")
                                  .arg(QString::number(large), QString::number(small), bytesText(disk->free),
                                       bytesText(disk->total)));
    const auto& report = controller.report();
    // Scanning is tested first, because a report may exist during a pass, either from the pass
    // before or as a partial one, and its time should not be shown as the finished measurement.
    if (controller.scanning())
        m_status->setText(controller.current() ? QStringLiteral("Measured ") + *controller.current()
                                               : QStringLiteral("Measuring…"));
    else if (!report)
        m_status->setText(QStringLiteral("Not measured yet"));
    else
        m_status->setText(QStringLiteral("Measured at ") +
                          QLocale().toString(report->capturedAt.toLocalTime().time(), QLocale::ShortFormat));
    m_measure->setVisible(!controller.scanning());
    m_measure->setText(report ? QStringLiteral("Measure Again") : QStringLiteral("Measure"));
    m_stop->setVisible(controller.scanning());

    QList<StorageDiskBar::Part> parts;
    if (report) {
        // The position in this list fixes a group's colour, so a group keeps its colour however
        // the sizes are sorted below.
        const QList<StorageSpot::Group> groups = StorageSpot::allGroups();
        for (int i = 0; i < groups.size(); ++i) {
            qint64 sum = 0;
            for (const StorageSpot& spot : controller.spots())
                if (spot.group == groups[i])
                    sum += report->measures.value(spot.id).bytes;
            // Groups with nothing measured get neither a segment nor a legend entry.
            if (sum > 0)
                parts.append({groupTitle(groups[i]), sum, groupColor(i)});
        }
        // Largest first; groups of equal size keep the order of the list. The remainder is
        // appended after sorting, so it stays last even when it is the biggest.
        std::stable_sort(parts.begin(), parts.end(),
                         [](const auto& a, const auto& b) { return a.bytes > b.bytes; });
        // If this comes to 0 the bar skips it, but the legend still lists it.
        parts.append(
            {QStringLiteral("System & everything else"), controller.otherBytes(), QColor(0x8E, 0x8E, 0x93)});
    } else if (disk) {
        parts.append({QStringLiteral("Used"), controller.usedBytes(), QColor(0x8E, 0x8E, 0x93)});
    }
    m_bar->parts = parts;
    // With no disk figures the total is 0, and the bar paints only its background.
    m_bar->total = disk ? disk->total : 0;
    m_bar->update();
    QStringList legend;
    // The text is read as HTML, so a title such as "Caches & logs" has to be escaped.
    for (const auto& part : parts)
        legend.append(QStringLiteral("<span style='color:%1'>●</span> %2 %3")
                          .arg(part.color.name(), part.title.toHtmlEscaped(), bytesText(part.bytes)));
    m_legend->setText(legend.join(QStringLiteral(" &nbsp; ")));
    m_message->setText(controller.message().value_or(QString()));
    m_message->setVisible(controller.message().has_value());
    m_prompt->setVisible(!controller.includesPersonal());
    rebuildCards();
    rebuildLargest();
    // Deferred to the event loop, because review() may open a modal dialog and would otherwise
    // block inside the controller's changed() signal. Several refreshes may queue several calls;
    // review() checks again and lets the surplus ones pass.
    if (controller.plan() && !m_reviewing)
        QTimer::singleShot(0, this, &StoragePage::review);
}

void StoragePage::rebuildCards() {
    // The cards are few (at most seven) and carry no state of their own, so they are made afresh.
    emptyLayout(m_cardsLayout);
    StorageOverviewController& controller = m_deps.controller;
    const auto& report = controller.report();
    // A partial report is enough to show cards, so they can appear while the scan is still
    // running.
    if (!report) {
        m_cardsLayout->addWidget(kitCaption(controller.scanning()
                                                ? QStringLiteral("Measuring…")
                                                : QStringLiteral("Measure the disk to see what could go.")));
        return;
    }
    int shown = 0;
    for (const StorageSpot& spot : controller.spots()) {
        // The two named spots get a card even when they are not clearable; their single button
        // then shows the folder and offers no cleanup.
        const bool candidate =
            spot.clearable || spot.id == QLatin1String("models") || spot.id == QLatin1String("simulators");
        const StorageMeasure measure = report->measures.value(spot.id);
        // The limit itself is excluded: 20,000,000 bytes give no card, 20,000,001 do.
        if (!candidate || measure.bytes <= 20'000'000)
            continue;
        ++shown;
        auto* card = new QFrame;
        card->setFrameShape(QFrame::StyledPanel);
        auto* row = new QHBoxLayout(card);
        auto* texts = new QVBoxLayout;
        auto* title = new QLabel(spot.title);
        title->setObjectName(QStringLiteral("cardTitle"));
        title->setFont(KitFont::make(13, QFont::DemiBold));
        texts->addWidget(title);
        texts->addWidget(kitCaption(spot.detail));
        row->addLayout(texts, 1);
        // A partial measure is only a lower bound, hence the added words.
        auto* size =
            new QLabel(bytesText(measure.bytes) + (measure.partial ? QStringLiteral(" or more") : QString()));
        size->setFont(KitFont::make(15, QFont::Bold));
        row->addWidget(size);
        // Comparing an empty optional with the id gives false, so no separate check is needed when
        // no job is running.
        const bool preparing = controller.preparing() == spot.id;
        const bool cleaning = controller.cleaning() == spot.id;
        // The busy spot loses its buttons until the job ends. Other cards keep theirs, but the
        // controller ignores a second cleanup request in the meantime.
        if (preparing || cleaning) {
            row->addWidget(
                kitCaption(preparing ? QStringLiteral("Looking…") : QStringLiteral("Moving to the Trash…")));
        } else {
            auto* act =
                new QPushButton(spot.clearable ? QStringLiteral("Clean Up…") : QStringLiteral("Show"));
            row->addWidget(act);
            // The spot is captured by value, because the loop's reference is gone by the time of a
            // click.
            connect(act, &QPushButton::clicked, this, [this, spot] {
                if (spot.clearable)
                    m_deps.controller.prepareCleanup(spot);
                else
                    m_deps.controller.reveal(spot);
            });
            if (spot.clearable) {
                auto* show = new QPushButton(QStringLiteral("Show"));
                row->addWidget(show);
                connect(show, &QPushButton::clicked, this, [this, spot] { m_deps.controller.reveal(spot); });
            }
        }
        m_cardsLayout->addWidget(card);
    }
    // Reached with a report whose spots are all too small or cannot be offered; during a scan that
    // may still change.
    if (shown == 0)
        m_cardsLayout->addWidget(kitCaption(controller.scanning()
                                                ? QStringLiteral("Still measuring…")
                                                : QStringLiteral("Nothing large to free right now.")));
}

// Merges the report's folders and files into one list, largest first, and shows at most ten.
void StoragePage::rebuildLargest() {
    emptyLayout(m_largestLayout);
    const auto& report = m_deps.controller.report();
    if (!report) {
        m_largestLayout->addWidget(kitCaption(
            m_deps.controller.scanning() ? QStringLiteral("Looking for the largest folders and files…")
                                         : QStringLiteral("Shown once the disk is measured.")));
        return;
    }
    // Folders go in first and the sort is stable, so a folder stands before a file of the same
    // size.
    QList<StorageItem> items = report->largestFolders + report->largestFiles;
    std::stable_sort(items.begin(), items.end(),
                     [](const StorageItem& a, const StorageItem& b) { return a.bytes > b.bytes; });
    if (items.size() > 10)
        items.resize(10);
    if (items.isEmpty()) {
        m_largestLayout->addWidget(kitCaption(QStringLiteral("No single item takes much space.")));
        return;
    }
    // The list is sorted, so this is the largest size and its row gets a full bar. The others are
    // relative to it, not to the disk.
    const qint64 reference = items.first().bytes;
    for (const StorageItem& item : items) {
        auto* rowWidget = new QWidget;
        auto* row = flushRow(rowWidget);
        auto* texts = new QVBoxLayout;
        // shownFileName() is used for the label only; the buttons below work with the unchanged
        // path.
        texts->addWidget(new QLabel(shownFileName(QFileInfo(item.path).fileName())));
        texts->addWidget(kitCaption(shownFileName(homeAbbreviatedPath(item.path))));
        row->addLayout(texts, 1);
        auto* fraction = new QProgressBar;
        fraction->setRange(0, 1000);
        // Thousandths of the largest item: 2 GB against 8 GB gives 250. Multiplying before
        // dividing keeps the fraction in whole numbers, and a largest size of 0 leaves the bar
        // empty.
        fraction->setValue(reference > 0 ? int(1000 * item.bytes / reference) : 0);
        fraction->setTextVisible(false);
        fraction->setFixedWidth(120);
        row->addWidget(fraction);
        row->addWidget(new QLabel(bytesText(item.bytes)));
        if (item.isFolder) {
            auto* inside = new QPushButton(QStringLiteral("Look inside"));
            row->addWidget(inside);
            // The path is copied into the handler, since `items` ends with this method while the
            // button stays.
            connect(inside, &QPushButton::clicked, this, [this, path = item.path] { explore(path); });
        }
        auto* show = new QPushButton(QStringLiteral("Show in File Manager"));
        row->addWidget(show);
        connect(show, &QPushButton::clicked, this, [this, path = item.path] {
            // A name that is not UTF-8 cannot travel to the file manager as a path: its folder is shown.
            if (m_deps.reveal)
                m_deps.reveal({fileNameBytes(path) == path.toUtf8() ? path : QFileInfo(path).path()});
        });
        m_largestLayout->addWidget(rowWidget);
    }
}

// Builds the question's text from the plan, with singular and plural forms for both the items and
// the programs.
QString StoragePage::reviewMessage(const StorageCleanPlan& plan) {
    // The count is filled in first, so the three texts of the second call land on %2 to %4.
    QString text = QStringLiteral("%1 %2, %3. %4.")
                       .arg(plan.items.size())
                       .arg(plan.items.size() == 1 ? QStringLiteral("item") : QStringLiteral("items"),
                            bytesText(plan.bytes), plan.spot.detail);
    if (!plan.openApps.isEmpty()) {
        const bool one = plan.openApps.size() == 1;
        text += QLatin1Char(' ') + StorageOverviewController::nameList(plan.openApps) +
                (one ? QStringLiteral(" is") : QStringLiteral(" are"));
        // Mirrors the rule in StorageCleanPlan::make(): a log entry in use still gives up old
        // files, while elsewhere it stays whole. A change to one needs the same change in the
        // other.
        if (plan.spot.id == QLatin1String("logs"))
            text += QStringLiteral(" open, so only %1 logs older than a day go.")
                        .arg(one ? QStringLiteral("its") : QStringLiteral("their"));
        else
            text += QStringLiteral(" open, so %1.")
                        .arg(one ? QStringLiteral("its part stays") : QStringLiteral("their parts stay"));
    }
    return text + QStringLiteral(" You can put anything back from the Trash.");
}

// Asks about the controller's current plan and ends in either clean() or dismissPlan(), so an
// answered plan never stays behind to be asked about again.
void StoragePage::review() {
    StorageOverviewController& controller = m_deps.controller;
    // The call comes from a timer, and by then the plan may have been dismissed or already be
    // under review.
    if (!controller.plan() || m_reviewing)
        return;
    // The dialog runs its own event loop, in which changed() can arrive and call refresh(); the
    // flag stops that from opening a second dialog.
    m_reviewing = true;
    // A copy is needed twice over: the controller's plan may change while the dialog is open, and
    // clean() clears it before reading its argument.
    const StorageCleanPlan plan = *controller.plan();
    const QString title = QStringLiteral("Move %1 to the Trash?").arg(plan.spot.title);
    const QString confirmLabel = QStringLiteral("Move %1 to the Trash").arg(bytesText(plan.bytes));
    bool confirmed = false;
    // A supplied callback replaces the dialog entirely and answers with a plain yes or no.
    if (m_deps.confirm) {
        confirmed = m_deps.confirm(title, reviewMessage(plan), confirmLabel);
    } else {
        QMessageBox box(QMessageBox::Warning, title, title, QMessageBox::Cancel, this);
        box.setInformativeText(reviewMessage(plan));
        QPushButton* move = box.addButton(confirmLabel, QMessageBox::DestructiveRole);
        QPushButton* show = box.addButton(QStringLiteral("Show in File Manager"), QMessageBox::ActionRole);
        box.exec();
        // Only the move button confirms. Cancel, closing the box and showing the files all count
        // as no, so after looking at the files the user has to start the cleanup again.
        confirmed = box.clickedButton() == move;
        if (box.clickedButton() == show)
            controller.reveal(plan.spot);
    }
    // Cleared before the calls below, which emit changed() at once. They reset the plan first, so
    // the refresh this triggers finds nothing to review.
    m_reviewing = false;
    if (confirmed)
        controller.clean(plan);
    else
        controller.dismissPlan();
}

} // namespace talvorn
