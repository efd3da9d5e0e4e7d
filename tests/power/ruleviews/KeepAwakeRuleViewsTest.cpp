#include "TALVORN/power/ruleviews/KeepAwakeRuleApplicationPicker.h"
#include "TALVORN/power/ruleviews/KeepAwakeRuleEditor.h"
#include "TALVORN/power/ruleviews/KeepAwakeRulesView.h"

#include "TALVORN/power/rules/KeepAwakeTriggerController.h"
#include "TALVORN/power/rules/KeepAwakeTriggerMonitoring.h"
#include "tests/power/keepawake/PowerTestFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

namespace talvorn {
namespace {

using testing::PowerFakes;

class QuietMonitor final : public KeepAwakeTriggerMonitoring {
public:
    void setOnEvent(std::function<void(KeepAwakeTriggerMonitorEvent)>) override {}
    const std::set<AwakePredicateKind>& kinds() const override { return m_kinds; }
    void setKinds(const std::set<AwakePredicateKind>& kinds) override { m_kinds = kinds; }
    bool start(bool, bool) override { return true; }
    void stop() override {}
    void setSuspended(bool) override {}
    KeepAwakeTriggerContext context() const override { return {}; }

private:
    std::set<AwakePredicateKind> m_kinds;
};

KeepAwakeRuleApplication application(const QString& id, const QString& name, const QString& folder = "/usr/share/applications") {
    return {id, QUrl::fromLocalFile(folder + "/" + id + ".desktop"), name};
}

KeepAwakeRule displayRule(const QString& name, bool enabled = true) {
    KeepAwakeRule rule;
    rule.name = name;
    rule.isEnabled = enabled;
    rule.trigger = KeepAwakeTrigger{KeepAwakeTrigger::ExternalDisplayAndPower{}};
    return rule;
}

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

QAbstractButton* button(const QWidget& widget, const QString& text) {
    for (QAbstractButton* candidate : widget.findChildren<QAbstractButton*>())
        if (candidate->text() == text)
            return candidate;
    return nullptr;
}

class KeepAwakeRuleViewsTest : public ::testing::Test {
protected:
    PowerFakes fakes;
    std::unique_ptr<KeepAwakeController> awake;
    std::unique_ptr<KeepAwakeTriggerController> rules;
    QList<KeepAwakeRuleApplication> running;
    QTemporaryDir folder;

    void SetUp() override {
        awake = std::make_unique<KeepAwakeController>(KeepAwakeController::Dependencies{
            KeepAwakeSettings(fakes.defaults), fakes.power, std::make_unique<testing::RecordingShortcutRegistry>(),
            nullptr, nullptr, [] { return std::make_unique<testing::ScriptedWatcher>(); }, {}});
        awake->setEnabled(true);
    }
    void TearDown() override {
        rules.reset();
        awake.reset();
        testing::pumpEvents();
    }
    void build(const QList<KeepAwakeRule>& stored = {}, bool paused = false) {
        KeepAwakeRuleConfiguration configuration;
        configuration.rules = stored;
        configuration.isPaused = paused;
        ASSERT_TRUE(KeepAwakeRuleStore(fakes.defaults).saveKeepAwakeRules(configuration).has_value());
        rules = std::make_unique<KeepAwakeTriggerController>(KeepAwakeTriggerController::Dependencies{
            *awake, KeepAwakeRuleStore(fakes.defaults), std::make_unique<QuietMonitor>(),
            [this] { return fakes.clock->wallNow(); }, [] { return QTimeZone::utc(); }, fakes.clock});
    }
    KeepAwakeRuleApplicationPicker::RunningApplications source() {
        return [this] { return running; };
    }
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QString desktopEntry(const QString& id, const QByteArray& body) {
        return writeFile(id + ".desktop", "[Desktop Entry]\n" + body);
    }
};

TEST_F(KeepAwakeRuleViewsTest, PickerListsEachApplicationOnceInNameOrderWithTheSelection) {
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
    picker.applyImport(std::unexpected(KeepAwakeRuleApplicationPicker::PanelFailure::cancelled));
    EXPECT_EQ(picker.message(), std::nullopt);
    picker.applyImport(std::unexpected(KeepAwakeRuleApplicationPicker::PanelFailure::failed));
    EXPECT_EQ(picker.message(), "The application could not be selected. Choose it again.");
    picker.applyImport(std::unexpected(KeepAwakeRuleApplicationPicker::PanelFailure::cancelled));
    EXPECT_EQ(picker.message(), "The application could not be selected. Choose it again.") << "cancel keeps it";

    const QString hidden = desktopEntry("org.x.Hidden", "Type=Application\nName=Hidden\nNoDisplay=true\n");
    const QString link = desktopEntry("org.x.Link", "Type=Link\nName=Link\nURL=https://example.org\n");
    for (const QList<QUrl>& urls : {QList<QUrl>{}, {QUrl::fromLocalFile(hidden)}, {QUrl::fromLocalFile(link)}}) {
        picker.applyImport(urls);
        EXPECT_EQ(picker.message(), "Choose a regular application other than TALVORN.");
        EXPECT_EQ(picker.selection(), chosen);
    }
    const QString good = desktopEntry("org.x.Good", "Type=Application\nName=Good Editor\nExec=good\n");
    picker.refreshRunningApplications();
    EXPECT_EQ(picker.message(), "Choose a regular application other than TALVORN.") << "refresh keeps the message";
    picker.applyImport(QList<QUrl>{QUrl::fromLocalFile(good)});
    ASSERT_TRUE(picker.selection().has_value());
    EXPECT_EQ(picker.selection()->name, "Good Editor");
    EXPECT_EQ(picker.message(), std::nullopt);
}

TEST_F(KeepAwakeRuleViewsTest, EditorValidatesNamesAndMinutesAsTyped) {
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
    rule.name = "  " + QString(80, 'n') + "  ";
    EXPECT_EQ(KeepAwakeRuleEditor::validationMessage(rule), std::nullopt);
    rule.name = QString(81, 'n');
    EXPECT_EQ(KeepAwakeRuleEditor::validationMessage(rule), nameError);
    rule.name = "ok";
    for (qint64 value : {0, -1, 10081}) {
        rule.maximumMinutes = value;
        EXPECT_EQ(KeepAwakeRuleEditor::validationMessage(rule), minutesError);
    }
    rule.maximumMinutes = 10080;
    rule.trigger = KeepAwakeTrigger{KeepAwakeTrigger::Application{}};
    EXPECT_EQ(KeepAwakeRuleEditor::validationMessage(rule), "Choose a regular application other than TALVORN.");
}

TEST_F(KeepAwakeRuleViewsTest, EditorSavesThroughTheControllerAndShowsItsRefusal) {
    QList<KeepAwakeRule> full;
    for (int i = 0; i < 32; ++i)
        full.append(displayRule(QStringLiteral("Rule %1").arg(i)));
    build(full);

    KeepAwakeRuleEditor fresh(*rules, displayRule("Another"), source());
    fresh.show();
    EXPECT_FALSE(fresh.isEditing());
    EXPECT_EQ(fresh.windowTitle(), "New Keep Awake Rule");
    EXPECT_TRUE(shows(fresh, "Saving an enabled rule can start a session immediately"));
    EXPECT_TRUE(testing::waitUntil([&] { return fresh.findChild<QLineEdit*>()->hasFocus(); })) << "name has focus";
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
    KeepAwakeRuleEditor edit(*rules, full.first(), source());
    edit.show();
    EXPECT_TRUE(edit.isEditing());
    EXPECT_EQ(edit.windowTitle(), "Edit Keep Awake Rule");
    EXPECT_TRUE(shows(edit, "Saving changes ends this rule’s active session"));
    auto* minutes = edit.findChildren<QLineEdit*>().at(1);
    minutes->setText(" 30 ");
    emit minutes->textEdited(" 30 ");
    EXPECT_TRUE(edit.save());
    EXPECT_FALSE(edit.isVisible());
    EXPECT_EQ(rules->configuration().rules.first().maximumMinutes, 30);
}

TEST_F(KeepAwakeRuleViewsTest, EditorKindChangesStartFromTheDefaultTrigger) {
    build();
    KeepAwakeRule rule = displayRule("Office");
    KeepAwakeSchedule evenings;
    evenings.weekdays = {1, 7};
    evenings.startMinute = 1200;
    evenings.endMinute = 1300;
    rule.trigger = KeepAwakeTrigger{evenings};
    KeepAwakeRuleEditor editor(*rules, rule, source());
    EXPECT_EQ(editor.findChildren<QComboBox*>().first()->currentText(), "Schedule");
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
        KeepAwakeRulesView view(*rules, source());
        EXPECT_TRUE(shows(view, "0 of 0 rules enabled"));
        EXPECT_TRUE(shows(view, "Keep your computer awake for an app"));
        EXPECT_EQ(button(view, "Pause Rules"), nullptr);
    }
    rules.reset();
    QList<KeepAwakeRule> full;
    for (int i = 0; i < 32; ++i)
        full.append(displayRule(QStringLiteral("Rule %1").arg(i), i % 2 == 0));
    build(full, true);
    KeepAwakeRulesView view(*rules, source());
    view.resize(640, 400);
    view.show();
    EXPECT_TRUE(shows(view, "Automatic rules are paused"));
    EXPECT_NE(button(view, "Resume Rules"), nullptr);
    EXPECT_FALSE(button(view, "New Rule…")->isEnabled());
    EXPECT_TRUE(button(view, "Transfer Rules")->isEnabled());
    EXPECT_TRUE(shows(view, "Up to 32 rules can be saved. Delete a rule to add another."));
    int duplicates = 0;
    for (QAction* action : view.findChildren<QAction*>()) {
        if (action->text() == "Duplicate Rule") {
            ++duplicates;
            EXPECT_FALSE(action->isEnabled());
        }
    }
    EXPECT_EQ(duplicates, 32);

    button(view, "Resume Rules")->click();
    ASSERT_TRUE(testing::waitUntil([&] { return button(view, "Pause Rules") != nullptr; }));
    EXPECT_TRUE(shows(view, "16 of 32 rules enabled"));
    testing::writeShot(view, QStringLiteral("keep-awake-rules-view"));
}

TEST_F(KeepAwakeRuleViewsTest, RulesViewDuplicatesSwitchesAndDeletesThroughTheController) {
    KeepAwakeRule longName = displayRule(QString(80, 'L'));
    build({longName, displayRule("Short")});
    KeepAwakeRulesView view(*rules, source());
    view.show();

    EXPECT_EQ(KeepAwakeRulesView::duplicateOf(displayRule("Short")).name, "Short Copy");
    EXPECT_EQ(KeepAwakeRulesView::duplicateOf(displayRule(QString(100, 'x'))).name, QString(70, 'x') + " Copy");
    view.duplicateRule(longName);
    ASSERT_EQ(rules->configuration().rules.size(), 3);
    const KeepAwakeRule copy = rules->configuration().rules.last();
    EXPECT_EQ(copy.name, QString(70, 'L') + " Copy");
    EXPECT_FALSE(copy.isEnabled);
    EXPECT_NE(copy.id, longName.id);

    testing::pumpEvents();
    auto* row = view.findChild<QWidget*>("rule-" + longName.id.toString(QUuid::WithoutBraces));
    ASSERT_NE(row, nullptr);
    row->findChild<QCheckBox*>()->click();
    EXPECT_FALSE(rules->configuration().rules.first().isEnabled);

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
    KeepAwakeRulesView view(*rules, source());
    ASSERT_TRUE(view.prepareExport());
    EXPECT_TRUE(view.document().contains("\n    \"isPaused\""));
    EXPECT_LT(view.document().indexOf("\"isPaused\""), view.document().indexOf("\"rules\""));
    view.writeExport(folder.filePath("missing/TALVORN-awake-rules.json"));
    EXPECT_EQ(view.transferMessage(), "Rules could not be exported.");
    const QString exported = folder.filePath("TALVORN-awake-rules.json");
    view.writeExport(exported);
    EXPECT_EQ(view.transferMessage(), "Rules could not be exported.") << "a success leaves the failure shown";

    const QString refused = "This is not a supported rule configuration. Nothing was changed.";
    QByteArray exact = view.document();
    exact.append(QByteArray(KeepAwakeRulesView::largestImport - exact.size(), ' '));
    KeepAwakeRuleConfiguration versionTwo;
    versionTwo.version = 2;
    KeepAwakeRuleConfiguration tooMany;
    for (int i = 0; i < 33; ++i)
        tooMany.rules.append(displayRule(QStringLiteral("R%1").arg(i)));
    for (const QByteArray& bytes : {QByteArray(), QByteArray("{\"other\":true}"), exact + " ",
                                    versionTwo.exportJSON(), tooMany.exportJSON()}) {
        view.importFile(writeFile("bad.json", bytes));
        EXPECT_EQ(view.transferMessage(), refused);
        EXPECT_EQ(view.pendingImport(), std::nullopt);
    }

    view.importFile(writeFile("exact.json", exact));
    ASSERT_TRUE(view.pendingImport().has_value());
    view.confirmation()->reject();
    testing::pumpEvents();
    EXPECT_EQ(view.pendingImport(), std::nullopt);
    EXPECT_FALSE(rules->configuration().isPaused) << "cancel changes nothing";

    view.importFile(exported);
    ASSERT_NE(view.confirmation(), nullptr);
    EXPECT_EQ(view.confirmation()->text(), "Replace automatic rules?");
    button(*view.confirmation(), "Replace and Pause Rules")->click();
    testing::pumpEvents();
    EXPECT_TRUE(rules->configuration().isPaused);
    EXPECT_EQ(rules->message(), "Rules imported and paused. Review them before resuming.");
    EXPECT_TRUE(shows(view, "Rules imported and paused."));
}

TEST_F(KeepAwakeRuleViewsTest, RulesViewLoadFailureFormOffersOnlyTheReset) {
    fakes.defaults->setValue(QString(KeepAwakeRuleStore::rulesKey), QByteArray("{\"version\":1,\"rules\":[{}]}"));
    rules = std::make_unique<KeepAwakeTriggerController>(KeepAwakeTriggerController::Dependencies{
        *awake, KeepAwakeRuleStore(fakes.defaults), std::make_unique<QuietMonitor>(),
        [this] { return fakes.clock->wallNow(); }, [] { return QTimeZone::utc(); }, fakes.clock});
    ASSERT_TRUE(rules->hasLoadFailure());
    KeepAwakeRulesView view(*rules, source());
    EXPECT_FALSE(shows(view, "rules enabled"));
    EXPECT_FALSE(shows(view, "Keep your computer awake"));
    EXPECT_FALSE(button(view, "Transfer Rules")->isEnabled());
    EXPECT_FALSE(button(view, "New Rule…")->isEnabled());
    ASSERT_NE(button(view, "Reset Saved Rules…"), nullptr);
    button(view, "Reset Saved Rules…")->click();
    ASSERT_NE(view.confirmation(), nullptr);
    button(*view.confirmation(), "Reset Rules")->click();
    ASSERT_TRUE(testing::waitUntil([&] { return button(view, "Reset Saved Rules…") == nullptr; }));
    EXPECT_FALSE(rules->hasLoadFailure());
    EXPECT_TRUE(shows(view, "0 of 0 rules enabled"));
}

} // namespace
} // namespace talvorn
