/*
 * Checks the clipboard options panel against a controller running on fakes. Some tests call the
 * panel's static helpers with tables of values. The others build a panel, hand it a changed draft
 * or click one of its controls, then read back its draft, its rows and notes, or the controller. A
 * draft shows in the panel at once but reaches the controller's preferences only after a pause, so
 * a test of saving has to wait, while the history switch takes effect within the click.
 */
#include "tests/clipboard/page/ClipboardPageFixture.h"

#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitStepper.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/clipboard/page/ClipboardOptions.h"
#include "platform/testing/FakeApplicationIdentity.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>

namespace talvorn {
namespace {

using namespace talvorn::testing;

// Holds one panel at a time. It is a member of the derived class, so it is destroyed before the
// members inherited from the fixtures.
class ClipboardOptionsTest : public ClipboardPageFixture {
protected:
    std::unique_ptr<ClipboardOptions> options;
    QString chosenApp;

    // Hands over the preferences as they are at this moment and passes no application identity. A
    // test that needs names or copy habits builds its own panel instead.
    ClipboardOptions& openOptions() {
        options = std::make_unique<ClipboardOptions>(*controller, controller->preferences(),
                                                     ClipboardOptions::Environment{[this](QWidget*) { return chosenApp; }, nullptr});
        options->resize(700, 1200);
        options->show();
        return *options;
    }
};

TEST_F(ClipboardOptionsTest, theStepperAndTheRetentionLabels) {
    // The step depends on the value and the direction: 190 goes up by 10, 200 goes up by 50 but
    // also down by 50 to 150, and 150 goes down by 10. The ends hold, so 5 goes down to 1 rather
    // than below zero, and 1000 stays at 1000.
    const struct {
        qint64 from;
        bool up;
        qint64 to;
    } steps[] = {{190, true, 200}, {200, true, 250}, {200, false, 150}, {150, false, 140}, {5, false, 1}, {990, true, 1000},
                 {1000, true, 1000}};
    for (const auto& s : steps)
        EXPECT_EQ(ClipboardOptions::stepped(s.from, s.up), s.to) << s.from;
    // A label uses a larger unit only when it comes out whole: 48 hours are 2 days, while 36 hours
    // stay hours. The larger ones count 7 × 24 = 168 for a week, 30 × 24 = 720 for a month and 365
    // × 24 = 8760 for a year.
    const std::pair<qint64, QString> labels[] = {{1, QStringLiteral("1 hour")},   {8, QStringLiteral("8 hours")},
                                                 {24, QStringLiteral("1 day")},   {48, QStringLiteral("2 days")},
                                                 {36, QStringLiteral("36 hours")}, {168, QStringLiteral("1 week")},
                                                 {720, QStringLiteral("1 month")}, {8760, QStringLiteral("1 year")}};
    for (const auto& [hours, label] : labels)
        EXPECT_EQ(ClipboardOptions::retentionLabel(hours), label);
    // A current value outside the usual seven is slotted in by size, so 36 lands between 24 and
    // 72. One that is already a choice, such as 24, is not listed twice.
    EXPECT_EQ(ClipboardOptions::retentionChoices(36), (QList<qint64>{1, 8, 24, 36, 72, 168, 720, 8760}));
    EXPECT_EQ(ClipboardOptions::retentionChoices(24).size(), 7);
}

// Said once, under the list: which exclusion holds out the copies whose maker nothing identifies.
TEST_F(ClipboardOptionsTest, theListSaysWhichExclusionHoldsOutCopiesNothingTiesToTheirMaker) {
    platform::FakeApplicationIdentity identity;
    identity.setApplicationName(QStringLiteral("org.example.PassTool"), QStringLiteral("Pass Tool"));
    // Only identifiers marked true here should bring up the note. The name "pass" gets no
    // application name, so the note has to fall back on the name itself.
    identity.setCopiesThroughCopiers(QStringLiteral("org.example.PassTool"), true);
    identity.setCopiesThroughCopiers(QStringLiteral("org.example.Notes"), false);
    identity.setCopiesThroughCopiers(QStringLiteral("pass"), true);
    options = std::make_unique<ClipboardOptions>(*controller, controller->preferences(),
                                                 ClipboardOptions::Environment{[this](QWidget*) { return chosenApp; }, &identity});
    options->resize(700, 1200);
    options->show();
    const struct {
        const char* list;
        QStringList added;
        QString note;
    } lists[] = {
        {"the built-in exclusions", {}, {}},
        {"and a windowed application", {QStringLiteral("org.example.Notes")}, {}},
        {"and a script with an entry", {QStringLiteral("org.example.Notes"), QStringLiteral("org.example.PassTool")},
         ClipboardOptions::untracedNote(QStringLiteral("Pass Tool"))},
        // A program known by its name, whichever the identity can tell of it.
        {"and an executable's name", {QStringLiteral("local.pass")}, ClipboardOptions::untracedNote(QStringLiteral("pass"))},
        {"and a name nothing answers to", {QStringLiteral("local.gone-tool")},
         ClipboardOptions::untracedNote(QStringLiteral("gone-tool"))},
    };
    for (const auto& list : lists) {
        // Each case starts from default preferences, so the identifiers added for one case do not
        // carry over into the next.
        ClipboardPreferences draft;
        for (const QString& id : list.added)
            draft.excludedBundleIDs.insert(id);
        options->setDraft(draft);
        // Visibility and text are checked apart, because a hidden note must also have lost the
        // text of the case before it.
        EXPECT_EQ(options->untracedNote().isVisibleTo(options.get()), !list.note.isEmpty()) << list.list;
        EXPECT_EQ(options->untracedNote().text(), list.note) << list.list;
    }
    // The table compares the panel with the same helper that writes the note, so the wording
    // itself is pinned here.
    EXPECT_TRUE(ClipboardOptions::untracedNote(QStringLiteral("Pass Tool")).startsWith(QStringLiteral("Pass Tool may copy")));
    writeShot(*options, QStringLiteral("clipboard-options-untraced-note"));
}

TEST_F(ClipboardOptionsTest, changesAreSavedOnceAfterAPause) {
    openOptions();
    EXPECT_FALSE(options->isSavePending());
    ClipboardPreferences draft = options->draft();
    draft.maximumItems = 60;
    options->setDraft(draft);
    // Back at the saved value, nothing differs any more, so the pending save must be dropped and
    // not merely run without effect.
    draft.maximumItems = 50;
    options->setDraft(draft);
    EXPECT_FALSE(options->isSavePending());

    draft.maximumItems = 70;
    options->setDraft(draft);
    // A second change within the pause replaces the first. The wait below is for 80, the last
    // value given.
    draft.maximumItems = 80;
    options->setDraft(draft);
    ASSERT_TRUE(options->isSavePending());
    ASSERT_TRUE(waitUntil([&] { return controller->preferences().maximumItems == 80; }, 3000));
    // The preferences may change before the controller's task has ended, so the task is awaited
    // before the pending flag is read.
    settle();
    EXPECT_FALSE(options->isSavePending());
    EXPECT_EQ(options->stepper().value(), 80);
}

TEST_F(ClipboardOptionsTest, theRestartHintFollowsTheRetention) {
    openOptions();
    ClipboardPreferences draft = options->draft();
    draft.retentionHours = 168;
    options->setDraft(draft);
    // Kept as a string and not as a reference to the label, since the same label is read again
    // after the change. Only a difference is asked for, which leaves the wording free.
    const QString week = options->keepAfterRestartRow().hintText()->text();
    draft.retentionHours = 720;
    options->setDraft(draft);
    EXPECT_NE(options->keepAfterRestartRow().hintText()->text(), week);
    EXPECT_EQ(options->retentionPicker().currentText(), QStringLiteral("1 month"));
}

TEST_F(ClipboardOptionsTest, excludedAppsAreListedByIdentifierAndABadChoiceIsSaid) {
    openOptions();
    const QStringList before = [&] {
        QStringList names;
        for (V3OptionRow* row : options->excludedRows())
            names << row->titleText()->text();
        return names;
    }();
    // The password managers of a Linux desktop, each once, in the order of their identifiers.
    EXPECT_EQ(before, (QStringList{"Bitwarden", "1Password", "Passwords and Keys", "KWalletManager", "KeePassXC"}));

    // The identifier comes from the file name: the folder and the .desktop ending go, and
    // org.example.Vault remains. The row shows that identifier as its title.
    chosenApp = QStringLiteral("/usr/share/applications/org.example.Vault.desktop");
    options->addAppButton().click();
    EXPECT_TRUE(options->draft().excludedBundleIDs.contains(QStringLiteral("org.example.Vault")));
    bool listed = false;
    for (V3OptionRow* row : options->excludedRows())
        listed |= row->titleText()->text() == QStringLiteral("org.example.Vault");
    EXPECT_TRUE(listed);

    // An identifier history could never match is refused aloud, not ignored.
    const auto count = options->draft().excludedBundleIDs.size();
    chosenApp = QStringLiteral("/tmp/readme.txt");
    options->addAppButton().click();
    EXPECT_EQ(options->draft().excludedBundleIDs.size(), count);
    EXPECT_TRUE(options->chooserNote().isVisibleTo(options.get()));
    EXPECT_EQ(options->chooserNote().text(),
              QStringLiteral("“readme.txt” was not added: it does not name an application that history can recognise."));
    // A chosen application without a dot in its name is kept under history's own form of it.
    chosenApp = QStringLiteral("/usr/share/applications/keepassxc.desktop");
    options->addAppButton().click();
    EXPECT_TRUE(options->draft().excludedBundleIDs.contains(QStringLiteral("local.keepassxc")));
    // An accepted choice also takes away the note left by the refused one.
    EXPECT_FALSE(options->chooserNote().isVisibleTo(options.get()));
    writeShot(*options, QStringLiteral("clipboard-page-options-apps"));

    ClipboardPreferences full = options->draft();
    // The set's size ends the loop, not i, because the built-in exclusions and those added above
    // already count towards the 100. At that number the add button goes off.
    for (int i = 0; full.excludedBundleIDs.size() < 100; ++i)
        full.excludedBundleIDs.insert(QStringLiteral("org.example.app%1").arg(i));
    options->setDraft(full);
    EXPECT_FALSE(options->addAppButton().isEnabled());
}

TEST_F(ClipboardOptionsTest, theSwitchActsAtOnceAndTheMessageLineSkipsCopyReports) {
    openOptions();
    options->historySwitch().click();
    EXPECT_FALSE(controller->isMonitoring());
    // Read straight after the click, with no wait: the switch is not part of the draft and its
    // delayed save.
    EXPECT_EQ(defaults.value(ClipboardController::historyOnKey), std::optional<QVariant>(false));
    options->historySwitch().click();
    EXPECT_TRUE(controller->isMonitoring());
    EXPECT_TRUE(options->messageText().isVisibleTo(options.get()));
    capture({QStringLiteral("a copy")});
    // The copy report does reach message(), so the hidden line below is the panel's own choice and
    // not a lack of anything to say.
    EXPECT_TRUE(message().startsWith(QStringLiteral("New copy added")));
    EXPECT_FALSE(options->messageText().isVisibleTo(options.get()));
    controller->setEnabled(false);
    EXPECT_FALSE(options->isEnabled());
}

} // namespace
} // namespace talvorn
