/*
 * Draws the page that lists the installed applications, filters them by tab and search text, and
 * shows the state of the update check. The data belongs to the controller: its changed signal runs
 * rebuild(), which refreshes the texts, card and menu in place, and then rebuildList() if
 * listKey() differs from the key kept at the last build. The tab, the query and the export message
 * live here, and setting the tab or the query goes straight to rebuildList(). The constructor
 * makes the fixed widgets before its first rebuild, because both steps write to them without
 * checking for null.
 */
#include "TALVORN/apps/inventory/AppInventoryView.h"

#include "TALVORN/apps/inventory/AppInventoryController.h"
#include "TALVORN/apps/inventory/AppListRow.h"
#include "TALVORN/apps/inventory/AppUpdateConfirmation.h"
#include "TALVORN/apps/inventory/AppUpdatePlan.h"
#include "TALVORN/apps/inventory/InventoryCSV.h"
#include "TALVORN/kit/AdaptiveColor.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSearchField.h"
#include "TALVORN/kit/KitSegmentedControl.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/SearchText.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3Palette.h"

#include <QAction>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvorn {

namespace {

AdaptiveColor findTint() {
    return AdaptiveColor{QColor(0x2F7FEA), QColor(0x2F7FEA), QColor(0x1F68CC), QColor(0x1F68CC)};
}

// The label is returned without a parent, so the caller must put it into a layout, which then
// adopts it. The placeholder colour role gives the dimmed look; the popovers set the role back to
// WindowText for full contrast.
QLabel* secondaryLine(const QString& text, const QFont& font) {
    auto* label = new QLabel(text);
    label->setFont(font);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

// Both sides go through the same folding, so differences that searchFolded() removes cannot
// prevent a match, whichever side they are on.
bool AppInventoryView::containsFolded(const QString& text, const QString& query) {
    return searchFolded(text).contains(searchFolded(query));
}

// Below one day the age is counted in elapsed seconds, from there on in calendar days of the local
// time zone. Divisions round down, so 119 seconds is "1 minute ago" and 13 days is "1 week ago".
QString AppInventoryView::relativeTime(const QDateTime& time, const QDateTime& now) {
    const qint64 seconds = time.secsTo(now);
    auto unit = [](qint64 n, const char* one, const char* many) {
        return n == 1 ? QStringLiteral("1 %1 ago").arg(QLatin1String(one))
                      : QStringLiteral("%1 %2 ago").arg(n).arg(QLatin1String(many));
    };
    // A time later than `now` gives a negative difference and also ends here, so a clock that was
    // set back never shows a negative age.
    if (seconds < 60)
        return QStringLiteral("now");
    if (seconds < 3600)
        return unit(seconds / 60, "minute", "minutes");
    if (seconds < 86400)
        return unit(seconds / 3600, "hour", "hours");
    // Dates are compared, not spans of 24 hours. With now at Wednesday 00:30, an entry from Monday
    // 23:30 is 25 hours old but two dates back, so it reads "2 days ago"; one from Tuesday 00:10
    // on a Wednesday at 23:00 is almost 47 hours old and still "yesterday".
    const qint64 days = time.toLocalTime().date().daysTo(now.toLocalTime().date());
    if (days <= 1)
        return QStringLiteral("yesterday");
    if (days < 7)
        return unit(days, "day", "days");
    if (days < 31)
        return unit(days / 7, "week", "weeks");
    // Months are taken as 30 days and years as 365. Starting at 31 days keeps the result at 1 or
    // more, and 364 days gives "12 months ago" just before the next step turns to "1 year ago".
    if (days < 365)
        return unit(days / 30, "month", "months");
    return unit(days / 365, "year", "years");
}

AppInventoryView::AppInventoryView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent), m_controller(dependencies.controller), m_choose(std::move(dependencies.chooseSavePath)) {
    // A caller can supply its own way to choose the export path; the file dialog is used only when
    // none was given. Either must return nullopt, or an empty path, for a cancelled choice.
    if (!m_choose)
        m_choose = [](QWidget* parent, const QString& suggested) -> std::optional<QString> {
            const QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Export List as CSV"), suggested,
                                                              QStringLiteral("CSV (*.csv)"));
            // The dialog reports a cancel as an empty string, which is turned into nullopt here.
            if (path.isEmpty())
                return std::nullopt;
            return path;
        };
    // The outer layout holds two pages, m_off and m_on, and rebuild() shows exactly one of them,
    // depending on whether the controller is enabled.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_off = new V2Empty(QStringLiteral("app.badge"),
                        QStringLiteral("Installed Apps is off. Turn it on to list the apps on this computer."));
    outer->addWidget(m_off);

    m_on = new QWidget;
    auto* page = new QVBoxLayout(m_on);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(16);
    // The update check's card: its state, counts and progress, the one button, and whom it contacts.
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("updateSummary"));
    card->setFrameShape(QFrame::StyledPanel);
    auto* cardRows = new QVBoxLayout(card);
    cardRows->setContentsMargins(16, 16, 16, 16);
    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    m_summaryIcon = new QLabel;
    m_summaryIcon->setFixedSize(58, 58);
    m_summaryIcon->setAlignment(Qt::AlignCenter);
    top->addWidget(m_summaryIcon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    m_summaryTitle = new QLabel;
    m_summaryTitle->setFont(KitFont::make(20, QFont::Bold, KitFont::Design::rounded));
    texts->addWidget(m_summaryTitle);
    m_progress = new QProgressBar;
    m_progress->setMaximumWidth(260);
    m_progress->setTextVisible(false);
    m_progress->setAccessibleName(QStringLiteral("Update check progress"));
    texts->addWidget(m_progress);
    m_summarySubtitle = secondaryLine({}, V3Palette::detail());
    texts->addWidget(m_summarySubtitle);
    top->addLayout(texts, 1);
    top->addSpacing(12);
    m_checkButton = new QPushButton;
    connect(m_checkButton, &QPushButton::clicked, this, [this] {
        // The button both starts and cancels a check, so the click asks the controller for its
        // state at that moment and does not go by the button's text.
        if (m_controller.isCheckingUpdates())
            m_controller.cancelUpdateCheck();
        else
            askToCheck();
    });
    top->addWidget(m_checkButton);
    cardRows->addLayout(top);
    auto* trust = new QHBoxLayout;
    trust->setSpacing(6);
    auto* shield = new QLabel;
    shield->setPixmap(KitSymbols::pixmap(QStringLiteral("lock.shield"), 11, QColor(0x6E6E73), devicePixelRatioF()));
    trust->addWidget(shield);
    trust->addWidget(secondaryLine(QStringLiteral("TALVORN asks each app's own update source. Nothing is downloaded or installed."),
                                   V3Palette::caption()),
                     1);
    m_serversButton = new QPushButton;
    m_serversButton->setFlat(true);
    m_serversButton->setFont(V3Palette::caption());
    m_serversButton->setCursor(Qt::PointingHandCursor);
    connect(m_serversButton, &QPushButton::clicked, this, [this] { showServers(); });
    trust->addWidget(m_serversButton);
    cardRows->addSpacing(4);
    cardRows->addLayout(trust);
    page->addWidget(card);

    m_message = secondaryLine({}, V3Palette::detail());
    page->addWidget(m_message);

    m_waitRow = new QWidget;
    auto* wait = new QHBoxLayout(m_waitRow);
    wait->setContentsMargins(0, 0, 0, 0);
    wait->setSpacing(8);
    auto* spinner = new QProgressBar;
    // An empty range from 0 to 0 makes the bar a busy indicator without a value, since nobody
    // knows how long the desktop will take.
    spinner->setRange(0, 0);
    spinner->setFixedSize(60, 8);
    spinner->setTextVisible(false);
    wait->addWidget(spinner);
    wait->addWidget(secondaryLine(QStringLiteral("Waiting for the desktop to open it\u2026"), V3Palette::detail()));
    auto* stop = new QPushButton(QStringLiteral("Stop Waiting"));
    connect(stop, &QPushButton::clicked, this, [this] { m_controller.stopWaiting(); });
    wait->addWidget(stop);
    wait->addStretch(1);
    page->addWidget(m_waitRow);

    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(12);
    m_tabs = new KitSegmentedControl({QStringLiteral("Updates"), QStringLiteral("All Apps")});
    m_tabs->setAccessibleName(QStringLiteral("Show"));
    // Index 0 is Updates and 1 is All Apps. The same mapping is used in setShow() and at the end
    // of the constructor, so a new or moved tab has to be changed in all three places.
    connect(m_tabs, &KitSegmentedControl::currentIndexChanged, this,
            [this](int index) { setShow(index == 0 ? Show::updates : Show::all); });
    toolbar->addWidget(m_tabs);
    toolbar->addStretch(1);
    m_search = new KitSearchField(QStringLiteral("Find an app"), QStringLiteral("Find an app"));
    m_search->setFixedWidth(220);
    connect(m_search, &KitSearchField::textEdited, this, [this](const QString& text) { setQuery(text); });
    toolbar->addWidget(m_search);
    m_menuButton = new QToolButton;
    m_menuButton->setAutoRaise(true);
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setIcon(QIcon(KitSymbols::pixmap(QStringLiteral("ellipsis.circle"), 18, QColor(0x6E6E73), 2)));
    m_menuButton->setToolTip(QStringLiteral("Find apps again, export or copy the list"));
    m_menuButton->setAccessibleName(m_menuButton->toolTip());
    m_menu = new QMenu(m_menuButton);
    m_menuButton->setMenu(m_menu);
    // The menu is refilled just before it opens, so its entries match the controller's state then,
    // even if no changed signal came since the last rebuild.
    connect(m_menu, &QMenu::aboutToShow, this, [this] { rebuild(); });
    toolbar->addWidget(m_menuButton);
    page->addLayout(toolbar);

    // This layout and m_summaryHost stay in place for the life of the page; rebuildList() swaps
    // the single widget inside each, which keeps the list above its footer without rebuilding the
    // page layout.
    m_listHost = new QVBoxLayout;
    m_listHost->setContentsMargins(0, 0, 0, 0);
    page->addLayout(m_listHost);
    m_summaryHost = new QVBoxLayout;
    m_summaryHost->setContentsMargins(0, 0, 0, 0);
    page->addLayout(m_summaryHost);
    outer->addWidget(m_on);

    // Ctrl+F moves to the search field from anywhere on the page.
    auto* find = new QShortcut(QKeySequence::Find, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this] { m_search->lineEdit()->setFocus(Qt::ShortcutFocusReason); });

    // Taken before connecting, so a message the controller already has does not count as new at
    // the first change.
    m_lastControllerMessage = m_controller.message();
    connect(&m_controller, &AppInventoryController::changed, this, [this] {
        // The newest message wins: a new one from the controller replaces the export's.
        if (m_controller.message() != m_lastControllerMessage) {
            m_lastControllerMessage = m_controller.message();
            m_exportMessage.reset();
        }
        rebuild();
        // The rows are made again only when what they show changed: a check's progress, reported after
        // every answer, redraws the card alone, which matters with two thousand rows.
        const QString key = listKey();
        // rebuildList() stores the key it drew, so a tab or query change that has already redrawn
        // the rows does not cause a second redraw here.
        if (key != m_listKey)
            rebuildList();
    });
    // A page opened after a check that found nothing starts on All Apps.
    if (m_controller.updatesCheckedAt() && availableUpdates().isEmpty())
        m_show = Show::all;
    m_tabs->setCurrentIndex(m_show == Show::updates ? 0 : 1);
    rebuild();
    rebuildList();
}

// Runs both for a click on a tab and for calls from code. m_show is set first and the tab is moved
// only if it differs, so should moving it signal back into this method, the inner call finds the
// index right and goes no deeper.
void AppInventoryView::setShow(Show show) {
    m_show = show;
    if (m_tabs->currentIndex() != (show == Show::updates ? 0 : 1))
        m_tabs->setCurrentIndex(show == Show::updates ? 0 : 1);
    rebuildList();
}

// Walks apps() and not the results, which gives the list its name order and drops results for
// applications that are no longer in the snapshot. Without a snapshot it is empty, whatever
// results exist.
QList<InstalledApplication> AppInventoryView::availableUpdates() const {
    QList<InstalledApplication> found;
    for (const InstalledApplication& app : apps()) {
        const auto result = m_controller.updates().constFind(app.id());
        if (result != m_controller.updates().constEnd() && result->status.kind == AppUpdateStatus::Kind::available)
            found << app;
    }
    return found;
}

// True when there are no results, or when each result says noSource. It cannot be true together
// with noneChecked(), which needs at least one result of another kind.
bool AppInventoryView::nothingAsked() const {
    if (m_controller.updates().isEmpty())
        return true;
    for (const AppUpdateResult& result : m_controller.updates())
        if (result.status.kind != AppUpdateStatus::Kind::noSource)
            return false;
    return true;
}

QStringList AppInventoryView::refusals() const {
    // One line a source, in its own words, whichever of its apps said it first.
    QStringList lines;
    QList<AppUpdateSource> sources;
    for (const AppUpdateResult& result : m_controller.updates()) {
        // Only failed checks that came with a text add a line. If twelve applications share one
        // source and all fail, the first one met supplies the line and the other eleven are
        // skipped.
        if (result.status.kind != AppUpdateStatus::Kind::unknown || result.status.text.isEmpty()
            || sources.contains(result.source))
            continue;
        sources << result.source;
        lines << result.source.label() + QStringLiteral(": ") + result.status.text;
    }
    // Sorting makes the order independent of how the results are stored, so the text does not
    // shuffle between two rebuilds.
    lines.sort();
    return lines;
}

// True when at least one application had a source to ask and each of those ended as unknown.
// Applications with noSource are passed over: five noSource and three unknown give true, but one
// result of another kind gives false.
bool AppInventoryView::noneChecked() const {
    bool asked = false;
    for (const AppUpdateResult& result : m_controller.updates()) {
        if (result.status.kind == AppUpdateStatus::Kind::noSource)
            continue;
        if (result.status.kind != AppUpdateStatus::Kind::unknown)
            return false;
        asked = true;
    }
    return asked;
}

// Counts applications, where refusals() counts sources, so this number can be larger than the
// number of reasons shown beside it.
int AppInventoryView::uncheckedCount() const {
    int count = 0;
    for (const AppUpdateResult& result : m_controller.updates())
        count += result.status.kind == AppUpdateStatus::Kind::unknown;
    return count;
}

// The order of the tests matters: a running check comes before old results, and a missing check
// time before any count, so that "no updates" is not claimed before a check has finished.
QString AppInventoryView::summaryTitle() const {
    if (m_controller.isCheckingUpdates())
        return QStringLiteral("Checking %1 of %2 apps\u2026").arg(m_controller.updateProgress()).arg(m_controller.updateTotal());
    if (!m_controller.updatesCheckedAt())
        return QStringLiteral("Are your apps up to date?");
    const qsizetype available = availableUpdates().size();
    if (available == 1)
        return QStringLiteral("1 update available");
    if (available == 0 && nothingAsked())
        return QStringLiteral("Nothing was checked");
    if (available == 0 && noneChecked())
        return QStringLiteral("No app could be checked");
    // With 40 applications current and 3 unknown the title stays at "No updates found", because
    // "Everything is up to date" would say more than the check learnt.
    if (available == 0)
        return uncheckedCount() > 0 ? QStringLiteral("No updates found") : QStringLiteral("Everything is up to date");
    return QStringLiteral("%1 updates available").arg(available);
}

QString AppInventoryView::summarySubtitle() const {
    const QString count = m_controller.snapshot() ? QStringLiteral("%1 apps").arg(m_controller.snapshot()->apps.size())
                                                  : QStringLiteral("Your apps");
    if (!m_controller.updatesCheckedAt())
        return count + QStringLiteral(" on this computer. A check asks each one's update source. It takes a few seconds.");
    // The count the confirmation offered to check, beside all the apps, so the two never seem to disagree.
    const qsizetype all = m_controller.snapshot() ? m_controller.snapshot()->apps.size() : 0;
    const int asked = m_controller.updateTotal();
    // With 120 applications of which 45 were asked this reads "120 apps · 45 checked 5 minutes
    // ago". When the numbers are equal, or none was asked, the second number is left out.
    QString text = count + (asked > 0 && asked != all ? QStringLiteral(" \u00B7 %1 checked ").arg(asked)
                                                      : QStringLiteral(" \u00B7 checked ")) +
                   relativeTime(*m_controller.updatesCheckedAt(), QDateTime::currentDateTimeUtc());
    const int unchecked = uncheckedCount();
    if (nothingAsked())
        return text + QStringLiteral(" \u00B7 none of them has an update source that can be asked");
    // Why, in each refusing source's own words.
    const QStringList why = refusals();
    // The reasons carry their own leading colon, so the sentence ends cleanly after the count when
    // no source gave a text.
    const QString reasons = why.isEmpty() ? QString() : QStringLiteral(": ") + why.join(QStringLiteral(" \u00B7 "));
    if (noneChecked())
        return text + QStringLiteral(" \u00B7 none could be checked") + reasons;
    if (unchecked == 1)
        text += QStringLiteral(" \u00B7 1 couldn't be checked") + reasons;
    else if (unchecked > 1)
        text += QStringLiteral(" \u00B7 %1 couldn't be checked").arg(unchecked) + reasons;
    return text;
}

// While a confirmation is open, another click returns that one and does not stack a second. ask()
// may also return null, in which case nothing is kept and the next click asks again.
QMessageBox* AppInventoryView::askToCheck() {
    if (m_confirmation)
        return m_confirmation;
    m_confirmation = AppUpdateConfirmation::ask(this, m_controller);
    // The box can be destroyed outside this class, so the pointer is cleared on that signal;
    // otherwise the next click would return a dangling pointer.
    if (m_confirmation)
        connect(m_confirmation, &QObject::destroyed, this, [this] { m_confirmation = nullptr; });
    return m_confirmation;
}

QWidget* AppInventoryView::showServers() {
    auto* popup = new QFrame(this, Qt::Popup);
    // The popup closes at a click outside it and then deletes itself, so callers must not keep the
    // returned pointer beyond that.
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setObjectName(QStringLiteral("serversPopover"));
    popup->setFrameShape(QFrame::StyledPanel);
    auto* lines = new QVBoxLayout(popup);
    lines->setContentsMargins(16, 16, 16, 16);
    lines->setSpacing(6);
    auto* heading = new QLabel(QStringLiteral("Servers contacted"));
    heading->setFont(KitFont::make(13, QFont::DemiBold));
    lines->addWidget(heading);
    QLabel* hosts = secondaryLine(m_controller.contactedHosts().join(QLatin1Char('\n')), V3Palette::caption());
    hosts->setForegroundRole(QPalette::WindowText);
    lines->addWidget(hosts);
    // The size must be settled before the move, because the popup is placed above the button by
    // its own height. The position is global since a popup is a window of its own.
    popup->adjustSize();
    popup->move(m_serversButton->mapToGlobal(QPoint(0, -popup->height())));
    popup->show();
    return popup;
}

void AppInventoryView::rebuildSummary() {
    const bool checking = m_controller.isCheckingUpdates();
    // allClear and failed exclude each other: the first needs no unknown result, the second at
    // least one. Both are false during a check, so icon and colour then show neither success nor
    // failure from an earlier one.
    const bool allClear = availableUpdates().isEmpty() && uncheckedCount() == 0 && m_controller.updatesCheckedAt() && !checking;
    const bool failed = !checking && m_controller.updatesCheckedAt() && availableUpdates().isEmpty() && noneChecked();
    const QString symbol = checking   ? QStringLiteral("arrow.triangle.2.circlepath")
                           : allClear ? QStringLiteral("checkmark.seal.fill")
                           : failed   ? QStringLiteral("exclamationmark.circle")
                                      : QStringLiteral("arrow.down.app.fill");
    const QColor tint = allClear ? QColor(0x34C759) : failed ? QColor(0xFF9500) : QColor(0x2F7FEA);
    m_summaryIcon->setPixmap(KitSymbols::pixmap(symbol, 24, tint, devicePixelRatioF()));
    // The radius of 29 is half the label's fixed 58 pixels and makes the background a circle;
    // changing one means changing the other. An alpha of 33 out of 255 leaves about 13 percent of
    // the tint.
    m_summaryIcon->setStyleSheet(QStringLiteral("background: rgba(%1,%2,%3,33); border-radius: 29px;")
                                     .arg(tint.red()).arg(tint.green()).arg(tint.blue()));
    m_summaryTitle->setText(summaryTitle());
    m_summarySubtitle->setText(summarySubtitle());
    m_progress->setVisible(checking);
    // At least 1 as the maximum: with a total of 0 the range would be 0 to 0, and the bar would
    // turn into a busy indicator.
    m_progress->setRange(0, std::max(1, m_controller.updateTotal()));
    m_progress->setValue(m_controller.updateProgress());
    if (checking) {
        m_checkButton->setText(QStringLiteral("Cancel"));
        m_checkButton->setIcon({});
        m_checkButton->setEnabled(true);
    } else {
        m_checkButton->setText(AppUpdateConfirmation::checkTitle(m_controller));
        m_checkButton->setIcon(QIcon(KitSymbols::pixmap(QStringLiteral("arrow.clockwise"), 14, QColor(0x2F7FEA), devicePixelRatioF())));
        m_checkButton->setEnabled(m_controller.canCheckForUpdates());
    }
    const qsizetype hosts = m_controller.contactedHosts().size();
    m_serversButton->setText(QStringLiteral("Servers (%1)").arg(hosts));
    m_serversButton->setVisible(hosts > 0);
}

// Sorts a copy and leaves the snapshot in scan order. The sort is stable, so two applications with
// the same name keep their relative order and their rows do not change places between rebuilds.
QList<InstalledApplication> AppInventoryView::apps() const {
    if (!m_controller.snapshot())
        return {};
    QList<InstalledApplication> sorted = m_controller.snapshot()->apps;
    std::stable_sort(sorted.begin(), sorted.end(), [&](const InstalledApplication& a, const InstalledApplication& b) {
        return compareApplicationNames(a.name, b.name) < 0;
    });
    return sorted;
}

QList<InstalledApplication> AppInventoryView::matching(const QList<InstalledApplication>& apps) const {
    if (m_query.isEmpty())
        return apps;
    QList<InstalledApplication> found;
    // Name, bundleID and sourceHint are searched as one text. The spaces between them keep the end
    // of one field from joining the start of the next into a word that is in neither.
    for (const InstalledApplication& app : apps)
        if (containsFolded(app.name + QLatin1Char(' ') + app.bundleID + QLatin1Char(' ') + app.sourceHint, m_query))
            found << app;
    return found;
}

void AppInventoryView::setQuery(const QString& query) {
    m_query = query;
    // While the user types, the field already holds this text, and writing it again could disturb
    // the cursor. Only a query set from code is written to it.
    if (m_search->text() != query)
        m_search->setText(query);
    rebuildList();
}

QString AppInventoryView::messageLine() const {
    // The export's message hides the controller's until the changed handler sees a different
    // controller message and clears it.
    const std::optional<QString> text = m_exportMessage ? m_exportMessage : m_controller.message();
    // Messages that start with "Found " are dropped, as the footer under the list already says
    // when the applications were found. This depends on the controller's exact wording.
    if (!text || text->startsWith(QLatin1String("Found ")))
        return {};
    return *text;
}

// Refreshes everything except the rows and their footer, and creates no widgets, so it is cheap
// enough to run at each change. Callers whose change affects the rows have to see to rebuildList()
// themselves.
void AppInventoryView::rebuild() {
    const bool on = m_controller.isEnabled();
    m_off->setVisible(!on);
    m_on->setVisible(on);
    const QString line = messageLine();
    m_message->setText(line);
    m_message->setVisible(!line.isEmpty());
    m_waitRow->setVisible(m_controller.openingApplicationID().has_value());
    const QList<InstalledApplication> all = apps();
    // The counts in the tab titles ignore the search text: with 120 applications and a query that
    // matches 3, the tab still says "All Apps (120)".
    const qsizetype available = availableUpdates().size();
    m_tabs->setTitles({available ? QStringLiteral("Updates (%1)").arg(available) : QStringLiteral("Updates"),
                       QStringLiteral("All Apps (%1)").arg(all.size())});
    rebuildSummary();

    m_menu->clear();
    if (m_controller.isScanning()) {
        m_menu->addAction(QStringLiteral("Stop Finding Apps"), this, [this] { m_controller.cancelScan(); });
    } else {
        QAction* again = m_menu->addAction(QStringLiteral("Find Apps Again"), this, [this] { m_controller.refresh(); });
        // A new scan cannot be started from here while the desktop is still being waited on to
        // open an application.
        again->setEnabled(!m_controller.openingApplicationID());
    }
    QAction* exportAction = m_menu->addAction(QStringLiteral("Export List as CSV\u2026"), this, [this] { exportCSV(); });
    exportAction->setEnabled(!all.isEmpty());
    QAction* copyAction = m_menu->addAction(QStringLiteral("Copy All Details"), this, [this] { copyAllDetails(); });
    copyAction->setEnabled(!all.isEmpty());
}

// Joins the state the rows depend on into one string for comparison. Anything new that a row or an
// empty page shows has to be added here, or a change in it will not redraw the list. Progress and
// message are not part of it, as the card and the message line show those.
QString AppInventoryView::listKey() const {
    const std::optional<AppInventorySnapshot>& snapshot = m_controller.snapshot();
    return QStringList{QString::number(m_controller.isEnabled()), QString::number(m_controller.isScanning()),
                       QString::number(m_controller.isCheckingUpdates()), m_controller.openingApplicationID().value_or(QString()),
                       snapshot ? snapshot->capturedAt.toString(Qt::ISODateWithMs) : QString(),
                       QString::number(snapshot ? snapshot->apps.size() : -1), QString::number(m_controller.updates().size()),
                       m_controller.updatesCheckedAt() ? m_controller.updatesCheckedAt()->toString(Qt::ISODateWithMs) : QString(),
                       m_query, QString::number(static_cast<int>(m_show))}
        .join(QLatin1Char('\n'));
}

void AppInventoryView::rebuildList() {
    // Stored before anything can return early, so the key also matches the bare page drawn when
    // the feature is off.
    m_listKey = listKey();
    if (m_list) {
        // Later, not now: the button whose click led here may be inside it.
        m_listHost->removeWidget(m_list);
        // Hidden at once, because the old widget lives on until the event loop deletes it and
        // would otherwise be visible beside its replacement.
        m_list->hide();
        m_list->deleteLater();
        m_list = nullptr;
    }
    if (m_summary) {
        // Later, not now: the button whose click led here may be inside it.
        m_summaryHost->removeWidget(m_summary);
        m_summary->hide();
        m_summary->deleteLater();
        m_summary = nullptr;
    }
    if (!m_controller.isEnabled())
        return;
    const std::optional<AppInventorySnapshot>& snapshot = m_controller.snapshot();
    if (!snapshot) {
        if (m_controller.isScanning()) {
            m_list = new V2Empty(QStringLiteral("app.badge"), QStringLiteral("Finding your apps\u2026"));
        } else {
            auto* find = new V2Button(QStringLiteral("Find Apps"), std::nullopt, V2Button::Role::primary, findTint());
            connect(find, &QAbstractButton::clicked, this, [this] { m_controller.refresh(); });
            m_list = new V2Empty(QStringLiteral("app.badge"),
                                 QStringLiteral("See what's installed: names, versions and where each one updates from."),
                                 find);
        }
        m_listHost->addWidget(m_list);
        // Returns before the footer is made, since without a snapshot there is neither a capture
        // time nor a list of issues to show.
        return;
    }
    const bool updatesTab = m_show == Show::updates;
    const QList<InstalledApplication> shown = matching(updatesTab ? availableUpdates() : apps());
    // The branches go from the least known to the most: no check yet, a check that learnt nothing,
    // no hits, then rows. The second also requires an empty query; with text typed, the branch
    // after it names that text instead.
    if (updatesTab && !m_controller.updatesCheckedAt() && !m_controller.isCheckingUpdates()) {
        m_list = new V2Empty(QStringLiteral("arrow.down.app"),
                             QStringLiteral("Check for updates to see which apps have a new version."));
    } else if (updatesTab && shown.isEmpty() && m_query.isEmpty() && !m_controller.isCheckingUpdates()
               && (nothingAsked() || noneChecked())) {
        // No answer is not "no updates": the card says that nothing was learnt, and why.
        m_list = new V2Empty(QStringLiteral("exclamationmark.triangle"),
                             nothingAsked()
                                 ? QStringLiteral("Nothing was checked: none of these apps has an update source that can be asked.")
                                 : QStringLiteral("Nothing could be checked, so whether updates exist is not known. ")
                                       + refusals().join(QLatin1Char(' ')));
    } else if (updatesTab && shown.isEmpty()) {
        m_list = new V2Empty(QStringLiteral("checkmark.seal"),
                             m_query.isEmpty()
                                 ? QStringLiteral("No updates found. Apps that update themselves may still get one when you open them.")
                                 : QStringLiteral("No update matches \u201C") + m_query + QStringLiteral("\u201D."));
    } else if (shown.isEmpty()) {
        // Only the All Apps tab gets here, as an empty Updates tab was handled by the branches
        // above.
        m_list = new V2Empty(QStringLiteral("magnifyingglass"),
                             QStringLiteral("No app matches \u201C") + m_query + QStringLiteral("\u201D."));
    } else {
        m_list = new QWidget;
        auto* rows = new QVBoxLayout(m_list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(2);
        // An application without a result gets a default-made one from value(), so the row can be
        // built before any check has run.
        for (const InstalledApplication& app : shown)
            rows->addWidget(new AppListRow(app, m_controller, m_controller.updates().value(app.id())));
    }
    m_listHost->addWidget(m_list);

    m_summary = new QWidget;
    auto* summary = new QVBoxLayout(m_summary);
    summary->setContentsMargins(0, 0, 0, 0);
    summary->setSpacing(4);
    summary->addWidget(secondaryLine(QStringLiteral("Found ") +
                                         relativeTime(snapshot->capturedAt, QDateTime::currentDateTimeUtc()) +
                                         QStringLiteral(" in your application folders, Flatpak, Snap and ~/Applications."),
                                     V3Palette::caption()));
    if (!snapshot->issues.isEmpty()) {
        const qsizetype n = snapshot->issues.size();
        auto* issues = new QPushButton(n == 1 ? QStringLiteral("1 app couldn't be read")
                                              : QStringLiteral("%1 apps couldn't be read").arg(n));
        issues->setFlat(true);
        issues->setCursor(Qt::PointingHandCursor);
        issues->setFont(V3Palette::caption());
        issues->setObjectName(QStringLiteral("issuesButton"));
        // The button is passed along as the anchor, so the popover can be placed directly below
        // it.
        connect(issues, &QPushButton::clicked, this, [this, issues] { showIssues(issues); });
        summary->addWidget(issues, 0, Qt::AlignLeft);
    }
    m_summaryHost->addWidget(m_summary);
}

void AppInventoryView::showIssues(QWidget* anchor) {
    if (!m_controller.snapshot())
        return;
    auto* popup = new QFrame(this, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setObjectName(QStringLiteral("issuesPopover"));
    popup->setFrameShape(QFrame::StyledPanel);
    // 360 for the text plus the 16 pixel margin on either side. With the width fixed, the wrapped
    // labels can settle their height before adjustSize() and the text does not stretch the
    // popover.
    popup->setFixedWidth(360 + 32);
    auto* lines = new QVBoxLayout(popup);
    lines->setContentsMargins(16, 16, 16, 16);
    lines->setSpacing(6);
    for (const QString& issue : m_controller.snapshot()->issues) {
        QLabel* label = secondaryLine(issue, V3Palette::caption());
        label->setForegroundRole(QPalette::WindowText);
        lines->addWidget(label);
    }
    popup->adjustSize();
    popup->move(anchor->mapToGlobal(QPoint(0, anchor->height())));
    popup->show();
}

// Exports what matches the search text, whichever tab is showing: on Updates with no query, the
// file still gets the full list. A cancelled choice leaves an earlier message as it was.
void AppInventoryView::exportCSV() {
    const std::optional<AppInventorySnapshot>& snapshot = m_controller.snapshot();
    if (!snapshot)
        return;
    const QList<InstalledApplication> list = matching(apps());
    const std::optional<QString> path = m_choose(this, QString::fromLatin1(InventoryCSV::fileName));
    if (!path || path->isEmpty())
        return;
    // QSaveFile writes to a temporary file and puts it in place only at commit(). If opening or
    // writing fails, commit() is not reached and a file already at that path keeps its contents.
    QSaveFile file(*path);
    const QByteArray bytes = InventoryCSV::text(list, snapshot->capturedAt).toUtf8();
    QString error;
    if (!file.open(QIODevice::WriteOnly))
        error = file.errorString();
    else if (file.write(bytes) != bytes.size())
        error = file.errorString();
    else if (!file.commit())
        error = file.errorString();
    if (error.isEmpty())
        m_exportMessage = list.size() == 1 ? QStringLiteral("Exported 1 application.")
                                           : QStringLiteral("Exported %1 applications.").arg(list.size());
    else
        m_exportMessage = QStringLiteral("Export failed. ") + error + QStringLiteral(". Choose another file and try again.");
    // An export does not touch the controller and so brings no changed signal; the message line
    // has to be refreshed from here.
    rebuild();
}

// Follows the same rule as the export: the search text narrows what is copied, the tab does not.
void AppInventoryView::copyAllDetails() {
    m_controller.copyDetails(matching(apps()));
}

} // namespace talvorn
