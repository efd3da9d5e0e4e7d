/*
 * Drives the rule windows and editors as a user would, by typing, picking and clicking, and checks
 * the edited rule, the shown texts and what reaches the store. Edits travel from the small editors
 * for schedules and conditions up to the rule editor, which validates them live and saves through
 * the trigger controller. The rules view works on that same controller for switching, deleting,
 * importing and resetting. The controller, the store and the fakes share one settings object, so a
 * test can read back with a new store what a window saved. Several views update through the event
 * loop, hence the pumping and waiting.
 */
#include "TALVORN/power/awakerules/AwakeSystemSampler.h"
#include "TALVORN/power/rules/KeepAwakeTriggerController.h"
#include "TALVORN/power/rules/KeepAwakeTriggerMonitoring.h"
#include "TALVORN/power/ruleviews/AwakePredicateEditor.h"
#include "TALVORN/power/ruleviews/AwakeSystemConditionsEditor.h"
#include "TALVORN/power/ruleviews/KeepAwakeRuleApplicationPicker.h"
#include "TALVORN/power/ruleviews/KeepAwakeRuleEditor.h"
#include "TALVORN/power/ruleviews/KeepAwakeRulesView.h"
#include "TALVORN/power/ruleviews/KeepAwakeScheduleEditor.h"
#include "platform/testing/FakeSystemReadings.h"
#include "tests/power/keepawake/PowerTestFixture.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPromise>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QToolButton>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using testing::PowerFakes;

// Drops the event handler and reports an empty context, so the controller hears nothing from its
// monitor and the tests of the windows do not depend on applications, displays or samples.
class QuietMonitor final : public KeepAwakeTriggerMonitoring {
public:
    void setOnEvent(std::function<void(KeepAwakeTriggerMonitorEvent)>) override {}
    // Returns a reference, so the set has to live in a member and cannot be built on the spot.
    const std::set<AwakePredicateKind>& kinds() const override { return m_kinds; }
    void setKinds(const std::set<AwakePredicateKind>& kinds) override { m_kinds = kinds; }
    bool start(bool, bool) override { return true; }
    void stop() override {}
    void setSuspended(bool) override {}
    KeepAwakeTriggerContext context() const override { return {}; }

private:
    std::set<AwakePredicateKind> m_kinds;
};

// Hands out futures that the test finishes when it likes, and records what was asked.
class GatedSampler final : public AwakeSystemSampling {
public:
    // Each call adds one entry to all three lists, so the same index finds the kinds, the cancel
    // check and the promise of one request.
    QFuture<AwakeSystemSnapshot> sample(std::set<AwakePredicateKind> kinds, Cancelled cancelled) override {
        asked.push_back(kinds);
        // The parameter hides the member of the same name, hence this->. Keeping the callback lets
        // a test ask later whether that load was told to stop.
        this->cancelled.push_back(std::move(cancelled));
        // The promise must outlive this call: destroying a QPromise that has not finished cancels
        // its future, and the row would see an end that the test did not ask for.
        auto& promise = promises.emplace_back(std::make_unique<QPromise<AwakeSystemSnapshot>>());
        promise->start();
        return promise->future();
    }
    // The result has to go in before finish(), since a finished future takes no more results. An
    // index that was not asked for yet throws from at().
    void finish(std::size_t index, const AwakeSystemSnapshot& snapshot) {
        promises.at(index)->addResult(snapshot);
        promises.at(index)->finish();
    }

    std::vector<std::set<AwakePredicateKind>> asked;
    std::vector<Cancelled> cancelled;
    std::vector<std::unique_ptr<QPromise<AwakeSystemSnapshot>>> promises;
};

// The folder goes into the file URL, so two calls with the same id and different folders give two
// different applications.
KeepAwakeRuleApplication application(const QString& id, const QString& name, const QString& folder = "/usr/share/applications") {
    return {id, QUrl::fromLocalFile(folder + "/" + id + ".desktop"), name};
}

// This trigger needs no further input, so the rule is valid with any acceptable name and a test
// can vary the name or the switch alone.
KeepAwakeRule displayRule(const QString& name, bool enabled = true) {
    KeepAwakeRule rule;
    rule.name = name;
    rule.isEnabled = enabled;
    rule.trigger = KeepAwakeTrigger{KeepAwakeTrigger::ExternalDisplayAndPower{}};
    return rule;
}

// Leaves out labels that are hidden themselves, but isHidden() is false for a label whose window
// was simply not shown yet. That lets tests read a view without calling show() first.
QStringList texts(const QWidget& widget) {
    QStringList all;
    for (const QLabel* label : widget.findChildren<QLabel*>())
        if (!label->isHidden())
            all.append(label->text());
    return all;
}

bool shows(const QWidget& widget, const QString& text) {
    return std::ranges::any_of(texts(widget), [&](const QString& shown) { return shown.contains(text); });
}

// Compares the whole text and finds check boxes and tool buttons too, as they share the base
// class. A null result is meaningful: several tests use it to show that a button is not offered.
QAbstractButton* button(const QWidget& widget, const QString& text) {
    for (QAbstractButton* candidate : widget.findChildren<QAbstractButton*>())
        if (candidate->text() == text)
            return candidate;
    return nullptr;
}

// The field of that accessible name that the widget shows.
QLineEdit* field(const QWidget& widget, const QString& name) {
    // isVisibleTo() asks whether the field would be seen once the widget is shown, so a field that
    // is hidden for the current kind is passed over even in a window that is not open.
    for (QLineEdit* candidate : widget.findChildren<QLineEdit*>())
        if (candidate->accessibleName() == name && candidate->isVisibleTo(&widget))
            return candidate;
    return nullptr;
}

// QLineEdit sends textEdited for edits by the user but not for setText(), so the signal is emitted
// by hand after the text is in place. A null field ends this helper but not the calling test,
// which goes on after the recorded failure.
void type(QLineEdit* edit, const QString& text) {
    ASSERT_NE(edit, nullptr);
    edit->setText(text);
    emit edit->textEdited(text);
}

// Setting the index from code does not send activated(), which stands for a choice by the user, so
// it is emitted here. An entry that is not in the box ends the helper with the old choice still in
// place.
void pick(QComboBox* box, const QString& text) {
    ASSERT_NE(box, nullptr);
    const int index = box->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// Does not look at visibility, unlike the search for line edits, and returns null when no box has
// that accessible name.
QComboBox* picker(const QWidget& widget, const QString& name) {
    for (QComboBox* candidate : widget.findChildren<QComboBox*>())
        if (candidate->accessibleName() == name)
            return candidate;
    return nullptr;
}

// Gives the raw action texts in menu order, so an ampersand that the menu shows once appears here
// doubled.
QStringList menuTexts(const AwakePredicateEditor& editor) {
    QStringList all;
    for (const QAction* action : editor.choiceMenu()->actions())
        all.append(action->text());
    return all;
}

// Holds the controllers and fakes that the windows work on. The rule controller is created by
// build() and not by SetUp(), because its saved rules must be in the store before it loads them.
// Tests of the picker or the conditions editor alone do without it.
class KeepAwakeRuleViewsTest : public ::testing::Test {
protected:
    PowerFakes fakes;
    std::unique_ptr<KeepAwakeController> awake;
    std::unique_ptr<KeepAwakeTriggerController> rules;
    QList<KeepAwakeRuleApplication> running;
    QTemporaryDir folder;
    std::shared_ptr<platform::FakeSystemReadings> readings = std::make_shared<platform::FakeSystemReadings>();
    // Called anew each time a window asks for a sampler, so a test can put its own function here
    // before the first refresh.
    std::function<std::shared_ptr<AwakeSystemSampling>()> sampler = [this] {
        return std::make_shared<AwakeSystemSampler>(readings);
    };
    int bluetoothSettingsOpened = 0;

    void SetUp() override {
        awake = std::make_unique<KeepAwakeController>(KeepAwakeController::Dependencies{
            KeepAwakeSettings(fakes.defaults), fakes.power, std::make_unique<testing::RecordingShortcutRegistry>(),
            nullptr, nullptr, [] { return std::make_unique<testing::ScriptedWatcher>(); }, {}});
        awake->setEnabled(true);
    }
    // The rule controller holds a reference to the keep-awake controller and has to go first.
    // Pumping afterwards lets pending events run while the fakes still exist.
    void TearDown() override {
        rules.reset();
        awake.reset();
        testing::pumpEvents();
    }
    // Saves the rules first, then creates the controller on a second store object over the same
    // settings. If saving fails, the assertion leaves just this function, and rules stays as it
    // was.
    void build(const QList<KeepAwakeRule>& stored = {}, bool paused = false) {
        KeepAwakeRuleConfiguration configuration;
        configuration.rules = stored;
        configuration.isPaused = paused;
        ASSERT_TRUE(KeepAwakeRuleStore(fakes.defaults).saveKeepAwakeRules(configuration).has_value());
        rules = std::make_unique<KeepAwakeTriggerController>(KeepAwakeTriggerController::Dependencies{
            *awake, KeepAwakeRuleStore(fakes.defaults), std::make_unique<QuietMonitor>(),
            [this] { return fakes.clock->wallNow(); }, [] { return QTimeZone::utc(); }, fakes.clock});
    }
    // The list is read when the function is called, so applications added to it later appear at
    // the next refresh of a picker or row.
    KeepAwakeRuleApplicationPicker::RunningApplications source() {
        return [this] { return running; };
    }
    KeepAwakeRuleSources sources() {
        return {source(), [this] { return sampler(); },
                [this] {
                    ++bluetoothSettingsOpened;
                }};
    }
    // The file is closed when it goes out of scope, so its bytes are on disk by the time the
    // caller uses the path. Writing to the same name again replaces the content, which the import
    // test relies on.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // The id becomes the file name, and the group header is added here, so the body holds just the
    // keys.
    QString desktopEntry(const QString& id, const QByteArray& body) {
        return writeFile(id + ".desktop", "[Desktop Entry]\n" + body);
    }
};

TEST_F(KeepAwakeRuleViewsTest, PickerListsEachApplicationOnceInNameOrderWithTheSelection) {
    // The repeated Zeta merges into one entry, while Alpha stays twice because its two paths
    // differ. The selected application is running under a new name, yet keeps its stored name
    // "Beta". Sorting ignores case, which puts "alpha" before "Beta", and compares numbers by
    // value, which puts 9 before 10.
    running = {application("org.b.Zeta", "Zeta 10"), application("org.b.Zeta", "Zeta 10"),
               application("org.a.Alpha", "alpha"), application("org.a.Alpha", "alpha", "/opt/apps"),
               application("org.c.Nine", "Zeta 9"), application("org.d.Gone", "Renamed")};
    // A selection that is not running and one whose name changed are both listed exactly once.
    KeepAwakeRuleApplicationPicker picker(application("org.d.Gone", "Beta"), source());
    picker.show();
    auto* box = picker.findChild<QComboBox*>();
    ASSERT_NE(box, nullptr);
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items.append(box->itemText(i));
    EXPECT_EQ(items, (QStringList{"Choose an app", "alpha", "alpha", "Beta", "Zeta 9", "Zeta 10"}));
    // choices() does not contain the "Choose an app" item, so index 0 is the first application.
    // The two entries named alpha compare equal and stay in the order of the running list.
    EXPECT_EQ(picker.choices()[0].url.path(), "/usr/share/applications/org.a.Alpha.desktop") << "platform order kept";
    EXPECT_EQ(box->currentText(), "Beta");
    testing::writeShot(picker, QStringLiteral("keep-awake-rule-application-picker"));

    box->setCurrentIndex(0);
    emit box->activated(0);
    EXPECT_EQ(picker.selection(), std::nullopt) << "the first item clears the target";
}

TEST_F(KeepAwakeRuleViewsTest, PickerImportKeepsTheSelectionOnEveryRefusal) {
    const auto chosen = application("org.a.Alpha", "alpha");
    KeepAwakeRuleApplicationPicker picker(chosen, source());
    // A cancelled panel is no error: it adds no message when there is none, and further down it
    // leaves the message of an earlier failure alone.
    picker.applyImport(std::unexpected(KeepAwakeRuleApplicationPicker::PanelFailure::cancelled));
    EXPECT_EQ(picker.message(), std::nullopt);
    picker.applyImport(std::unexpected(KeepAwakeRuleApplicationPicker::PanelFailure::failed));
    EXPECT_EQ(picker.message(), "The application could not be selected. Choose it again.");
    picker.applyImport(std::unexpected(KeepAwakeRuleApplicationPicker::PanelFailure::cancelled));
    EXPECT_EQ(picker.message(), "The application could not be selected. Choose it again.") << "cancel keeps it";

    const QString hidden = desktopEntry("org.x.Hidden", "Type=Application\nName=Hidden\nNoDisplay=true\n");
    const QString link = desktopEntry("org.x.Link", "Type=Link\nName=Link\nURL=https://example.org\n");
    // An empty choice, an entry with NoDisplay and one that is a link are refused with the same
    // message, and the application chosen before stays selected.
    for (const QList<QUrl>& urls : {QList<QUrl>{}, {QUrl::fromLocalFile(hidden)}, {QUrl::fromLocalFile(link)}}) {
        picker.applyImport(urls);
        EXPECT_EQ(picker.message(), "Choose a regular application other than TALVORN.");
        EXPECT_EQ(picker.selection(), chosen);
    }
    const QString good = desktopEntry("org.x.Good", "Type=Application\nName=Good Editor\nExec=good\n");
    picker.refreshRunningApplications();
    EXPECT_EQ(picker.message(), "Choose a regular application other than TALVORN.") << "refresh keeps the message";
    // Success does both things at once: it replaces the selection and clears the refusal. The name
    // is taken from the entry's Name key, not from the file name org.x.Good.
    picker.applyImport(QList<QUrl>{QUrl::fromLocalFile(good)});
    ASSERT_TRUE(picker.selection().has_value());
    EXPECT_EQ(picker.selection()->name, "Good Editor");
    EXPECT_EQ(picker.message(), std::nullopt);
}

TEST_F(KeepAwakeRuleViewsTest, EditorValidatesNamesAndMinutesAsTyped) {
    // Spaces and tabs around the number and a leading plus are accepted, while line breaks,
    // fractions, separators and a number too large for 64 bits give 0. Numbers such as 10081 and
    // -5 pass through unchanged, because the range is checked later. As 0 is itself out of range,
    // unreadable text is refused by that same check.
    const struct {
        qint64 minutes;
        QString text;
    } minutes[] = {{10080, "10080"}, {10080, " \t10080 "}, {10080, "+10080"}, {10081, "10081"}, {0, "0"},
                   {-5, "-5"}, {0, "1.5"}, {0, "1,000"}, {0, ""}, {0, "ten"}, {0, "10\n"}, {0, "\n10"},
                   {0, "99999999999999999999"}};
    for (const auto& item : minutes)
        EXPECT_EQ(KeepAwakeRuleEditor::parseMinutes(item.text), item.minutes) << item.text.toStdString();

    const QString nameError = "Enter a rule name of up to 80 characters.";
    const QString minutesError = "Choose a maximum length between 1 minute and 7 days.";
    KeepAwakeRule rule = displayRule("   ");
    EXPECT_EQ(KeepAwakeRuleEditor::validationMessage(rule), nameError);
    // Spaces around the name do not count: the text has 84 characters, but 80 remain after
    // trimming, which is just allowed. A name of three blanks, as above, is treated as empty.
    rule.name = "  " + QString(80, 'n') + "  ";
    EXPECT_EQ(KeepAwakeRuleEditor::validationMessage(rule), std::nullopt);
    rule.name = QString(81, 'n');
    EXPECT_EQ(KeepAwakeRuleEditor::validationMessage(rule), nameError);
    rule.name = "ok";
    // These lie just outside the range from 1 to 10080, where 10080 is 7 days of 1440 minutes. The
    // upper limit itself is accepted below.
    for (qint64 value : {0, -1, 10081}) {
        rule.maximumMinutes = value;
        EXPECT_EQ(KeepAwakeRuleEditor::validationMessage(rule), minutesError);
    }
    rule.maximumMinutes = 10080;
    // Name and length are valid by now, so the message of the trigger is the one that comes
    // through.
    rule.trigger = KeepAwakeTrigger{KeepAwakeTrigger::Application{}};
    EXPECT_EQ(KeepAwakeRuleEditor::validationMessage(rule), "Choose a regular application other than TALVORN.");
}

TEST_F(KeepAwakeRuleViewsTest, EditorSavesThroughTheControllerAndShowsItsRefusal) {
    // Fills the store to its limit of 32, so that one more rule is refused by the controller
    // although the rule itself is valid.
    QList<KeepAwakeRule> full;
    for (int i = 0; i < 32; ++i)
        full.append(displayRule(QStringLiteral("Rule %1").arg(i)));
    build(full);

    // The controller does not hold this rule, so the editor opens it as a new one. Further down
    // the first stored rule opens as an edit, with another title and another hint.
    KeepAwakeRuleEditor fresh(*rules, displayRule("Another"), sources());
    fresh.show();
    EXPECT_FALSE(fresh.isEditing());
    EXPECT_EQ(fresh.windowTitle(), "New Keep Awake Rule");
    EXPECT_TRUE(shows(fresh, "Saving an enabled rule can start a session immediately"));
    EXPECT_TRUE(testing::waitUntil([&] { return fresh.findChild<QLineEdit*>()->hasFocus(); })) << "name has focus";
    // The count is checked when saving and not by the live validation. That is why Save stays
    // available afterwards: the user can delete a rule elsewhere and try again with the same
    // sheet.
    EXPECT_FALSE(fresh.save());
    EXPECT_EQ(fresh.message(), "Up to 32 automatic rules can be saved.");
    EXPECT_TRUE(fresh.isVisible()) << "a refused save keeps the sheet open";
    EXPECT_TRUE(fresh.canSave()) << "a save error does not disable Save";
    auto* name = fresh.findChild<QLineEdit*>();
    name->setText("");
    emit name->textEdited("");
    EXPECT_EQ(fresh.message(), "Enter a rule name of up to 80 characters.") << "typing returns to live validation";

    KeepAwakeRule stored = full.first();
    stored.maximumMinutes = 30;
    KeepAwakeRuleEditor edit(*rules, full.first(), sources());
    edit.show();
    EXPECT_TRUE(edit.isEditing());
    EXPECT_EQ(edit.windowTitle(), "Edit Keep Awake Rule");
    EXPECT_TRUE(shows(edit, "Saving changes ends this rule’s active session"));
    // The first line edit is the name, the second the maximum length. The blanks around 30 are
    // dropped when the text is parsed.
    auto* minutes = edit.findChildren<QLineEdit*>().at(1);
    minutes->setText(" 30 ");
    emit minutes->textEdited(" 30 ");
    // Saving succeeds although the store is full, because changing a stored rule does not raise
    // the count above 32.
    EXPECT_TRUE(edit.save());
    EXPECT_FALSE(edit.isVisible());
    EXPECT_EQ(rules->configuration().rules.first().maximumMinutes, 30);
}

TEST_F(KeepAwakeRuleViewsTest, EditorKindChangesStartFromTheDefaultTrigger) {
    build();
    KeepAwakeRule rule = displayRule("Office");
    // Differs from the default schedule in its days, start and end, so a later return to the
    // default cannot be mistaken for this one being kept.
    KeepAwakeSchedule evenings;
    evenings.weekdays = {1, 7};
    evenings.startMinute = 1200;
    evenings.endMinute = 1300;
    rule.trigger = KeepAwakeTrigger{evenings};
    KeepAwakeRuleEditor editor(*rules, rule, sources());
    EXPECT_EQ(editor.findChildren<QComboBox*>().first()->currentText(), "Schedule");
    // Changing the kind discards the schedule and leaves an application trigger without a target,
    // which cannot be saved until an application is chosen.
    editor.setKind(KeepAwakeRuleEditor::Kind::application);
    EXPECT_EQ(editor.rule().trigger, KeepAwakeTrigger{KeepAwakeTrigger::Application{}});
    EXPECT_FALSE(editor.canSave());
    editor.setKind(KeepAwakeRuleEditor::Kind::schedule);
    EXPECT_EQ(editor.rule().trigger, KeepAwakeTrigger{KeepAwakeSchedule{}}) << "not the schedule edited before";
    editor.setKind(KeepAwakeRuleEditor::Kind::systemConditions);
    const auto& conditions = std::get<AwakeSystemConditions>(editor.rule().trigger.value);
    ASSERT_EQ(conditions.predicates.size(), 1);
    EXPECT_EQ(conditions.predicates[0].kind, AwakePredicateKind::externalPower);
    EXPECT_EQ(conditions.mode, AwakeSystemConditions::Mode::all);
    EXPECT_FALSE(conditions.schedule.has_value());

    editor.setKind(KeepAwakeRuleEditor::Kind::application);
    running = {application("org.example.Editor", "Editor")};
    auto* picker = editor.findChild<KeepAwakeRuleApplicationPicker*>();
    ASSERT_NE(picker, nullptr);
    editor.show();
    picker->setSelection(running.first());
    EXPECT_TRUE(editor.canSave()) << "the picker writes the trigger";
    testing::writeShot(editor, QStringLiteral("keep-awake-rule-editor"));
}

TEST_F(KeepAwakeRuleViewsTest, RulesViewShowsTheRuleSetStateAndItsLimits) {
    build();
    {
        // The inner block ends the life of this view before the controller it refers to is
        // replaced.
        KeepAwakeRulesView view(*rules, sources());
        EXPECT_TRUE(shows(view, "0 of 0 rules enabled"));
        EXPECT_TRUE(shows(view, "Keep your computer awake for an app"));
        // With no rules there is nothing to pause, so the button is not there at all instead of
        // being disabled.
        EXPECT_EQ(button(view, "Pause Rules"), nullptr);
    }
    // Done by hand because build() saves the new rules before it replaces the pointer, and the old
    // controller would still be alive on the same settings at that moment.
    rules.reset();
    QList<KeepAwakeRule> full;
    // Even numbers are enabled, which gives the 16 of 32 checked after resuming.
    for (int i = 0; i < 32; ++i)
        full.append(displayRule(QStringLiteral("Rule %1").arg(i), i % 2 == 0));
    build(full, true);
    KeepAwakeRulesView view(*rules, sources());
    view.resize(640, 400);
    view.show();
    EXPECT_TRUE(shows(view, "Automatic rules are paused"));
    EXPECT_NE(button(view, "Resume Rules"), nullptr);
    // At the limit, whatever would add a rule is disabled. Transfer stays available, since an
    // import replaces the whole set instead of adding to it.
    EXPECT_FALSE(button(view, "New Rule…")->isEnabled());
    EXPECT_TRUE(button(view, "Transfer Rules")->isEnabled());
    EXPECT_TRUE(shows(view, "Up to 32 rules can be saved. Delete a rule to add another."));
    int duplicates = 0;
    // Counting matters here: if no action with that text were found, the loop would check nothing
    // and still pass. There must be one per rule, so 32.
    for (QAction* action : view.findChildren<QAction*>()) {
        if (action->text() == "Duplicate Rule") {
            ++duplicates;
            EXPECT_FALSE(action->isEnabled());
        }
    }
    EXPECT_EQ(duplicates, 32);

    // The change of button may arrive through the event loop, so it is looked up anew on each try
    // and not kept as a pointer.
    button(view, "Resume Rules")->click();
    ASSERT_TRUE(testing::waitUntil([&] { return button(view, "Pause Rules") != nullptr; }));
    EXPECT_TRUE(shows(view, "16 of 32 rules enabled"));
    testing::writeShot(view, QStringLiteral("keep-awake-rules-view"));
}

TEST_F(KeepAwakeRuleViewsTest, RulesViewDuplicatesSwitchesAndDeletesThroughTheController) {
    // Uses a name of 80 characters, the longest that is valid, so that adding " Copy" would break
    // the limit without a cut.
    KeepAwakeRule longName = displayRule(QString(80, 'L'));
    build({longName, displayRule("Short")});
    KeepAwakeRulesView view(*rules, sources());
    view.show();

    EXPECT_EQ(KeepAwakeRulesView::duplicateOf(displayRule("Short")).name, "Short Copy");
    // The name is cut to 70 characters before the five of " Copy" are added. The result has at
    // most 75 and stays within the 80 that validation allows.
    EXPECT_EQ(KeepAwakeRulesView::duplicateOf(displayRule(QString(100, 'x'))).name, QString(70, 'x') + " Copy");
    view.duplicateRule(longName);
    ASSERT_EQ(rules->configuration().rules.size(), 3);
    // The copy goes to the end of the list under an id of its own. The original is enabled, so the
    // copy being off shows that duplicating does not carry the switch over.
    const KeepAwakeRule copy = rules->configuration().rules.last();
    EXPECT_EQ(copy.name, QString(70, 'L') + " Copy");
    EXPECT_FALSE(copy.isEnabled);
    EXPECT_NE(copy.id, longName.id);

    testing::pumpEvents();
    // The row is found by an object name made from the rule's id without braces. Events are pumped
    // first, so that updates caused by the duplication are done before the lookup.
    auto* row = view.findChild<QWidget*>("rule-" + longName.id.toString(QUuid::WithoutBraces));
    ASSERT_NE(row, nullptr);
    row->findChild<QCheckBox*>()->click();
    EXPECT_FALSE(rules->configuration().rules.first().isEnabled);

    // This local copy still says enabled, while the stored rule was switched off above. Deleting
    // works all the same, so the copy passed in need not be up to date.
    view.requestDelete(longName);
    ASSERT_NE(view.confirmation(), nullptr);
    EXPECT_EQ(view.confirmation()->text(), "Delete " + longName.name + "?");
    view.confirmation()->reject();
    testing::pumpEvents();
    EXPECT_EQ(view.ruleToDelete(), std::nullopt);
    EXPECT_EQ(rules->configuration().rules.size(), 3) << "dismissing deletes nothing";
    view.requestDelete(longName);
    button(*view.confirmation(), "Delete Rule")->click();
    testing::pumpEvents();
    EXPECT_EQ(rules->configuration().rules.size(), 2);
    EXPECT_EQ(view.ruleToDelete(), std::nullopt);

    view.newRule();
    ASSERT_NE(view.editor(), nullptr);
    EXPECT_FALSE(view.editor()->isEditing());
    view.editor()->reject();
    testing::pumpEvents();
    EXPECT_EQ(view.editor(), nullptr) << "closing the sheet clears the draft";
}

TEST_F(KeepAwakeRuleViewsTest, RulesViewExportsAndImportsWithinTheSizeLimit) {
    build({displayRule("Desk")});
    KeepAwakeRulesView view(*rules, sources());
    // The document is built here and kept by the view, and writeExport() writes it out afterwards.
    // Both writes below use this one document.
    ASSERT_TRUE(view.prepareExport());
    EXPECT_TRUE(view.document().contains("\n    \"isPaused\""));
    EXPECT_LT(view.document().indexOf("\"isPaused\""), view.document().indexOf("\"rules\""));
    // The folder in this path does not exist, so the file cannot be opened and the export fails.
    view.writeExport(folder.filePath("missing/TALVORN-awake-rules.json"));
    EXPECT_EQ(view.transferMessage(), "Rules could not be exported.");
    const QString exported = folder.filePath("TALVORN-awake-rules.json");
    view.writeExport(exported);
    EXPECT_EQ(view.transferMessage(), "Rules could not be exported.") << "a success leaves the failure shown";

    const QString refused = "This is not a supported rule configuration. Nothing was changed.";
    QByteArray exact = view.document();
    // Trailing spaces are allowed in JSON, so this is a valid document of exactly the largest
    // accepted size. One more space, as tried below, can be refused for its size alone.
    exact.append(QByteArray(KeepAwakeRulesView::largestImport - exact.size(), ' '));
    KeepAwakeRuleConfiguration versionTwo;
    versionTwo.version = 2;
    KeepAwakeRuleConfiguration tooMany;
    for (int i = 0; i < 33; ++i)
        tooMany.rules.append(displayRule(QStringLiteral("R%1").arg(i)));
    // Covers five refusals: an empty file, an object without rules, one byte too many, an
    // unsupported version and 33 rules. Each leaves no import waiting, so nothing can be confirmed
    // by accident.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("{\"other\":true}"), exact + " ",
                                    versionTwo.exportJSON(), tooMany.exportJSON()}) {
        view.importFile(writeFile("bad.json", bytes));
        EXPECT_EQ(view.transferMessage(), refused);
        EXPECT_EQ(view.pendingImport(), std::nullopt);
    }

    // Reading a valid file just sets the import aside and asks. The stored rules change when the
    // question is confirmed, and rejecting it drops the import.
    view.importFile(writeFile("exact.json", exact));
    ASSERT_TRUE(view.pendingImport().has_value());
    view.confirmation()->reject();
    testing::pumpEvents();
    EXPECT_EQ(view.pendingImport(), std::nullopt);
    EXPECT_FALSE(rules->configuration().isPaused) << "cancel changes nothing";

    view.importFile(exported);
    ASSERT_NE(view.confirmation(), nullptr);
    EXPECT_EQ(view.confirmation()->text(), "Replace automatic rules?");
    // The rules were not paused before this, nor when the file was exported, so the pause comes
    // from the import itself.
    button(*view.confirmation(), "Replace and Pause Rules")->click();
    testing::pumpEvents();
    EXPECT_TRUE(rules->configuration().isPaused);
    EXPECT_EQ(rules->message(), "Rules imported and paused. Review them before resuming.");
    EXPECT_TRUE(shows(view, "Rules imported and paused."));
}

TEST_F(KeepAwakeRuleViewsTest, RulesViewLoadFailureFormOffersOnlyTheReset) {
    // A rule without any fields makes loading fail. build() cannot be used here, since it writes a
    // valid configuration before it creates the controller.
    fakes.defaults->setValue(QString(KeepAwakeRuleStore::rulesKey), QByteArray("{\"version\":1,\"rules\":[{}]}"));
    rules = std::make_unique<KeepAwakeTriggerController>(KeepAwakeTriggerController::Dependencies{
        *awake, KeepAwakeRuleStore(fakes.defaults), std::make_unique<QuietMonitor>(),
        [this] { return fakes.clock->wallNow(); }, [] { return QTimeZone::utc(); }, fakes.clock});
    ASSERT_TRUE(rules->hasLoadFailure());
    KeepAwakeRulesView view(*rules, sources());
    // Neither the count nor the text for an empty set may appear, as both would suggest that there
    // are no saved rules when they just could not be read.
    EXPECT_FALSE(shows(view, "rules enabled"));
    EXPECT_FALSE(shows(view, "Keep your computer awake"));
    EXPECT_FALSE(button(view, "Transfer Rules")->isEnabled());
    EXPECT_FALSE(button(view, "New Rule…")->isEnabled());
    ASSERT_NE(button(view, "Reset Saved Rules…"), nullptr);
    button(view, "Reset Saved Rules…")->click();
    ASSERT_NE(view.confirmation(), nullptr);
    button(*view.confirmation(), "Reset Rules")->click();
    // The form goes away through the event loop, so the test waits for it. After the reset the
    // controller works with an empty set and the normal view is back.
    ASSERT_TRUE(testing::waitUntil([&] { return button(view, "Reset Saved Rules…") == nullptr; }));
    EXPECT_FALSE(rules->hasLoadFailure());
    EXPECT_TRUE(shows(view, "0 of 0 rules enabled"));
}

TEST_F(KeepAwakeRuleViewsTest, ConditionsEditorHoldsOneToEightConditions) {
    AwakeSystemConditionsEditor editor(AwakeSystemConditions{}, sources());
    int changes = 0;
    QObject::connect(&editor, &AwakeSystemConditionsEditor::conditionsChanged, [&] { ++changes; });
    EXPECT_FALSE(editor.removeButton(0)->isEnabled()) << "a single condition cannot be removed";
    EXPECT_EQ(editor.removeButton(0)->accessibleName(), "Remove Condition");
    // The default conditions start with one entry, so seven clicks lead to the limit of eight.
    // Each click sends one change signal, which gives the 7 counted below.
    for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(editor.addButton()->isEnabled());
        editor.addButton()->click();
    }
    EXPECT_FALSE(editor.addButton()->isEnabled()) << "eight is the most";
    ASSERT_EQ(editor.conditions().predicates.size(), 8);
    EXPECT_EQ(changes, 7);
    const AwakePredicate& added = editor.conditions().predicates.last();
    EXPECT_EQ(added.kind, AwakePredicateKind::externalPower);
    EXPECT_EQ(added.value, "");
    EXPECT_EQ(added.threshold, 50);
    EXPECT_TRUE(added.flag);
    EXPECT_EQ(editor.conditions().validationMessage(), std::nullopt) << "every new condition has its own id";
    EXPECT_TRUE(editor.removeButton(0)->isEnabled());

    // Remembers the id and not the position, because after the removal the next condition moves up
    // to index 3.
    const QUuid removed = editor.conditions().predicates.at(3).id;
    editor.removeButton(3)->click();
    testing::pumpEvents();
    ASSERT_EQ(editor.conditions().predicates.size(), 7);
    EXPECT_TRUE(
        std::ranges::none_of(editor.conditions().predicates, [&](const auto& p) { return p.id == removed; }));
    EXPECT_TRUE(editor.addButton()->isEnabled()) << "a removal makes room again";

    pick(picker(editor, "Match"), "Any Condition");
    EXPECT_EQ(editor.conditions().mode, AwakeSystemConditions::Mode::any);
}

TEST_F(KeepAwakeRuleViewsTest, ConditionsScheduleSwitchStartsFromTheWorkingWeek) {
    AwakeSystemConditionsEditor editor(AwakeSystemConditions{}, sources());
    auto* scheduled = qobject_cast<QCheckBox*>(button(editor, "Only during a schedule"));
    ASSERT_NE(scheduled, nullptr);
    EXPECT_EQ(editor.scheduleEditor(), nullptr);
    // Days count from Sunday as 1, so these are Monday to Friday. The minutes count from midnight:
    // 540 is 09:00 and 1020 is 17:00.
    const KeepAwakeSchedule workingWeek{{2, 3, 4, 5, 6}, 540, 1020};
    scheduled->click();
    EXPECT_EQ(editor.conditions().schedule, workingWeek);
    ASSERT_NE(editor.scheduleEditor(), nullptr);

    KeepAwakeScheduleEditor* schedule = editor.scheduleEditor();
    EXPECT_TRUE(schedule->note()->text().startsWith("Uses your computer\u2019s current time zone."));
    EXPECT_TRUE(schedule->clockNote()->text().startsWith("Clock or time-zone changes end automatic sessions"));
    EXPECT_TRUE(schedule->dayButton(2)->isChecked());
    EXPECT_FALSE(schedule->dayButton(1)->isChecked());
    // Monday goes off and Sunday on, which leaves 1, 3, 4, 5 and 6. 22:00 becomes 1320 and 06:30
    // becomes 390. As the end is below the start, the window runs into the next day, and the note
    // changes to say so.
    schedule->dayButton(2)->click();
    schedule->dayButton(1)->click();
    schedule->startEdit()->setTime(QTime(22, 0));
    schedule->endEdit()->setTime(QTime(6, 30));
    EXPECT_EQ(editor.conditions().schedule, (KeepAwakeSchedule{{1, 3, 4, 5, 6}, 1320, 390}));
    EXPECT_TRUE(shows(editor, "22:00–06:30 (next day)"));
    EXPECT_EQ(schedule->note()->text(),
              "Ends the following day. Selected weekdays refer to the start of the interval.");

    scheduled->click();
    EXPECT_EQ(editor.conditions().schedule, std::nullopt);
    scheduled->click();
    EXPECT_EQ(editor.conditions().schedule, workingWeek) << "the earlier schedule is not restored";
}

TEST_F(KeepAwakeRuleViewsTest, ConditionRowOffersCurrentValuesOnlyAfterRefresh) {
    readings->set({.activeInterfaces = QSet<QString>{"wlan0", "br-1a2b", "eth0"}});
    AwakeSystemConditionsEditor editor(AwakeSystemConditions{}, sources());
    editor.show();
    AwakePredicateEditor* row = editor.predicateEditor(0);
    auto* connected = qobject_cast<QCheckBox*>(button(*row, "Connected"));
    ASSERT_NE(connected, nullptr);
    // Switches the flag from its default of true to false, so that the kind change to CPU usage
    // further down can show that the flag is kept.
    connected->click();
    EXPECT_FALSE(editor.conditions().predicates[0].flag);

    pick(editor.kindPicker(0), "Active Network Interface");
    EXPECT_FALSE(connected->isVisible());
    ASSERT_NE(field(*row, "Interface Name"), nullptr);
    EXPECT_EQ(field(*row, "Interface Name")->placeholderText(), "Interface Name");
    EXPECT_EQ(menuTexts(*row), QStringList{"No available values. Refresh to check."});
    testing::pumpEvents();
    EXPECT_EQ(readings->reads(), 0) << "nothing is read before Refresh";

    button(*row, "Refresh")->click();
    ASSERT_TRUE(testing::waitUntil([&] { return !row->isLoading(); }));
    // Entries read name, dot, id, and an interface uses its name for both. The reading is a set
    // without order, so the alphabetical order comes from the row.
    EXPECT_EQ(menuTexts(*row), (QStringList{"br-1a2b · br-1a2b", "eth0 · eth0", "wlan0 · wlan0"}));
    type(field(*row, "Interface Name"), "typed");
    row->choiceMenu()->actions().at(1)->trigger();
    EXPECT_EQ(editor.conditions().predicates[0].value, "eth0") << "the entry's id replaces the typed text";
    EXPECT_EQ(field(*row, "Interface Name")->text(), "eth0");
    editor.adjustSize();
    testing::writeShot(editor, QStringLiteral("keep-awake-system-conditions-editor"));

    // A new kind starts over: no value, threshold 50, nothing offered until Refresh; the flag stays.
    type(field(*row, "Interface Name"), "eth0");
    pick(editor.kindPicker(0), "CPU Usage");
    const AwakePredicate& cpu = editor.conditions().predicates[0];
    EXPECT_EQ(cpu.kind, AwakePredicateKind::cpuAbove);
    EXPECT_EQ(cpu.value, "");
    EXPECT_EQ(cpu.threshold, 50);
    EXPECT_FALSE(cpu.flag);
    EXPECT_FALSE(row->hasRequestedChoices());
    EXPECT_EQ(menuTexts(*row), QStringList{"No available values. Refresh to check."});
    QLineEdit* threshold = field(*row, "At least (%)");
    ASSERT_NE(threshold, nullptr);
    // The number is shown in the user's locale, so the expected text is built with QLocale as
    // well. A fixed "0.5" further down would fail where the decimal mark is a comma.
    EXPECT_EQ(threshold->text(), QLocale().toString(50.0, 'g', QLocale::FloatingPointShortest));
    type(threshold, "fifty");
    EXPECT_EQ(editor.conditions().predicates[0].threshold, 50) << "text that is no number changes nothing";
    // A number outside the range is still taken into the condition. The range is left to the
    // validation message, so the user sees why the rule cannot be saved.
    type(threshold, QLocale().toString(0.5));
    EXPECT_EQ(editor.conditions().predicates[0].threshold, 0.5);
    EXPECT_EQ(editor.conditions().validationMessage(), "Use a percentage from 1 to 100.");
    pick(editor.kindPicker(0), "User Idle Time");
    EXPECT_NE(field(*row, "At least (seconds)"), nullptr);

    // Applications come from the running list: one entry per identifier, none without one.
    running = {application("org.a.Alpha", "alpha"), application("org.a.Alpha", "alpha", "/opt/apps"),
               application("", "Nameless"), application("org.b.Beta", "Beta & Co")};
    pick(editor.kindPicker(0), "Running Application");
    // Running applications are read directly instead of through the sampler's future, so the load
    // is over as soon as the click returns.
    button(*row, "Refresh")->click();
    EXPECT_FALSE(row->isLoading());
    // In menu texts a single ampersand marks a shortcut key, so the one in the name is doubled to
    // be shown. The value stored on choosing is the identifier, which needs no such change.
    EXPECT_EQ(menuTexts(*row), (QStringList{"alpha · org.a.Alpha", "Beta && Co · org.b.Beta"}));
    row->choiceMenu()->actions().at(1)->trigger();
    EXPECT_EQ(editor.conditions().predicates[0].value, "org.b.Beta");
}

TEST_F(KeepAwakeRuleViewsTest, ConditionRowDropsAReadingOfTheKindItLeft) {
    auto gated = std::make_shared<GatedSampler>();
    // Set before the row asks for a sampler. The function shares ownership of the gated one, so
    // the test and the row work with the same object.
    sampler = [gated] {
        return gated;
    };
    AwakePredicate usb;
    usb.kind = AwakePredicateKind::usbDevice;
    AwakePredicateEditor row(usb, sources());
    row.show();
    EXPECT_TRUE(shows(row, "multiple identical devices share this identifier"));
    row.refresh();
    ASSERT_EQ(gated->asked.size(), 1u);
    EXPECT_EQ(gated->asked[0], std::set{AwakePredicateKind::usbDevice}) << "only the row's kind is read";
    EXPECT_TRUE(row.isLoading());
    EXPECT_FALSE(button(row, "Refresh")->isEnabled());

    // Changing the kind asks the load to stop but cannot end it. The row stays busy until the
    // sampler answers, and the answer must then not be used for the new kind.
    row.kindChanged(AwakePredicateKind::mountedVolume);
    EXPECT_TRUE(gated->cancelled[0]()) << "the running load is told to stop";
    AwakeSystemSnapshot late;
    late.usbDevices = QList<AwakeDeviceChoice>{{"05ac:12a8", "Keyboard"}};
    // The new kind could use these volumes. Empty choices afterwards therefore show that the late
    // answer was dropped as a whole and not just filtered by kind.
    late.volumes = QList<AwakeDeviceChoice>{{"/", "System Disk"}};
    gated->finish(0, late);
    ASSERT_TRUE(testing::waitUntil([&] { return !row.isLoading(); }))
        << "the indicator goes with the late reading";
    EXPECT_TRUE(row.choices().isEmpty()) << "its result is dropped";
    EXPECT_TRUE(button(row, "Refresh")->isEnabled());
    EXPECT_EQ(gated->asked.size(), 1u) << "a new kind reads nothing by itself";
    EXPECT_TRUE(shows(row, "Any volume mounted at that exact path"));

    row.refresh();
    ASSERT_EQ(gated->asked.size(), 2u);
    EXPECT_FALSE(gated->cancelled[1]());
    // The very same snapshot is accepted this time, because it answers a request made for the
    // current kind. Of its two lists, just the volumes are offered.
    gated->finish(1, late);
    ASSERT_TRUE(testing::waitUntil([&] { return !row.isLoading(); }));
    EXPECT_EQ(menuTexts(row), QStringList{"System Disk · /"});

    // Bluetooth devices: the desktop's settings are where the adapter is switched on and devices paired.
    row.kindChanged(AwakePredicateKind::bluetoothDevice);
    EXPECT_TRUE(shows(row, "Uses connected paired devices only."));
    button(row, "Allow Bluetooth…")->click();
    EXPECT_EQ(bluetoothSettingsOpened, 1);
    AwakePredicateEditor bare(AwakePredicate{}, KeepAwakeRuleSources{});
    bare.kindChanged(AwakePredicateKind::bluetoothDevice);
    bare.show();
    EXPECT_FALSE(button(bare, "Allow Bluetooth…")->isVisible()) << "no settings to open, no button";
    bare.refresh();
    EXPECT_FALSE(bare.isLoading()) << "without a sampler a load ends at once";
    EXPECT_EQ(menuTexts(bare), QStringList{"No available values. Refresh to check."});
}

TEST_F(KeepAwakeRuleViewsTest, EditorBuildsAScheduleRuleThatSurvivesTheStore) {
    build();
    KeepAwakeRule fresh;
    fresh.name = "Late shift";
    auto editor = std::make_unique<KeepAwakeRuleEditor>(*rules, fresh, sources());
    editor->show();
    pick(picker(*editor, "When"), "Schedule");
    auto* schedule = editor->findChild<KeepAwakeScheduleEditor*>();
    ASSERT_NE(schedule, nullptr);
    EXPECT_EQ(schedule->schedule(), KeepAwakeSchedule{});
    // These are the default days, so clicking each of them switches it off and leaves an empty
    // set, which cannot be saved.
    for (int weekday : {2, 3, 4, 5, 6})
        schedule->dayButton(weekday)->click();
    EXPECT_EQ(editor->message(), "Choose at least one day.");
    EXPECT_FALSE(editor->canSave());
    schedule->dayButton(7)->click();
    // The end still has its default of 17:00. Equal times are refused and not taken to mean a
    // whole day.
    schedule->startEdit()->setTime(QTime(17, 0));
    EXPECT_EQ(editor->message(), "Choose different start and end times.");
    schedule->startEdit()->setTime(QTime(23, 0));
    schedule->endEdit()->setTime(QTime(1, 0));
    EXPECT_EQ(editor->message(), std::nullopt);
    testing::pumpEvents();
    testing::writeShot(*editor, QStringLiteral("keep-awake-rule-editor-schedule"));
    // Taken before saving, so that the rule read back from the store can be compared with what the
    // editor held, id included.
    const KeepAwakeRule saved = editor->candidate();
    ASSERT_TRUE(editor->save());

    // A new store object reads the settings directly, so the check does not depend on what the
    // controller keeps in memory.
    const auto stored = KeepAwakeRuleStore(fakes.defaults).loadKeepAwakeRules();
    ASSERT_TRUE(stored.has_value());
    ASSERT_EQ(stored->rules.size(), 1);
    EXPECT_EQ(stored->rules[0], saved);
    EXPECT_EQ(stored->rules[0].trigger.detailText(), "Sat · 23:00–01:00 (next day)");

    // Opened again, the stored schedule is what the editor shows and changes.
    editor = std::make_unique<KeepAwakeRuleEditor>(*rules, stored->rules[0], sources());
    EXPECT_TRUE(editor->isEditing());
    // The earlier pointer died with the first editor when the new one was assigned, so it has to
    // be looked up again.
    schedule = editor->findChild<KeepAwakeScheduleEditor*>();
    ASSERT_NE(schedule, nullptr);
    EXPECT_TRUE(schedule->dayButton(7)->isChecked());
    EXPECT_FALSE(schedule->dayButton(2)->isChecked());
    EXPECT_EQ(schedule->startEdit()->time(), QTime(23, 0));
    // Adds Sunday to the stored Saturday. If the editor had opened with the default days instead,
    // the saved set could not be 1 and 7.
    schedule->dayButton(1)->click();
    ASSERT_TRUE(editor->save());
    EXPECT_EQ(std::get<KeepAwakeSchedule>(rules->configuration().rules[0].trigger.value).weekdays,
              (QSet<int>{1, 7}));
}

TEST_F(KeepAwakeRuleViewsTest, EditorBuildsASystemConditionsRuleThatSurvivesTheStore) {
    build();
    KeepAwakeRule fresh;
    fresh.name = "Docked";
    KeepAwakeRuleEditor editor(*rules, fresh, sources());
    editor.show();
    pick(picker(editor, "When"), "System Conditions");
    auto* conditions = editor.findChild<AwakeSystemConditionsEditor*>();
    ASSERT_NE(conditions, nullptr);
    EXPECT_TRUE(conditions->isVisible()) << "the settings of a kind chosen in the open sheet are shown";
    EXPECT_EQ(editor.message(), std::nullopt) << "the default condition is valid";

    button(*conditions, "Only during a schedule")->click();
    pick(picker(*conditions, "Match"), "Any Condition");
    // A new kind clears the value of the condition, and a USB condition needs one, so the message
    // changes from none to asking for it.
    pick(conditions->kindPicker(0), "USB Device");
    EXPECT_EQ(editor.message(), "Choose a value for USB Device.");
    EXPECT_FALSE(editor.canSave());
    // Both halves need four hexadecimal digits. "5ac" is one short, "+5ac" has four characters but
    // the plus is no digit, and capital letters are accepted.
    const struct {
        QString value;
        std::optional<QString> message;
    } usb[] = {{"5ac:12a8", "Use the USB vendor:product ID, such as 1234:abcd."},
               {"+5ac:12a8", "Use the USB vendor:product ID, such as 1234:abcd."},
               {"05AC:12A8", std::nullopt}};
    for (const auto& item : usb) {
        type(field(*conditions->predicateEditor(0), "USB Vendor:Product ID"), item.value);
        EXPECT_EQ(editor.message(), item.message) << item.value.toStdString();
    }
    conditions->addButton()->click();
    pick(conditions->kindPicker(1), "Mounted Volume");
    // Qt does not show a child by itself when it is added to a window that is already open, so
    // these checks cover the row and the schedule that were added to the visible sheet.
    EXPECT_TRUE(conditions->predicateEditor(1)->isVisible());
    EXPECT_TRUE(conditions->scheduleEditor()->isVisible());
    // A path of blanks counts as no value, so it gets the same message as an empty field.
    type(field(*conditions->predicateEditor(1), "Mount Path"), "   ");
    EXPECT_EQ(editor.message(), "Choose a value for Mounted Volume.");
    type(field(*conditions->predicateEditor(1), "Mount Path"), "/media/backup");
    ASSERT_EQ(editor.message(), std::nullopt);
    testing::pumpEvents();
    testing::writeShot(editor, QStringLiteral("keep-awake-rule-editor-conditions"));

    const KeepAwakeRule saved = editor.candidate();
    ASSERT_TRUE(editor.save());
    const auto stored = KeepAwakeRuleStore(fakes.defaults).loadKeepAwakeRules();
    ASSERT_TRUE(stored.has_value());
    ASSERT_EQ(stored->rules.size(), 1);
    EXPECT_EQ(stored->rules[0], saved);
    EXPECT_EQ(stored->rules[0].trigger.detailText(),
              "Any of: USB Device, Mounted Volume · " + KeepAwakeSchedule{}.summary());

    // Changing the stored rule: the rows come back as stored, and a removal reaches the store.
    KeepAwakeRuleEditor again(*rules, stored->rules[0], sources());
    conditions = again.findChild<AwakeSystemConditionsEditor*>();
    ASSERT_NE(conditions, nullptr);
    EXPECT_EQ(conditions->kindPicker(1)->currentText(), "Mounted Volume");
    again.show();
    // The id comes back in the capitals it was typed in, so accepting upper case does not mean
    // rewriting it.
    EXPECT_EQ(field(*conditions->predicateEditor(0), "USB Vendor:Product ID")->text(), "05AC:12A8");
    // Removes the USB condition, so the volume moves from index 1 to 0. The checks after saving
    // look at the controller first and then at a new store, which must agree.
    conditions->removeButton(0)->click();
    ASSERT_TRUE(again.save());
    const auto& kept = std::get<AwakeSystemConditions>(rules->configuration().rules[0].trigger.value);
    ASSERT_EQ(kept.predicates.size(), 1);
    EXPECT_EQ(kept.predicates[0].value, "/media/backup");
    EXPECT_EQ(KeepAwakeRuleStore(fakes.defaults).loadKeepAwakeRules()->rules[0],
              rules->configuration().rules[0]);
}

} // namespace
} // namespace talvorn
