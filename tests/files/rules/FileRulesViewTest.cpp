// The File Rules page and the automation Rules page over the real controller, engine and store with a
// file layer without a disk: each state the page shows, what its controls are allowed to do, the
// review sheet, the confirmations, and the ideas that open the editor filled in.

#include "TALVORN/files/rules/FileRulesView.h"
#include "TALVORN/files/rules/RulesPageV2.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Idea.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/files/rules/FakeRuleFiles.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace talvorn::files {
namespace {

using namespace talvorn::files::testing;

// Keeps the callback it is armed with but has no way to run it, so no watch pass starts because
// time went by while a test looks at the page. isArmed() still answers truthfully, from whether a
// callback is held.
class NoClock final : public FileRuleWatchClock {
public:
    void arm(std::chrono::milliseconds, std::function<void()> fire) override { m_fire = std::move(fire); }
    void disarm() override { m_fire = nullptr; }
    bool isArmed() const override { return static_cast<bool>(m_fire); }

private:
    std::function<void()> m_fire;
};

// Drives the page as a user would, by clicking and typing, then compares what it shows with the
// controller's state. The page's clipboard, folder chooser and confirmation are replaced by
// functions that note the request and answer at once, so no dialog ever waits for input.
class FileRulesViewTest : public ::testing::Test {
protected:
    // The order matters: the engine takes the store, the controller takes the engine, and the view
    // takes the controller.
    void SetUp() override {
        store = std::make_shared<FileRuleStore>(talvorn::testing::temporaryFolder() + QStringLiteral("/FileRules"));
        engine = std::make_shared<FileRuleEngine>(files, store);
        controller = std::make_unique<FileRuleController>(engine, std::make_unique<NoClock>());
        view = std::make_unique<FileRulesView>(FileRulesView::Dependencies{
            *controller, [this](const QString& text) {
                // Stands in for the clipboard and reports success, which leads to the "Result
                // copied." message.
                copied = text;
                return true;
            },
            [this](QWidget*, bool watched, std::function<void(const QString&)> done) {
                // Notes which folder was asked for, then answers before returning: Downloads for
                // the watched source, Sorted for the output.
                askedWatched = watched;
                done(watched ? QStringLiteral("/home/ana/Downloads") : QStringLiteral("/home/ana/Sorted"));
            },
            [this](QWidget*, const QString& title, const QString&, const QString&, bool, std::function<void()> confirmed) {
                // Keeps the title for the test to check and confirms straight away, so no test
                // here covers a declined confirmation.
                asked = title;
                confirmed();
            }});
        view->resize(900, 1500);
        view->show();
    }
    // Waits up to 30 seconds for the controller to finish, then delivers the events still queued,
    // so that the widgets are up to date before a test looks at them.
    void idle() {
        ASSERT_TRUE(talvorn::testing::waitUntil([&] { return !controller->isBusy(); }, 30000));
        QCoreApplication::processEvents();
    }
    // Returns the first button with exactly this text that isn't hidden within the view, or null.
    // Null is how tests check that a button is absent, so a call such as button(...)->isEnabled()
    // needs the button to be there.
    QPushButton* button(const QString& text) const {
        for (QPushButton* each : view->findChildren<QPushButton*>())
            if (each->text() == text && each->isVisibleTo(view.get()))
                return each;
        return nullptr;
    }
    // Matches part of a text, in both label classes the page uses, and skips labels hidden within
    // the view. A short text can therefore be found inside a longer one.
    bool shows(const QString& text) const {
        for (QLabel* label : view->findChildren<QLabel*>())
            if (label->isVisibleTo(view.get()) && label->text().contains(text))
                return true;
        for (KitText* label : view->findChildren<KitText*>())
            if (label->isVisibleTo(view.get()) && label->text().contains(text))
                return true;
        return false;
    }
    // Clicks the visible button of that title; a missing one fails the test instead of the process.
    void click(const QString& text) {
        QPushButton* found = button(text);
        if (!found) {
            ADD_FAILURE() << "no button " << text.toStdString();
            return;
        }
        QTest::mouseClick(found, Qt::LeftButton);
    }
    // Finds a field by its accessible name even while it is hidden, so a test that cares about
    // visibility has to ask for it separately.
    QLineEdit* field(const QString& name) const {
        for (QLineEdit* each : view->findChildren<QLineEdit*>())
            if (each->accessibleName() == name)
                return each;
        return nullptr;
    }
    // Turns rules on, chooses both folders and saves. The same button title is clicked twice: the
    // first click must fill the source and the second the output, and the assertion after each
    // tells which one went wrong.
    void saveRule() {
        controller->setEnabled(true);
        idle();
        click(QStringLiteral("Choose Folder\u2026"));
        idle();
        ASSERT_TRUE(controller->draft().source);
        click(QStringLiteral("Choose Folder\u2026"));
        idle();
        ASSERT_TRUE(controller->draft().destination);
        // Saving is possible only now that the draft has both folders; a copy without an output
        // folder doesn't pass validation.
        ASSERT_TRUE(button("Save Rule")->isEnabled());
        click("Save Rule");
        idle();
    }

    std::shared_ptr<FakeRuleFiles> files = std::make_shared<FakeRuleFiles>();
    std::shared_ptr<FileRuleStore> store;
    std::shared_ptr<FileRuleEngine> engine;
    std::unique_ptr<FileRuleController> controller;
    // Declared after the controller it was given, so it is destroyed before it.
    std::unique_ptr<FileRulesView> view;
    QString copied;
    QString asked;
    // Starts false, so finding it true proves that the page asked for the watched folder.
    bool askedWatched = false;
};

TEST_F(FileRulesViewTest, OffThenEmptyThenAnEditedRule) {
    EXPECT_TRUE(shows("Rules are off. Turn them on to tidy folders by themselves."));
    talvorn::testing::writeShot(*view, "file-rules-off");
    controller->setEnabled(true);
    idle();
    EXPECT_FALSE(shows("Rules are off."));
    EXPECT_TRUE(shows("No folder chosen"));
    EXPECT_TRUE(shows("Choose a source folder."));
    // The draft has no source yet, so it can be neither saved nor previewed.
    EXPECT_FALSE(button("Save Rule")->isEnabled());
    EXPECT_FALSE(button("See What Would Happen")->isEnabled());
    // Without edits the button is not shown at all, rather than shown disabled.
    EXPECT_FALSE(button("Discard Changes"));
    talvorn::testing::writeShot(*view, "file-rules-empty");

    click(QStringLiteral("Choose Folder\u2026"));
    idle();
    EXPECT_TRUE(askedWatched);
    EXPECT_TRUE(shows("/home/ana/Downloads"));
    EXPECT_TRUE(button("Discard Changes"));
    EXPECT_TRUE(shows("Choose an output folder."));
    click("Add Tag");
    EXPECT_EQ(controller->draft().action, FileRuleAction::tag);
    EXPECT_TRUE(field("Tag to add")->isVisibleTo(view.get()));
    // The output folder is still missing, but a tag needs none, so the complaint moves on from the
    // folder to the empty tag.
    EXPECT_TRUE(shows("Enter a tag on one line, without commas."));
    click("Optimize Image");
    // Selecting the text first makes the typed 9 replace the default 85 instead of being added to
    // it.
    field("JPEG quality")->selectAll();
    QTest::keyClicks(field("JPEG quality"), "9");
    // 9 is below what validation accepts, yet the draft takes it as typed; the value isn't raised
    // to the limit behind the user's back.
    EXPECT_EQ(controller->draft().imageQuality, 9);
    EXPECT_EQ(field("Up to")->text(), "131072");
    talvorn::testing::writeShot(*view, "file-rules-editor");
    click("Discard Changes");
    EXPECT_FALSE(controller->hasEdits());
}

TEST_F(FileRulesViewTest, PreviewReviewWatchingAndResult) {
    saveRule();
    EXPECT_TRUE(shows("Rule saved and paused."));
    // Three files, the second with a conflict, which gives the "2 ready, 1 conflicts, 0 skipped"
    // line below.
    files->setFiles({{"a.txt"}, {"b.txt", 1, QStringLiteral("Two matching files produce the same output name.")}, {"c.txt"}});
    click("See What Would Happen");
    idle();
    EXPECT_TRUE(shows("What would happen"));
    EXPECT_TRUE(shows(QStringLiteral("2 ready \u00B7 1 conflicts \u00B7 0 skipped")));
    EXPECT_TRUE(button(QStringLiteral("Run It Now\u2026"))->isEnabled());
    // One conflict is enough to rule out watching, while a single run stays possible for the files
    // that are ready.
    EXPECT_FALSE(button(QStringLiteral("Keep Watching the Folder\u2026"))->isEnabled());
    talvorn::testing::writeShot(*view, "file-rules-preview");

    click(QStringLiteral("Run It Now\u2026"));
    // Lets the review sheet open before the test looks for it.
    QCoreApplication::processEvents();
    ASSERT_TRUE(view->reviewSheet());
    view->reviewSheet()->resize(560, view->reviewSheet()->sizeHint().height());
    talvorn::testing::writeShot(*view->reviewSheet(), "file-rules-review");
    // Cancelling must drop the review but not the preview, so the same run can be reviewed again
    // without another scan.
    view->reviewSheet()->reject();
    QCoreApplication::processEvents();
    EXPECT_FALSE(controller->review()) << "cancelling closes the review";
    EXPECT_TRUE(controller->simulation()) << "and keeps the preview";
    click(QStringLiteral("Run It Now\u2026"));
    QCoreApplication::processEvents();
    QPushButton* doIt = nullptr;
    // Searches the sheet's own buttons, so one on the page with the same text can't be pressed by
    // mistake.
    for (QPushButton* each : view->reviewSheet()->findChildren<QPushButton*>())
        if (each->text() == "Do It")
            doIt = each;
    ASSERT_TRUE(doIt);
    QTest::mouseClick(doIt, Qt::LeftButton);
    idle();
    EXPECT_TRUE(shows(QStringLiteral("Last run \u00B7 ")));
    // The total is 2 and not 3: the conflicting file was never part of the run.
    EXPECT_TRUE(shows("Completed file actions: 2 of 2. Review the result below."));
    talvorn::testing::writeShot(*view, "file-rules-result");
    click("Copy Result");
    EXPECT_TRUE(copied.contains("Done: /home/ana/Downloads/a.txt"));
    EXPECT_EQ(controller->message(), "Result copied.");

    // A new preview with one file and no conflict, which is what allows watching.
    files->setFiles({{"d.txt"}});
    click("See What Would Happen");
    idle();
    click(QStringLiteral("Keep Watching the Folder\u2026"));
    QCoreApplication::processEvents();
    QPushButton* start = nullptr;
    for (QPushButton* each : view->reviewSheet()->findChildren<QPushButton*>())
        if (each->text() == "Start Watching")
            start = each;
    ASSERT_TRUE(start);
    QTest::mouseClick(start, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(shows("Watching Tidy") || controller->watching());
    // While the folder is being watched the rule can't be saved; Pause ends that state.
    EXPECT_FALSE(button("Save Rule")->isEnabled());
    talvorn::testing::writeShot(*view, "file-rules-watching");
    click("Pause");
    EXPECT_FALSE(controller->watching());
    EXPECT_TRUE(shows("Watching paused. Completed file actions are unchanged."));

    // The confirmation is answered at once, so the click alone removes the stored report.
    click(QStringLiteral("Mark as Checked\u2026"));
    idle();
    EXPECT_EQ(asked, "Mark the result as checked?");
    EXPECT_FALSE(controller->book().report);
}

TEST_F(FileRulesViewTest, AnUnsavedRecordShowsTryAgain) {
    saveRule();
    // Set after saveRule(), so the first save reaches the disk and only the renamed rule fails, at
    // the step that puts the new file in place.
    store->setFaultHook([](FileRuleStore::Call call) { return call == FileRuleStore::Call::rename ? EIO : 0; });
    field("Rule name")->selectAll();
    QTest::keyClicks(field("Rule name"), "Renamed");
    click("Save Rule");
    idle();
    ASSERT_TRUE(controller->isUnsaved());
    EXPECT_TRUE(button("Try Again")->isEnabled());
    talvorn::testing::writeShot(*view, "file-rules-unsaved");
    // The fault has to go before the click, or the new attempt would fail in the same way.
    store->setFaultHook({});
    click("Try Again");
    idle();
    EXPECT_FALSE(controller->isUnsaved());
    // Once the record is saved the button disappears, so null is the expected answer.
    EXPECT_FALSE(button("Try Again"));
}

TEST_F(FileRulesViewTest, TheRulesPageListsRulesAndOpensTheEditorFromAnIdea) {
    // Declared before the page that uses it, so it outlives the page.
    platform::FakeDefaults defaults;
    controller->setEnabled(true);
    idle();
    RulesPageV2 page(V3PageDestination{QStringLiteral("rules"), QStringLiteral("File Rules"),
                                       QStringLiteral("folder.badge.gearshape"), std::nullopt},
                     RulesPageV2::Dependencies{*controller, defaults, {}});
    page.resize(1000, 1400);
    page.show();
    EXPECT_EQ(RulesPageV2::ideas().size(), 6);
    // Ideas are counted from 0, so 5 is the last of the six.
    page.useIdea(5);
    QCoreApplication::processEvents();
    EXPECT_EQ(controller->draft().name, "Tag Invoices");
    EXPECT_EQ(controller->draft().action, FileRuleAction::tag);
    EXPECT_EQ(controller->draft().addedTag, "Invoice");
    // An idea fills in the name, action and tag but leaves the source folder for the user to
    // choose.
    EXPECT_FALSE(controller->draft().source);
    EXPECT_TRUE(page.rulesView()) << "the editor sheet opened";
    EXPECT_EQ(RulesPageV2::summaryLine(fakeRule()), QStringLiteral("From Downloads \u00B7 Copy"));
    talvorn::testing::writeShot(page, "rules-page");
}

// The editor and the Rules page offer a new rule through the same controller question: while the
// draft has unsaved edits neither page's New Rule or idea can be pressed (the call would be refused
// and the editor would show the old draft), and both can again once the edits are discarded.
TEST_F(FileRulesViewTest, BothPagesOfferANewRuleOnlyWhenTheControllerTakesIt) {
    // Leaves a saved draft without edits, the state in which the controller accepts a new rule.
    saveRule();
    platform::FakeDefaults defaults;
    RulesPageV2 page(V3PageDestination{QStringLiteral("rules"), QStringLiteral("File Rules"),
                                       QStringLiteral("folder.badge.gearshape"), std::nullopt},
                     RulesPageV2::Dependencies{*controller, defaults, {}});
    page.resize(1000, 1400);
    page.show();
    QCoreApplication::processEvents();
    // Every idea card and New Rule button of the page (its editor sheet's included): how many are
    // shown, and how many of them can be pressed.
    const auto pageOffers = [&page] {
        // The first number counts the offers shown, the second those that can be pressed. Equal
        // numbers mean all are open, and a second of 0 means all are blocked.
        std::pair<int, int> shownAndEnabled{0, 0};
        for (QAbstractButton* each : page.findChildren<QAbstractButton*>())
            if (each->isVisibleTo(&page) && (dynamic_cast<V3Idea*>(each) || each->text() == QStringLiteral("+ New Rule"))) {
                ++shownAndEnabled.first;
                shownAndEnabled.second += each->isEnabled() ? 1 : 0;
            }
        return shownAndEnabled;
    };
    ASSERT_TRUE(controller->canStartRule());
    // Kept for comparison, so the later checks show that the offers are disabled and not hidden.
    const int offers = pageOffers().first;
    EXPECT_GE(offers, 7) << "six ideas and New Rule";
    EXPECT_EQ(pageOffers().second, offers);
    EXPECT_TRUE(button("+ New Rule")->isEnabled());

    // The edit goes through the controller and not through a field, so both pages have to learn of
    // it from the controller.
    FileRule edited = controller->draft();
    edited.name = QStringLiteral("Edited, not saved");
    controller->updateDraft(edited);
    QCoreApplication::processEvents();
    ASSERT_TRUE(controller->hasEdits());
    EXPECT_FALSE(controller->canStartRule());
    EXPECT_FALSE(button("+ New Rule")->isEnabled());
    EXPECT_EQ(pageOffers(), std::pair(offers, 0));
    // Called directly, this gets past the disabled card. The controller must still refuse, and the
    // draft keeps the edited name.
    page.useIdea(0);
    EXPECT_EQ(controller->draft().name, QStringLiteral("Edited, not saved"));

    controller->discardChanges();
    QCoreApplication::processEvents();
    EXPECT_TRUE(button("+ New Rule")->isEnabled());
    // The idea pressed above opened the editor sheet, whose New Rule counts now as well.
    EXPECT_GT(pageOffers().first, offers);
    // Compares the page with its own new count, since the sheet's button has made the total larger
    // than before.
    EXPECT_EQ(pageOffers().second, pageOffers().first);
}

} // namespace
} // namespace talvorn::files
