/*
 * Checks the card that tells how a module's monitoring is doing, first through its static
 * functions and then as a live widget. The static tests compare the explanation, the optional
 * reading time and the refresh rule without building a card. The widget tests pass new states in
 * through setStatus and read the heading, symbol, button and detail text back. Two of them also
 * look at the surroundings: a read must not make the host lay itself out again, and the icon takes
 * its colour from the page.
 */
#include "TALVORN/kit/DSCategory.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/vocabulary/MonitoringStatusView.h"
#include "platform/appearance/Appearance.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace talvorn::testing {
namespace {

// A fixed time that reads well in either clock format: 14:05:09 and 2:05:09 both contain 05:09, so
// the check below doesn't depend on the machine's locale.
const QDateTime measured(QDate(2026, 3, 4), QTime(14, 5, 9));

TEST(MonitoringStatusViewTest, explainsEachStateAndAddsTheReadingTimeOnlyWhenItMeans) {
    // A reading time is passed in, yet the expected line has none: for a module that is off the
    // explanation stands alone.
    EXPECT_EQ(MonitoringStatusView::detailLine(TalvornModule::statistics, MonitoringState::off, measured),
              QStringLiteral("Enable Statistics to resume monitoring. Saved history and settings remain "
                             "available."));
    EXPECT_EQ(MonitoringStatusView::detailText(TalvornModule::statistics, MonitoringState::waiting),
              QStringLiteral("Waiting for the first reading. Rates need two samples before they can be shown."));
    // While waiting, an earlier reading is still worth naming. detailLine therefore adds a second
    // sentence to the explanation, and that sentence needs its own full stop.
    const QString batteryWaiting =
        MonitoringStatusView::detailLine(TalvornModule::battery, MonitoringState::waiting, measured);
    EXPECT_TRUE(batteryWaiting.startsWith(QStringLiteral("Waiting for the first battery reading. Last measured ")));
    EXPECT_TRUE(batteryWaiting.endsWith(QLatin1Char('.')));
    // The time of day with seconds, and no date.
    EXPECT_TRUE(batteryWaiting.contains(QStringLiteral("05:09")) || batteryWaiting.contains(QStringLiteral("5:09")))
        << batteryWaiting.toStdString();
    EXPECT_FALSE(batteryWaiting.contains(QStringLiteral("2026")));

    // Sleeping drops the time too, so the line has to equal the plain text exactly.
    EXPECT_EQ(MonitoringStatusView::detailLine(TalvornModule::battery, MonitoringState::sleeping, measured),
              MonitoringStatusView::detailText(TalvornModule::battery, MonitoringState::sleeping));
    // With no reading time there is nothing to add, and no empty "Last measured" may be left
    // behind.
    EXPECT_EQ(MonitoringStatusView::detailLine(TalvornModule::statistics, MonitoringState::monitoring, std::nullopt),
              QStringLiteral("Available sources are updating. Individual unavailable readings are explained in "
                             "their sections."));
    EXPECT_NE(MonitoringStatusView::detailText(TalvornModule::battery, MonitoringState::monitoring),
              MonitoringStatusView::detailText(TalvornModule::statistics, MonitoringState::monitoring));
    for (const MonitoringState state : allMonitoringStates()) {
        // The search is case sensitive, so "Mac" would not find "macOS". That is why both words
        // are looked for.
        EXPECT_FALSE(MonitoringStatusView::detailText(TalvornModule::battery, state).contains(QStringLiteral("Mac")));
        EXPECT_FALSE(MonitoringStatusView::detailText(TalvornModule::battery, state).contains(QStringLiteral("macOS")));
    }
}

TEST(MonitoringStatusViewTest, refreshIsOffWhileOffOrAsleepAndWhileARefreshRuns) {
    // One row holds the state, whether a refresh is running, and whether the button may be used.
    // Each row with a running refresh expects false. Without one the state decides: waiting gives
    // true, while off and sleeping give false.
    struct Case {
        MonitoringState state;
        bool refreshing;
        bool enabled;
    };
    const Case cases[] = {
        {MonitoringState::off, false, false},        {MonitoringState::off, true, false},
        {MonitoringState::sleeping, false, false},   {MonitoringState::sleeping, true, false},
        {MonitoringState::waiting, false, true},     {MonitoringState::waiting, true, false},
        {MonitoringState::unavailable, false, true}, {MonitoringState::noBattery, true, false},
        {MonitoringState::monitoring, false, true},  {MonitoringState::monitoring, true, false},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(MonitoringStatusView::canRefresh(testCase.state, testCase.refreshing), testCase.enabled)
            << toString(testCase.state).toStdString() << " " << testCase.refreshing;
    }
}

TEST(MonitoringStatusViewTest, theCardShowsTheStateAndRunsTheRefresh) {
    int refreshes = 0;
    // The card is built with a refresh already running, so the busy label and the disabled button
    // are checked before setStatus is ever called. The counter is declared before the card, so the
    // callback's reference stays valid as long as the card lives.
    MonitoringStatusView card(TalvornModule::statistics, MonitoringState::monitoring, true, measured,
                              [&refreshes] { ++refreshes; });
    card.resize(560, card.sizeHint().height());
    card.show();

    EXPECT_EQ(card.headingText().objectName(), QStringLiteral("STAT.monitoringState"));
    EXPECT_EQ(card.headingText().text(), QStringLiteral("Monitoring"));
    EXPECT_EQ(card.icon().symbol(), QStringLiteral("waveform.path.ecg"));
    EXPECT_EQ(card.refreshButton().text(), QStringLiteral("Refreshing…"));
    EXPECT_EQ(card.refreshButton().accessibleDescription(), QStringLiteral("Refreshing"));
    // The accessible name tells what the button does and doesn't change to the busy label. That a
    // refresh is running is carried by the description.
    EXPECT_EQ(card.refreshButton().accessibleName(), QStringLiteral("Refresh Statistics Measurements"));
    EXPECT_FALSE(card.refreshButton().isEnabled());

    card.setStatus(MonitoringState::monitoring, false, measured);
    EXPECT_EQ(card.refreshButton().text(), QStringLiteral("Refresh"));
    EXPECT_TRUE(card.refreshButton().accessibleDescription().isEmpty());
    ASSERT_TRUE(card.refreshButton().isEnabled());
    // The accessor gives a const reference, so the cast is needed to click. The click must follow
    // the setStatus call that enabled the button, since a disabled button ignores click().
    const_cast<V2Button&>(card.refreshButton()).click();
    EXPECT_EQ(refreshes, 1);

    // No refresh is running here, so the button is off because of the state alone. The reading
    // time is passed in again and must not show up in the detail text.
    card.setStatus(MonitoringState::sleeping, false, measured);
    EXPECT_EQ(card.headingText().text(), QStringLiteral("Paused During Sleep"));
    EXPECT_EQ(card.icon().symbol(), QStringLiteral("moon.zzz"));
    EXPECT_FALSE(card.refreshButton().isEnabled());
    EXPECT_FALSE(card.detailTextView().text().contains(QStringLiteral("Last measured")));
}

// Every read turns the refresh label over twice; at a 1 s interval a button that changed its size
// laid the whole dashboard around the card out again twice a second.
TEST(MonitoringStatusViewTest, aReadStartingAndEndingLeavesTheLayoutAroundTheCardAlone) {
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* card = new MonitoringStatusView(TalvornModule::statistics, MonitoringState::monitoring, false, measured, {});
    layout->addWidget(card);
    host.resize(560, 200);
    host.show();
    // Taken after the host is shown, when the layout has given the button its size. The later
    // sizes are compared with this one.
    const QSize idle = card->refreshButton().size();
    int requests = 0;
    // Counts layout requests and returns false, so the events still reach their widgets and the
    // watching doesn't change what is measured. It can be a local struct without Q_OBJECT because
    // it only overrides a virtual function.
    struct Counter final : QObject {
        int* count;
        explicit Counter(int* c) : count(c) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::LayoutRequest)
                ++*count;
            return false;
        }
    } counter(&requests);
    // A layout pass can ask for one more as the texts learn their widths: the card settles first.
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Installed only now, so the requests of the first show aren't counted. Both widgets are
    // watched: a change inside the card asks the card for a new layout, and a change of the card's
    // own size asks the host.
    host.installEventFilter(&counter);
    card->installEventFilter(&counter);
    for (int read = 0; read < 3; ++read) {
        card->setStatus(MonitoringState::monitoring, true, measured);
        EXPECT_EQ(card->refreshButton().text(), QStringLiteral("Refreshing…"));
        EXPECT_EQ(card->refreshButton().size(), idle);
        card->setStatus(MonitoringState::monitoring, false, measured);
        EXPECT_EQ(card->refreshButton().text(), QStringLiteral("Refresh"));
        // Layout requests are posted, not delivered at once. Without this flush the counter could
        // stay at zero simply because nothing had arrived yet.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    host.removeEventFilter(&counter);
    card->removeEventFilter(&counter);
    EXPECT_EQ(requests, 0);
    // The wider label fits.
    EXPECT_GE(card->refreshButton().width(), card->refreshButton().sizeHint().width());
}

TEST(MonitoringStatusViewTest, theIconTakesThePageCategoryOrTheAccentColour) {
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    auto* battery = new MonitoringStatusView(TalvornModule::battery, MonitoringState::waiting, false, measured, {});
    layout->addWidget(battery);
    page.resize(620, 140);
    page.show();
    // No category has been set on the page yet, so the icon falls back to the accent colour. Both
    // sides are resolved with the same argument, so the resulting colours are compared.
    EXPECT_EQ(battery->icon().color().resolve({}), KitSystemColors::accent().resolve({}));
    EXPECT_EQ(battery->headingText().objectName(), QStringLiteral("BAT.monitoringState"));

    // Set on the page after the card is shown: the card has to pick the category up from its
    // parent without being built again.
    KitEnvironment::setPageCategory(&page, DSCategory(DSCategory::power));
    EXPECT_EQ(battery->icon().color().resolve({}), DSCategory(DSCategory::power).tint().resolve({}));

    // Every state of each module, light and dark, for a look at the card.
    auto* statistics =
        new MonitoringStatusView(TalvornModule::statistics, MonitoringState::monitoring, false, measured, {});
    layout->addWidget(statistics);
    auto* noBattery =
        new MonitoringStatusView(TalvornModule::battery, MonitoringState::noBattery, true, std::nullopt, {});
    layout->addWidget(noBattery);
    // The page is already visible, and Qt doesn't show a widget added to such a page at once.
    // Showing the cards and activating the layout by hand lets the size hint below count them.
    statistics->show();
    noBattery->show();
    layout->activate();
    page.resize(620, std::max(page.sizeHint().height(), 300));
    for (const auto scheme : {platform::ColorScheme::light, platform::ColorScheme::dark}) {
        platform::AppearanceState appearance;
        appearance.colorScheme = scheme;
        KitEnvironment::setAppearance(&page, appearance);
        writeShot(page, scheme == platform::ColorScheme::dark ? QStringLiteral("monitoring-status-dark")
                                                              : QStringLiteral("monitoring-status-light"));
    }
}

} // namespace
} // namespace talvorn::testing
