/*
 * Assembles the Apps page once in the constructor and afterwards only refills its containers.
 * Changes in the inventory or the insights reach refresh, which compares a key of the shown data
 * and, when it differs, runs refreshLists for the rows and tiles and refreshSearch for the results
 * and section visibility. Typing runs refreshSearch alone; a new order runs refreshLists alone.
 * Uninstall requests from rows and tiles meet in uninstall, which starts the scan and opens the
 * sheet. The inventory, insights and navigation it is given must outlive the page.
 */
#include "TALVORN/apps/page/AppsPageV2.h"

#include "TALVORN/apps/inventory/AppInventoryController.h"
#include "TALVORN/apps/inventory/AppInventoryView.h"
#include "TALVORN/apps/inventory/AppUpdateConfirmation.h"
#include "TALVORN/apps/leftovers/AppsExtrasController.h"
#include "TALVORN/apps/leftovers/LeftoversSection.h"
#include "TALVORN/apps/leftovers/PackagesSection.h"
#include "TALVORN/apps/page/AppInsights.h"
#include "TALVORN/apps/page/AppRow.h"
#include "TALVORN/apps/page/AppTile.h"
#include "TALVORN/apps/uninstaller/UninstallController.h"
#include "TALVORN/apps/uninstaller/UninstallView.h"
#include "TALVORN/kit/DSFlow.h"
#include "TALVORN/kit/FileByteCount.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V3List.h"
#include "TALVORN/kit/V3Page.h"
#include "TALVORN/kit/V3Section.h"
#include "TALVORN/vocabulary/Navigation.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace talvorn {

namespace {

using Lists = AppsPageLists;

// The ids equal those of the last two entries in sectionItems, and the callbacks given to V3Page
// tell sheets apart by them. The id "all" means the updates; the grid of all apps is "every".
const PageSheet uninstallSheet{QStringLiteral("uninstall"), QStringLiteral("Uninstall an App"), false};
const PageSheet updatesSheet{QStringLiteral("all"), QStringLiteral("App Updates"), false};

// Empties the container but keeps its layout for refilling. The container must already have a
// layout, since it is used without a test.
void clear(QWidget* container) {
    QLayout* layout = container->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Out of sight at once: the delete waits for the event loop, and a control taken out must
            // not still be drawn or found until then.
            widget->hide();
            // Deleting later also matters when the call comes from a button inside the container,
            // as with Show All: the button must survive until its own click handler returns.
            widget->deleteLater();
        }
        // takeAt hands the item over to the caller. Deleting it does not delete the widget it
        // held, and spacers, which have no widget, are freed here as well.
        delete item;
    }
}

QWidget* column(QWidget* parent) {
    auto* widget = new QWidget(parent);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    return widget;
}

} // namespace

// The first five ids are the ones the constructor passes to addSection and must stay equal to
// them. The last two belong to sheets and have no section in the body.
QList<V3SectionItem> AppsPageV2::sectionItems() {
    return {{QStringLiteral("find"), QStringLiteral("Find an app"), QStringLiteral("magnifyingglass"), true},
            {QStringLiteral("recent"), QStringLiteral("Recently used"), QStringLiteral("clock"), true},
            {QStringLiteral("largest"), QStringLiteral("Largest"), QStringLiteral("externaldrive"), true},
            {QStringLiteral("unused"), QStringLiteral("Not opened lately"), QStringLiteral("moon.zzz"), true},
            {QStringLiteral("every"), QStringLiteral("All apps"), QStringLiteral("square.grid.3x3"), true},
            {QStringLiteral("leftovers"), QStringLiteral("Leftovers"), QStringLiteral("trash.slash"), true},
            {QStringLiteral("homebrew"), QStringLiteral("Packages"), QStringLiteral("mug"), true},
            {QStringLiteral("all"), QStringLiteral("Updates"), QStringLiteral("arrow.down.app"), false},
            {QStringLiteral("uninstall"), QStringLiteral("Uninstall"), QStringLiteral("trash"), false}};
}

AppsPageV2::AppsPageV2(Dependencies dependencies, QWidget* parent) : QWidget(parent), m_deps(std::move(dependencies)) {
    setObjectName(QStringLiteral("AppsPageV2"));
    // Created without a parent and handed to V3Page as its content at the end of the constructor.
    auto* body = new QWidget;
    auto* sections = new QVBoxLayout(body);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(24);
    auto addSection = [this, sections, body](const QString& id, const QString& title, QWidget* content, QWidget* trailing = nullptr) {
        auto* section = new V3Section(id, title, content, trailing, body);
        // refresh, refreshLists and refreshSearch look sections up by these ids and use the result
        // without a null test, so an id must be the same in each place.
        m_sections.insert(id, section);
        sections->addWidget(section);
    };

    auto* find = column(body);
    m_search = new QLineEdit(find);
    m_search->setPlaceholderText(QStringLiteral("Find an app"));
    m_search->setAccessibleName(QStringLiteral("Find an app"));
    m_search->setClearButtonEnabled(true);
    find->layout()->addWidget(m_search);
    m_results = column(find);
    find->layout()->addWidget(m_results);
    m_updateControl = new QWidget(body);
    // Passing the widget to the layout's constructor installs the layout, which clear needs at the
    // first refresh.
    new QHBoxLayout(m_updateControl);
    m_updateControl->layout()->setContentsMargins(0, 0, 0, 0);
    addSection(QStringLiteral("find"), QStringLiteral("Your apps"), find, m_updateControl);

    auto* recentScroll = new QScrollArea(body);
    recentScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    recentScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    recentScroll->setFrameShape(QFrame::NoFrame);
    recentScroll->setWidgetResizable(true);
    // A captioned tile is 106 high, so 112 holds one line of them with a little room to spare.
    recentScroll->setFixedHeight(112);
    m_recent = new QWidget;
    new QHBoxLayout(m_recent);
    m_recent->layout()->setContentsMargins(0, 0, 0, 0);
    // The scroll area takes ownership of m_recent; refreshLists empties and refills it but does
    // not replace it.
    recentScroll->setWidget(m_recent);
    addSection(QStringLiteral("recent"), QStringLiteral("Recently used"), recentScroll);
    m_largest = column(body);
    addSection(QStringLiteral("largest"), QStringLiteral("Largest"), m_largest);
    m_unused = column(body);
    addSection(QStringLiteral("unused"), QStringLiteral("Not opened lately"), m_unused);

    auto* picker = new QWidget(body);
    auto* segments = new QHBoxLayout(picker);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    picker->setFixedWidth(240);
    picker->setAccessibleName(QStringLiteral("Order"));
    // A button group is exclusive by default, so checking one segment releases the others.
    auto* group = new QButtonGroup(picker);
    for (Lists::Order order : {Lists::Order::name, Lists::Order::size, Lists::Order::recent}) {
        auto* button = new QPushButton(Lists::orderRawValue(order), picker);
        button->setCheckable(true);
        button->setChecked(order == m_order);
        group->addButton(button);
        segments->addWidget(button);
        m_orderButtons.append(button);
        // clicked comes from user action and not from setChecked, so setOrder can set the checked
        // states without calling itself again.
        connect(button, &QPushButton::clicked, this, [this, order] { setOrder(order); });
    }
    m_every = new QWidget(body);
    m_every->setLayout(new DSFlow(8, 8));
    addSection(QStringLiteral("every"), QStringLiteral("All apps"), m_every, picker);
    // Without the extras controller the two sections are not created, and the findChildren loops
    // in refreshSearch then find nothing to show or hide.
    if (m_deps.extras) {
        sections->addWidget(new LeftoversSection(*m_deps.extras, body));
        sections->addWidget(new PackagesSection(*m_deps.extras, body));
    }
    // Takes up spare height at the end, so a few short sections stay at the top.
    sections->addStretch();

    V3Page::Inputs inputs;
    inputs.destination = V3PageDestination{QStringLiteral("apps"), QStringLiteral("Apps"), QStringLiteral("square.grid.2x2"), std::nullopt};
    inputs.sections = sectionItems();
    inputs.content = body;
    // This callback reads m_page, which is assigned only once V3Page's constructor has returned;
    // it must not be called before that. An id other than the uninstall one opens the updates.
    inputs.openSheet = [this](const V3SectionItem& item) {
        m_page->setSheet(item.id == uninstallSheet.id ? uninstallSheet : updatesSheet);
    };
    // Makes a new widget without a parent on each call. The uninstall view gets the applications
    // as they are at that moment.
    inputs.sheetContent = [this](const PageSheet& sheet) -> QWidget* {
        if (sheet.id == uninstallSheet.id) {
            if (!m_deps.uninstaller)
                return new V2Empty(QStringLiteral("trash"), QStringLiteral("The Uninstaller has not started in this session."));
            return new UninstallView(UninstallView::Dependencies{*m_deps.uninstaller, apps(), m_deps.reveal, {}, {}, m_deps.ownBundleID});
        }
        return new AppInventoryView(AppInventoryView::Dependencies{m_deps.inventory});
    };
    m_page = new V3Page(std::move(inputs), m_deps.defaults, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);

    // The connections come after the widgets because the slots use the search field, the
    // containers and the sections without testing for null.
    connect(m_search, &QLineEdit::textChanged, this, &AppsPageV2::refreshSearch);
    connect(&m_deps.inventory, &AppInventoryController::changed, this, &AppsPageV2::refresh);
    connect(&m_deps.insights, &AppInsights::changed, this, &AppsPageV2::refresh);
    connect(&m_deps.navigation, &Navigation::moduleChanged, this, &AppsPageV2::followRouter);
    // The stored key is still empty here, so this first call fills the containers. The page is not
    // visible yet, so it does not load facts; showEvent does that.
    refresh();
    // Handles an uninstaller request made before the page existed, for which no signal will
    // arrive.
    followRouter();
}

AppsPageV2::~AppsPageV2() = default;

V3Section* AppsPageV2::section(const QString& id) const { return m_sections.value(id); }

// Gives an empty list both before the first scan and when a scan found nothing. Code that must
// tell these apart asks for the snapshot itself.
QList<InstalledApplication> AppsPageV2::apps() const {
    const auto& snapshot = m_deps.inventory.snapshot();
    return snapshot ? snapshot->apps : QList<InstalledApplication>();
}

void AppsPageV2::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Starts a scan only when there is neither a result nor a scan under way, so showing the page
    // again does not repeat it.
    if (!m_deps.inventory.snapshot() && !m_deps.inventory.isScanning())
        m_deps.inventory.refresh();
    // Before the first scan is done this list is empty. Its result then reaches refresh as a
    // different list, which asks for the facts again.
    m_deps.insights.load(apps());
}

void AppsPageV2::followRouter() {
    if (m_deps.navigation.module() == TalvornModule::uninstaller) {
        openUninstallSheet();
        // The uninstaller is shown as a sheet of this page, so the module is set back to apps. If
        // that announces a change, the nested call finds another module and ends.
        m_deps.navigation.setModule(TalvornModule::apps);
    }
}

void AppsPageV2::openUninstallSheet() { m_page->setSheet(uninstallSheet); }

// The scan is requested before the sheet opens, so the view is created with the request already
// made. Without an uninstaller the sheet still opens and says why it is empty.
void AppsPageV2::uninstall(const InstalledApplication& app) {
    if (m_deps.uninstaller)
        m_deps.uninstaller->scan(app.id());
    openUninstallSheet();
}

void AppsPageV2::setOrder(AppsPageLists::Order order) {
    m_order = order;
    // Buttons are matched by their label, so a label must stay equal to orderRawValue.
    for (int i = 0; i < m_orderButtons.size(); ++i)
        m_orderButtons[i]->setChecked(m_orderButtons[i]->text() == Lists::orderRawValue(order));
    refreshLists();
}

void AppsPageV2::refresh() {
    const QList<InstalledApplication> all = apps();
    QStringList paths;
    for (const InstalledApplication& app : all)
        paths.append(app.id());
    // A different list of apps asks for their facts again; the first load happens when the page shows.
    if (paths != m_listedPaths && isVisible())
        m_deps.insights.load(all);
    // Also remembered while the page is hidden and no facts were asked for; showEvent then loads
    // the current list.
    m_listedPaths = paths;
    const qint64 total = Lists::totalSize(all, m_deps.insights.facts());
    // The heading goes through three stages: "Your apps" before the first scan, "42 apps" while no
    // size is known, and the count with the total once there is one.
    if (!m_deps.inventory.snapshot())
        m_sections.value(QStringLiteral("find"))->setTitle(QStringLiteral("Your apps"));
    else
        m_sections.value(QStringLiteral("find"))->setTitle(total < 1 ? QStringLiteral("%1 apps").arg(all.size())
                                                                     : QStringLiteral("%1 apps \u00B7 ").arg(all.size()) + fileByteCount(total));
    // Runs before the key comparison because the progress and the number of updates are not part
    // of the key.
    refreshUpdateControl();
    // The inventory tells of every change, also of ones the lists do not show: rows are made again
    // only when what they show changed, so a row under the pointer keeps its state.
    QByteArray key = QByteArray::number(int(m_order)) + (m_showsAll ? "a" : "f") + (m_deps.insights.loading() ? "l" : "r")
                   + (m_deps.inventory.snapshot() ? "s" : "n");
    for (const InstalledApplication& app : all) {
        const AppFacts known = m_deps.insights.facts().value(app.id());
        // One line for each application, with -1 for an unknown value so that it differs from a
        // real zero: "/opt/a|Foo|2048|-1" has a size but no last use. A change in a field that is
        // not in the key does not bring new rows.
        key += app.id().toUtf8() + '|' + app.name.toUtf8() + '|' + QByteArray::number(known.bytes.value_or(-1)) + '|'
             + QByteArray::number(known.lastUsed ? known.lastUsed->toSecsSinceEpoch() : -1) + '\n';
    }
    if (key == m_shownKey)
        return;
    m_shownKey = key;
    // The lists come first and the search second, since refreshSearch also decides which of the
    // refilled sections are visible.
    refreshLists();
    refreshSearch();
}

// Shows one of three states, in this order: a running check, updates found, or a button to start a
// check. The control is made anew each time, so it keeps no state between calls.
void AppsPageV2::refreshUpdateControl() {
    clear(m_updateControl);
    AppInventoryController& inventory = m_deps.inventory;
    int available = 0;
    for (const AppUpdateResult& result : inventory.updates())
        available += result.status.kind == AppUpdateStatus::Kind::available ? 1 : 0;
    if (inventory.isCheckingUpdates()) {
        auto* spinner = new QProgressBar(m_updateControl);
        // An equal minimum and maximum of 0 turn the bar into a busy indicator without a
        // percentage.
        spinner->setRange(0, 0);
        spinner->setFixedWidth(40);
        m_updateControl->layout()->addWidget(spinner);
        m_updateControl->layout()->addWidget(new KitText(
            QStringLiteral("Checking %1 of %2…").arg(inventory.updateProgress()).arg(inventory.updateTotal()),
            KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel(), m_updateControl));
    } else if (available > 0) {
        auto* button = new QPushButton(QStringLiteral("%1 Updates").arg(available), m_updateControl);
        button->setDefault(true);
        connect(button, &QPushButton::clicked, this, [this] { m_page->setSheet(updatesSheet); });
        m_updateControl->layout()->addWidget(button);
    } else {
        auto* button = new QPushButton(AppUpdateConfirmation::checkTitle(inventory), m_updateControl);
        button->setToolTip(QStringLiteral("Asks each app's update server. Nothing is installed."));
        // Judged anew at each refresh, which follows each change the inventory announces.
        button->setEnabled(inventory.canCheckForUpdates());
        connect(button, &QPushButton::clicked, this, [this] { AppUpdateConfirmation::ask(this, m_deps.inventory); });
        m_updateControl->layout()->addWidget(button);
    }
}

void AppsPageV2::refreshSearch() {
    clear(m_results);
    const QString query = m_search->text();
    const QList<InstalledApplication> all = apps();
    const auto& facts = m_deps.insights.facts();
    const QDateTime now = m_deps.now();
    const bool knows = m_deps.insights.knowsLastUse();
    // An empty query finds nothing by definition, so an empty result means "no match" only
    // together with a query. After a scan with no query the results stay empty and the sections
    // below take over.
    const QList<InstalledApplication> found = Lists::search(all, query);
    if (!found.isEmpty()) {
        auto* list = new V3List(m_results);
        for (const InstalledApplication& app : found) {
            const AppFacts known = facts.value(app.id());
            // No fraction means no size bar, and false keeps the actions hidden until the pointer
            // is over the row. The closure copies the application, because the list it came from
            // is gone by the time of a click.
            list->addRow(new AppRow(app, Lists::searchDetail(app, known, now, knows), Lists::sizeText(known), std::nullopt,
                                    false, m_deps.inventory, [this, app] { uninstall(app); }, list));
        }
        m_results->layout()->addWidget(list);
    } else if (!query.isEmpty()) {
        m_results->layout()->addWidget(new V2Empty(QStringLiteral("magnifyingglass"),
                                                   QStringLiteral("No app matches \u201C%1\u201D.").arg(query), nullptr, m_results));
    } else if (!m_deps.inventory.snapshot()) {
        m_results->layout()->addWidget(new KitText(QStringLiteral("Finding your apps…"), KitFont::make(12, QFont::Normal),
                                                   KitSystemColors::secondaryLabel(), m_results));
    }
    // True when nothing is being searched and a scan has finished. The sections below the search
    // are shown only then, so they make way for results as soon as something is typed.
    const bool rest = query.isEmpty() && m_deps.inventory.snapshot().has_value();
    for (const QString& id : {QStringLiteral("recent"), QStringLiteral("largest"), QStringLiteral("unused"), QStringLiteral("every")}) {
        bool shown = rest;
        // Recently used and Largest vanish when they have no entries. Not opened lately stays,
        // because it explains its empty state in words.
        if (id == QStringLiteral("recent"))
            shown = shown && !Lists::recentlyUsed(all, facts).isEmpty();
        if (id == QStringLiteral("largest"))
            shown = shown && !Lists::largest(all, facts).isEmpty();
        m_sections.value(id)->setVisible(shown);
    }
    // These two are not registered in m_sections, so they are found by type among the page's
    // children.
    for (LeftoversSection* section : findChildren<LeftoversSection*>())
        section->setVisible(rest);
    for (PackagesSection* section : findChildren<PackagesSection*>())
        section->setVisible(rest);
}

// Refills the four containers from one reading of the facts and the clock, so captions agree with
// one another. It sets contents and one title but not visibility, which is refreshSearch's part.
void AppsPageV2::refreshLists() {
    const QList<InstalledApplication> all = apps();
    const auto& facts = m_deps.insights.facts();
    const QDateTime now = m_deps.now();
    const bool knows = m_deps.insights.knowsLastUse();
    // Captures by reference, which holds because the lambda is used only within this call.
    auto caption = [&](const InstalledApplication& app) { return Lists::useCaption(facts.value(app.id()), now, knows); };
    // The closure it returns is kept by tiles and rows, so that one carries its own copy of the
    // application.
    auto handOff = [this](const InstalledApplication& app) { return [this, app] { uninstall(app); }; };

    clear(m_recent);
    for (const InstalledApplication& app : Lists::recentlyUsed(all, facts))
        m_recent->layout()->addWidget(new AppTile(app, caption(app), m_deps.inventory, facts.value(app.id()), handOff(app), m_recent));
    // clear removed the previous stretch along with the tiles, so it is added again to keep a few
    // tiles at the leading edge. The cast is needed because QLayout has no addStretch.
    static_cast<QHBoxLayout*>(m_recent->layout())->addStretch();

    clear(m_largest);
    const QList<InstalledApplication> largest = Lists::largest(all, facts);
    if (!largest.isEmpty()) {
        auto* list = new V3List(m_largest);
        // The list is sorted by size, so its first entry is the scale for the bars: 300 MB beside
        // a first row of 1,200 MB gives 0.25, a fill of 27.5 on the 110 wide track.
        const AppFacts first = facts.value(largest.first().id());
        for (const InstalledApplication& app : largest) {
            const AppFacts known = facts.value(app.id());
            list->addRow(new AppRow(app, caption(app), Lists::sizeText(known), Lists::sizeShare(known, first), false,
                                    m_deps.inventory, handOff(app), list));
        }
        m_largest->layout()->addWidget(list);
    }

    clear(m_unused);
    const QList<InstalledApplication> unused = Lists::notOpenedLately(all, facts, now);
    // The number counts the whole list, not the visible rows: with 12 entries and five rows the
    // title still ends in 12.
    m_sections.value(QStringLiteral("unused"))
        ->setTitle(unused.isEmpty() ? QStringLiteral("Not opened lately") : QStringLiteral("Not opened in 3 months \u00B7 %1").arg(unused.size()));
    if (unused.isEmpty()) {
        // Loading is tested first, since an empty list says nothing about use until the facts have
        // arrived.
        const QString text = m_deps.insights.loading() ? QStringLiteral("Reading when apps were last used…")
                             : knows ? QStringLiteral("Every app you have was used in the last three months.")
                                     : QStringLiteral("This computer keeps no record of when apps were last used, so "
                                                      "unused apps can't be pointed out.");
        m_unused->layout()->addWidget(new V2Empty(QStringLiteral("checkmark.seal"), text, nullptr, m_unused));
    } else {
        auto* list = new V3List(m_unused);
        // Five rows when collapsed; mid returns what there is when the list is shorter. Passing
        // true makes these rows show their actions without the pointer over them.
        for (const InstalledApplication& app : unused.mid(0, m_showsAll ? 40 : 5))
            list->addRow(new AppRow(app, caption(app), Lists::sizeText(facts.value(app.id())), std::nullopt, true,
                                    m_deps.inventory, handOff(app), list));
        m_unused->layout()->addWidget(list);
        // Six is one more than the collapsed five, so the button appears only when rows are held
        // back. The two numbers belong together.
        if (unused.size() >= 6) {
            auto* more = new QPushButton(m_showsAll ? QStringLiteral("Show Fewer") : QStringLiteral("Show All %1").arg(unused.size()), m_unused);
            connect(more, &QPushButton::clicked, this, [this] {
                // The choice is kept in a member, so it survives the rebuild below, which replaces
                // this button by one with the other label.
                m_showsAll = !m_showsAll;
                refreshLists();
            });
            m_unused->layout()->addWidget(more);
        }
    }

    clear(m_every);
    for (const InstalledApplication& app : Lists::ordered(all, facts, m_order)) {
        // The caption shows what the grid is sorted by: none for names, the size or the last use
        // otherwise. Tiles without one are 92 high instead of 106.
        std::optional<QString> text;
        if (m_order == Lists::Order::size)
            text = Lists::sizeText(facts.value(app.id()));
        else if (m_order == Lists::Order::recent)
            text = caption(app);
        m_every->layout()->addWidget(new AppTile(app, text, m_deps.inventory, facts.value(app.id()), handOff(app), m_every));
    }
}

} // namespace talvorn
