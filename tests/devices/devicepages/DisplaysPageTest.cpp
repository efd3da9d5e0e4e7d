/*
 * Checks the displays page, its cards, the details sheet, the virtual display and monitor sections
 * and the keep-awake button, with fakes in place of the screens, the monitor bus and the clock. In
 * the page fixture a click on a card goes through the mode switcher to the fake server, or through
 * the dimming controller to a renderer that just records levels. Tests then read both ends: what
 * the page says and what the fake received. The inventory controller combines the server's
 * topology with a desktop map, and the ids 70 and 80 tie those two and the dimming targets
 * together.
 */
#include "TALVORN/devices/devicepages/DisplaysPage.h"

#include "../displays/DisplayFixtures.h"
#include "TALVORN/devices/devicepages/DisplayInventoryView.h"
#include "TALVORN/devices/devicepages/DisplayScreenCard.h"
#include "TALVORN/devices/devicepages/MonitorControlsSection.h"
#include "TALVORN/devices/devicepages/VirtualDisplaysPanel.h"
#include "TALVORN/devices/displays/DisplayInventoryController.h"
#include "TALVORN/devices/displays/DisplayModeSwitcher.h"
#include "TALVORN/devices/displays/ExternalDisplayController.h"
#include "TALVORN/devices/displays/SoftwareDimmingController.h"
#include "TALVORN/devices/displays/VirtualDisplayController.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Hero.h"
#include "TALVORN/kit/V3Page.h"
#include "platform/displays/Edid.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDdcBus.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeDisplayServer.h"
#include "tests/kit/KitShots.h"
#include "tests/power/keepawake/PowerTestFixture.h"
#include "tests/support/TestSupport.h"

#include <QClipboard>
#include <QCheckBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QFile>
#include <QGuiApplication>
#include <QSlider>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace std::chrono_literals;
using testing::output;
using testing::timing;

// Stands in for the drawing side of dimming: it keeps the last level applied to each display id,
// so a test can read what would be on screen.
class ShownRenderer final : public SoftwareDimmingRendering {
public:
    std::expected<void, SoftwareDimmingError> apply(int percent,
                                                    const SoftwareDimmingTarget& target) override {
        // Checked before anything is stored, so a refused level leaves the earlier entry for that
        // display as it was.
        if (refusal)
            return std::unexpected(*refusal);
        shown[target.id] = percent;
        return {};
    }
    void hide(quint32 id) override { shown.remove(id); }
    void hideAll() override { shown.clear(); }
    QHash<quint32, int> shown;
    // While set, every apply() fails with this error; it stays in force until the test resets it.
    std::optional<SoftwareDimmingError> refusal;
};

class DisplaysPageTest : public ::testing::Test {
protected:
    // Sets up two screens side by side. Display 70 is the primary one with four modes, display 80
    // has a single mode and so offers no choice of size.
    DisplaysPageTest() {
        platform::DisplayTopology topology;
        topology.primaryOutput = 70;
        // Modes 1 and 4 share a size and differ in rate, which gives display 70 a choice of rate
        // as well as of size. Tests compare the server's current mode with these ids.
        topology.modes = {timing(1, 2560, 1440, 60.0), timing(2, 1920, 1080, 60.0),
                          timing(3, 1280, 720, 60.0), timing(4, 2560, 1440, 144.0),
                          timing(5, 1920, 1200, 60.0)};
        topology.outputs = {output(70, QStringLiteral("DP-1"), {1, 2, 3, 4}, 1, QRect(0, 0, 2560, 1440), 100),
                            output(80, QStringLiteral("eDP-1"), {5}, 5, QRect(2560, 200, 1920, 1200), 101)};
        server.setTopology(topology);
        desktop.insert(70, DisplayDesktopContext{QStringLiteral("Office"), QRectF(0, 0, 2560, 1440),
                                                 QRectF(0, 0, 2560, 1400), 1, true});
        desktop.insert(80, DisplayDesktopContext{QStringLiteral("Built-in Display"),
                                                 QRectF(2560, 200, 1920, 1200), QRectF(2560, 200, 1920, 1200),
                                                 1, false});
        // identity() searches the server's topology, so this has to follow setTopology(); earlier
        // it would find no output and give empty identities.
        targets = {{70, identity(70), QStringLiteral("Office"), QRectF(0, 0, 2560, 1440),
                    QRectF(0, 0, 2560, 1440), true},
                   {80, identity(80), QStringLiteral("Built-in Display"), QRectF(2560, 200, 1920, 1200),
                    QRectF(2560, 200, 1920, 1200), true}};
        displays.setEnabled(true);
        page = std::make_unique<DisplaysPage>(
            DisplaysPage::Dependencies{displays, modes, nullptr, defaults, {}});
        page->resize(980, 1100);
        page->show();
        // Showing the page starts the first read, and the cards need its result. This is an EXPECT
        // because the ASSERT macros return from the function, which a constructor does not allow.
        EXPECT_TRUE(talvorn::testing::waitUntil([this] { return displays.snapshot().has_value(); }))
            << "the page's first read";
    }

    // Builds the identity from the output's EDID and connector, so the targets carry the same text
    // as the topology. An unknown id gives an empty string.
    QString identity(quint32 id) const {
        for (const platform::DisplayOutput& out : server.topology().outputs) {
            if (out.id == id)
                return platform::Edid::identityText(out.edid, out.connector);
        }
        return {};
    }
    // Lets the page lay out what changed before it is drawn.
    void shot(QWidget& widget, const QString& name) const {
        talvorn::testing::waitUntil([] { return false; }, 50);
        talvorn::testing::writeShot(widget, name);
    }
    // Null once the page has dropped the card, for example after the inventory is turned off.
    DisplayScreenCard* card(quint32 id) const {
        return page->findChild<DisplayScreenCard*>(QStringLiteral("displayCard-%1").arg(id));
    }
    // Finds a chip by its exact label among all buttons of the card, whether for size, rate or
    // dimming, and returns the first match. Hidden buttons are found too; null means that no label
    // matches.
    KitBorderedButton* button(DisplayScreenCard* card, const QString& text) const {
        for (KitBorderedButton* candidate : card->findChildren<KitBorderedButton*>()) {
            if (candidate->text() == text)
                return candidate;
        }
        return nullptr;
    }
    // A missing or hidden label reads as an empty string, so an emptiness check means that nothing
    // is being said. It relies on the page being shown, since isVisible() also depends on the
    // ancestors.
    QString text(const char* name) const {
        const KitText* label = page->findChild<KitText*>(QString::fromLatin1(name));
        return label && label->isVisible() ? label->text() : QString();
    }

    platform::FakeDisplayServer server;
    platform::FakeContinuousClock clock;
    platform::FakeDefaults defaults;
    ShownRenderer renderer;
    // The dimming controller gets this list through a callback that copies it on each call, so a
    // change made here is seen the next time it asks.
    QList<SoftwareDimmingTarget> targets;
    DisplayInventoryReader::Desktop desktop;
    // The objects below are built before the constructor body fills the server, the targets and
    // the desktop map, so the data reaches them through later reads. Each one is declared after
    // what it refers to, and the page comes last so that it is destroyed first.
    SoftwareDimmingController dimming{{renderer, [this] { return targets; }, clock}};
    DisplayInventoryReader reader{server};
    DisplayInventoryController displays{{reader, [this] { return desktop; }, dimming, false}};
    DisplayModeSwitcher modes{server, clock};
    std::unique_ptr<DisplaysPage> page;
};

TEST_F(DisplaysPageTest, ShowsACardPerActiveScreenWithItsChoices) {
    ASSERT_TRUE(card(70));
    ASSERT_TRUE(card(80));
    EXPECT_TRUE(button(card(70), QStringLiteral("1920 × 1080")));
    EXPECT_TRUE(button(card(70), QStringLiteral("144 Hz")));
    // The button exists but is hidden: the one mode of display 80 leaves a single size, 1920 ×
    // 1200.
    EXPECT_FALSE(card(80)->sizeButtons().first()->isVisibleTo(page.get())) << "one size is no choice";
    shot(*page, QStringLiteral("displays-page-light"));
    shot(*card(70), QStringLiteral("display-card"));
    KitEnvironment::setAppearance(page.get(), talvorn::testing::darkAppearance());
    shot(*page, QStringLiteral("displays-page-dark"));
    KitEnvironment::setAppearance(page.get(), talvorn::testing::lightAppearance());

    displays.setEnabled(false);
    EXPECT_EQ(text("displaysEmpty"), QStringLiteral("Displays are unavailable."));
    EXPECT_FALSE(card(70));
}

// The new mode is applied at once and then has to be confirmed; without an answer the switcher
// restores the old one when the time is up.
TEST_F(DisplaysPageTest, ASizeChoiceAsksToKeepAndGoesBackOnItsOwn) {
    button(card(70), QStringLiteral("1920 × 1080"))->click();
    const V2Hero* prompt = page->findChild<V2Hero*>(QStringLiteral("modePrompt"));
    ASSERT_TRUE(prompt->isVisible());
    ASSERT_TRUE(modes.pending());
    EXPECT_EQ(server.topology().outputs.first().currentMode, 2u);
    EXPECT_FALSE(button(card(70), QStringLiteral("1280 × 720"))->isEnabled())
        << "no second change while one is pending";
    // Three seconds pass and 12 remain, so the prompt started at 15. The next 12 bring it to zero,
    // which hides the prompt and puts mode 1 back.
    clock.advance(3s);
    EXPECT_EQ(modes.secondsLeft(), 12);
    shot(*page, QStringLiteral("displays-keep-prompt"));
    clock.advance(12s);
    EXPECT_FALSE(prompt->isVisible());
    EXPECT_EQ(server.topology().outputs.first().currentMode, 1u);
}

TEST_F(DisplaysPageTest, ADimmingLevelPreviewsAndClearAllEndsIt) {
    button(card(70), QStringLiteral("40%"))->click();
    ASSERT_TRUE(page->findChild<V2Hero*>(QStringLiteral("dimPrompt"))->isVisible());
    EXPECT_EQ(renderer.shown.value(70), 40);
    EXPECT_TRUE(text("dimMessage").isEmpty()) << "the prompt says it while the preview runs";
    shot(*page, QStringLiteral("displays-dim-prompt"));
    // Keeping needs the id of the running preview. Once kept, the level is no longer a preview,
    // and Clear All is what removes it from the renderer.
    dimming.keepPreview(dimming.preview()->id);
    QAbstractButton* clearAll = page->findChild<QAbstractButton*>(QStringLiteral("clearAllDimming"));
    ASSERT_TRUE(clearAll->isVisible());
    clearAll->click();
    EXPECT_TRUE(renderer.shown.isEmpty());
    EXPECT_EQ(text("dimMessage"), QStringLiteral("All TALVORN software dimming is cleared."));

    // After this the inventory no longer counts as current, so new levels are blocked, while
    // Normal stays available to undo dimming.
    displays.displayConfigurationChanged();
    EXPECT_FALSE(button(card(70), QStringLiteral("40%"))->isEnabled()) << "stale: only Normal stays";
    EXPECT_TRUE(button(card(70), QStringLiteral("Normal"))->isEnabled());
}

// A refusal is said under the chips of the screen that was clicked, not at the page's foot out of view.
TEST_F(DisplaysPageTest, ARefusedDimmingLevelIsExplainedBesideItsChips) {
    // Visibility is judged relative to the card, so the result does not depend on the page around
    // it. A hidden note reads as empty.
    const auto note = [this](quint32 id) {
        const KitText* label = card(id)->findChild<KitText*>(QStringLiteral("dimmingNote"));
        return label && label->isVisibleTo(card(id)) ? label->text() : QString();
    };
    EXPECT_TRUE(note(70).isEmpty());
    renderer.refusal = SoftwareDimmingError{SoftwareDimmingError::Kind::noCompositor};
    button(card(70), QStringLiteral("40%"))->click();
    // A refused level must not leave a preview behind, or the page would ask to keep something
    // that was not applied.
    EXPECT_FALSE(dimming.preview());
    EXPECT_EQ(note(70), renderer.refusal->message());
    EXPECT_TRUE(note(80).isEmpty()) << "only where it was clicked";
    EXPECT_TRUE(text("dimMessage").isEmpty()) << "not said twice";
    shot(*page, QStringLiteral("displays-dimming-refused"));

    renderer.refusal.reset();
    button(card(70), QStringLiteral("20%"))->click();
    ASSERT_TRUE(dimming.preview());
    EXPECT_TRUE(note(70).isEmpty()) << "gone with a preview that started";
    // With the preview ended, the chips found disabled below can be put down to the changed
    // screens alone.
    dimming.revertPreview();

    // Chips off because the screens changed: the reason stands beside them too.
    displays.displayConfigurationChanged();
    ASSERT_FALSE(button(card(70), QStringLiteral("40%"))->isEnabled());
    EXPECT_FALSE(note(70).isEmpty());
    // The note and the tooltip of a disabled chip have to give the same reason, word for word.
    EXPECT_EQ(note(70), button(card(70), QStringLiteral("40%"))->toolTip());
}

TEST_F(DisplaysPageTest, AllDetailsOpensTheDisplayDetailsSheetWithEachScreensFactsAndModes) {
    // The section is found by its id, not its position, so reordering the list does not break the
    // test. The title is checked separately.
    const auto entry = std::find_if(page->page()->sections().begin(), page->page()->sections().end(),
                                    [](const V3SectionItem& item) { return item.id == QLatin1StringView("details"); });
    ASSERT_NE(entry, page->page()->sections().end());
    EXPECT_EQ(entry->title, QStringLiteral("All details"));
    page->page()->choose(*entry);
    ASSERT_TRUE(page->page()->sheet());
    EXPECT_EQ(page->page()->sheet()->title, QStringLiteral("Display Details"));
    auto* view = page->findChild<DisplayInventoryView*>();
    ASSERT_TRUE(view);
    // Looks up a fact's value by the label in its object name. The result is used unchecked, so
    // the label has to exist.
    const auto fact = [&](const char* label) {
        return view->findChild<KitText*>(QStringLiteral("fact:") + QString::fromUtf8(label))->text();
    };
    // Two displays: a chip each, the first shown.
    EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("displayChip-80")));
    EXPECT_EQ(view->selectedDisplay()->displayID, 70u);
    EXPECT_EQ(fact("Pixels"), QStringLiteral("2560 × 1440"));
    EXPECT_EQ(fact("Display ID"), QStringLiteral("70"));
    EXPECT_EQ(view->findChild<KitText*>(QStringLiteral("modeCount"))->text(), QStringLiteral("4 of 4"));
    view->resize(760, 900);
    view->show();
    talvorn::testing::waitUntil([] { return false; }, 100);
    talvorn::testing::writeShot(*view, QStringLiteral("display-details-sheet"));

    view->select(80);
    EXPECT_EQ(fact("Pixels"), QStringLiteral("1920 × 1200"));
    EXPECT_EQ(view->findChild<KitText*>(QStringLiteral("modeCount"))->text(), QStringLiteral("1 of 1"));
    // Display 80 runs at 60 Hz only, so this search leaves no rows and the empty notice has to
    // appear.
    view->findChild<QLineEdit*>(QStringLiteral("modeSearch"))->setText(QStringLiteral("144 Hz"));
    EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("noModeMatches"))->isVisibleTo(view));

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("TALVORN-Display-Snapshot.json"));
    // The pointer to the sheet's view is not used after this. The export runs on a separate view
    // whose path callback returns a file in the temporary folder, so no dialog is needed.
    page->page()->setSheet(std::nullopt);
    DisplayInventoryView exporting({displays, [](const QString&) { return true; }, [&] { return path; }});
    exporting.exportSnapshot();
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(exporting.findChild<KitText*>(QStringLiteral("detailsMessage"))->text(),
              QStringLiteral("Display snapshot exported."));
    // The view reacts to the controller while it is open: switching the inventory off brings up
    // the off notice.
    displays.setEnabled(false);
    EXPECT_TRUE(exporting.findChild<QWidget*>(QStringLiteral("detailsOff"))->isVisibleTo(&exporting));
}

TEST(DisplayInventoryViewTest, TheModeSearchMatchesSizesPixelsAndRatesAsTyped) {
    // The three records differ where the filter has to decide: wide has a pixel size larger than
    // its nominal size, plain has no refresh rate, and tv is left out when only desktop modes are
    // wanted.
    DisplayModeRecord wide{1, 1512, 982, 3024, 1964, 120.0, true, 0};
    DisplayModeRecord plain{2, 1920, 1080, 1920, 1080, std::nullopt, true, 0};
    DisplayModeRecord tv{3, 1280, 720, 1280, 720, 60.0, false, 0};
    const QList<DisplayModeRecord> modes{wide, plain, tv};
    EXPECT_EQ(DisplayInventoryView::searchText(wide), QStringLiteral("1512 × 982 3024 × 1964 120 Hz"));
    // A lone space counts as no query, and case is ignored. A missing rate can be found by the
    // words shown for it. The query 720 matches mode 3 alone, so it gives nothing once desktopOnly
    // removes that mode.
    const struct {
        bool desktopOnly;
        const char* query;
        QList<qint32> ids;
    } cases[] = {{true, "", {1, 2}},           {false, "", {1, 2, 3}},        {true, " ", {1, 2}},
                 {true, "1920", {2}},          {true, "120 hz", {1}},         {true, "NOT REPORTED", {2}},
                 {false, "720", {3}},          {true, "720", {}},             {true, "3024 × 1964", {1}}};
    for (const auto& c : cases) {
        QList<qint32> ids;
        for (const DisplayModeRecord& mode : DisplayInventoryView::visibleModes(modes, c.desktopOnly, QString::fromUtf8(c.query)))
            ids.append(mode.modeID);
        EXPECT_EQ(ids, c.ids) << c.query << " desktop only " << c.desktopOnly;
    }
    // A fixed time keeps the wording independent of the real clock. An age of 20 seconds is just
    // now, 300 seconds make 5 minutes, and 3600 make 1 hour, in the singular.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, QTimeZone::utc());
    EXPECT_EQ(DisplayInventoryView::readTime(now.addSecs(-20), now), QStringLiteral("Read just now"));
    EXPECT_EQ(DisplayInventoryView::readTime(now.addSecs(-300), now), QStringLiteral("Read 5 minutes ago"));
    EXPECT_EQ(DisplayInventoryView::readTime(now.addSecs(-3600), now), QStringLiteral("Read 1 hour ago"));
}

TEST(DisplaysPageSectionsTest, VirtualDisplaysAndMonitorControlsShowWhatTheirControllersHold) {
    platform::FakeDisplayServer server;
    VirtualDisplayController virtualDisplays(server);
    // The section and the sheet share one controller, so a display added in the sheet has to bring
    // up the section.
    VirtualDisplaysPanel section(virtualDisplays, VirtualDisplaysPanel::Kind::section);
    auto sheet = std::make_unique<VirtualDisplaysPanel>(virtualDisplays, VirtualDisplaysPanel::Kind::sheet);
    sheet->resize(760, 640);
    sheet->show();
    // With a null ancestor this is the same as isVisible(). The test does not show the section
    // itself, so it becomes visible by its own reaction to the controller.
    EXPECT_FALSE(section.isVisibleTo(nullptr)) << "no section while none exists";
    sheet->findChild<QAbstractButton*>(QStringLiteral("add-1920x1080"))->click();
    EXPECT_EQ(virtualDisplays.screens().size(), 1);
    EXPECT_TRUE(section.isVisibleTo(nullptr));
    talvorn::testing::waitUntil([] { return false; }, 50);
    talvorn::testing::writeShot(*sheet, QStringLiteral("virtual-displays"));

    platform::FakeDdcBus bus;
    bus.setEndpoints(
        {{QStringLiteral("card0-DP-1"), 7, testing::edidBlock("DEL", 1, 1, QStringLiteral("DELL U2720Q"))}});
    // Answers every request with the same values and copies the request's fourth byte into the
    // fifth byte of the reply. The values 0x46 and 0x64 come back below as the slider's 70 and its
    // maximum of 100.
    bus.setAnswer([](const platform::DdcEndpoint&, const QByteArray& request) {
        QByteArray answer;
        for (const int value :
             {0x6E, 0x88, 0x02, 0x00, int(quint8(request.at(3))), 0x00, 0x00, 0x64, 0x00, 0x46})
            answer.append(char(value));
        // The last byte is the XOR of all bytes before it, starting from 0x50. With 0x10 copied
        // from the request it comes to 0x86.
        quint8 sum = 0x50;
        for (const char byte : std::as_const(answer))
            sum ^= quint8(byte);
        return answer + char(sum);
    });
    // The pause function returns at once, so a delay the controller asks for takes no time here.
    ExternalDisplayController monitors(bus, [](std::chrono::milliseconds) {});
    auto controls = std::make_unique<MonitorControlsSection>(monitors);
    controls->resize(700, 300);
    controls->show();
    // Both conditions are needed: an empty list may just mean the scan has not started, and a
    // filled one may still be changing while it runs.
    ASSERT_TRUE(talvorn::testing::waitUntil([&] {
        return !monitors.monitors().isEmpty() && !monitors.isScanning();
    })) << "the first look when the section is shown";
    const auto* brightness = controls->findChild<QSlider*>(QStringLiteral("slider-16"));
    ASSERT_TRUE(brightness);
    EXPECT_EQ(brightness->value(), 70);
    EXPECT_EQ(brightness->maximum(), 100);
    talvorn::testing::waitUntil([] { return false; }, 50);
    talvorn::testing::writeShot(*controls, QStringLiteral("monitor-controls"));
}

TEST(DisplaysPageKeepAwakeTest,
     KeepScreensOnKeepsTheDisplayAwakeWhateverThePreferenceAndLetScreensSleepEndsIt) {
    platform::FakeDisplayServer server;
    platform::FakeContinuousClock clock;
    platform::FakeDefaults defaults;
    ShownRenderer renderer;
    // There are no dimming targets and the desktop map is empty, as this test is about the
    // keep-awake button alone.
    SoftwareDimmingController dimming{{renderer, [] { return QList<SoftwareDimmingTarget>{}; }, clock}};
    DisplayInventoryReader reader{server};
    DisplayInventoryController displays{
        {reader, [] { return DisplayInventoryReader::Desktop{}; }, dimming, false}};
    DisplayModeSwitcher modes{server, clock};
    talvorn::testing::AwakeOnFakes awake;
    // The preference is turned off first, so a session that keeps the display awake can only have
    // got that from the button.
    awake.controller->setPreferenceFlag(KeepAwakeController::PreferenceFlag::keepDisplayAwake, false);
    DisplaysPage page({displays, modes, awake.controller.get(), defaults, {}});
    auto* button = page.findChild<QAbstractButton*>(QStringLiteral("keepScreensOn"));
    ASSERT_TRUE(button->isEnabled());
    EXPECT_EQ(button->text(), QStringLiteral("Keep Screens On"));
    button->click();
    ASSERT_EQ(awake.controller->sessions().size(), 1);
    EXPECT_TRUE(awake.controller->sessions().first().keepDisplayAwake) << "the screens are the point";
    EXPECT_EQ(button->text(), QStringLiteral("Let Screens Sleep"));
    // The same button ends the session it started, and its text tells which of the two a click
    // will do.
    button->click();
    EXPECT_TRUE(awake.controller->sessions().isEmpty());
    awake.controller->setEnabled(false);
    EXPECT_FALSE(button->isEnabled());
}

} // namespace
} // namespace talvorn

namespace talvorn {
namespace {

TEST_F(DisplaysPageTest, CopyDetailsPutsTheDisplayOnTheClipboardAndExportWritesTheReport) {
    card(70)->findChild<QAbstractButton*>(QStringLiteral("copyDetails"))->click();
    EXPECT_EQ(displays.message(), QStringLiteral("Display details copied."));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("Office\nIdentity: ")));
    shot(*card(70), QStringLiteral("display-details"));

    const QString path =
        talvorn::testing::temporaryFolder() + QStringLiteral("/TALVORN-Display-Snapshot.json");
    // A second page on the same controllers, this time with a callback that supplies the export
    // path. The fixture's page was built without one.
    DisplaysPage exporting(
        DisplaysPage::Dependencies{displays, modes, nullptr, defaults, {}, nullptr, nullptr, [path] {
                                       return path;
                                   }});
    exporting.findChild<QAbstractButton*>(QStringLiteral("exportSnapshot"))->click();
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The match includes the space after the colon, so it depends on the report's JSON layout as
    // well as on its format name.
    EXPECT_TRUE(written.readAll().contains("\"format\": \"app.talvorn.display-inventory\""));
    EXPECT_EQ(exporting.findChild<KitText*>(QStringLiteral("inventoryMessage"))->text(),
              QStringLiteral("Display snapshot exported."));

    // This is a copy, so renaming it leaves the snapshot's own record as Office; the two differ in
    // name only.
    DisplayInventoryRecord older = *displays.snapshot()->display(70);
    older.name = QStringLiteral("Old");
    displays.copyDetails(older, [](const QString&) { return true; });
    EXPECT_EQ(displays.message(), QStringLiteral("Display details copied."))
        << "a record of another snapshot does nothing";
}

} // namespace
} // namespace talvorn
