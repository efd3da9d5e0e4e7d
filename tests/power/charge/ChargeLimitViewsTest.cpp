/*
 * Checks the charge limit picker on its own, then the whole card that holds it, by building real
 * widgets and reading back their texts, buttons and values. The card tests build a small /sys tree
 * in a temporary folder and pass its root to make(), which wires the card to that tree, a fake
 * clock and a helper socket. From there a test sets a draft or battery level, edits the threshold
 * file or clicks, and lets the event loop run before it looks at the card. Time for the refresh
 * loop passes only when a test advances the fake clock, while waitUntil and settle give the
 * asynchronous work real time to finish.
 */
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/power/charge/ChargeControlController.h"
#include "TALVORN/power/charge/ChargeLimitPicker.h"
#include "TALVORN/power/charge/ChargeLimitSection.h"
#include "TALVORN/power/charge/NativeChargeLimitController.h"
#include "TALVORN/power/charge/QuorvelClient.h"
#include "platform/testing/FakeContinuousClock.h"
#include "tests/power/charge/ChargeEventWaits.h"
#include "tests/power/charge/FakeServiceRegistration.h"
#include "tests/power/charge/MemoryBatteryData.h"
#include "tests/power/charge/ScriptedQuorvel.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QSlider>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>

namespace talvorn {
namespace {

using testing::waitUntil;
using testing::settle;
using Status = ServiceRegistration::Status;

// Finds hidden labels as well as shown ones, so a match proves the text and not that the user sees
// it. A missing label gives an empty string, which fails a comparison with any expected wording.
QString textOf(const QWidget& root, const QString& name) {
    const auto* text = root.findChild<KitText*>(name);
    return text ? text->text() : QString();
}

TEST(ChargeLimitPickerTest, showsTheRoundedChoiceAndTheMenuAlwaysListsIt) {
    // A half rounds up: 99.5 becomes 100, which the picker words as no limit, while 20.4 falls to
    // 20.
    EXPECT_EQ(ChargeLimitPicker::shownValue(99.5), 100);
    EXPECT_EQ(ChargeLimitPicker::shownValue(79.5), 80);
    EXPECT_EQ(ChargeLimitPicker::shownValue(20.4), 20);
    // The current choice is merged in sorted order: 73 goes ahead of 80, and 85 is not listed
    // twice when it is already offered. With nothing offered, the choice is the only entry.
    EXPECT_EQ(ChargeLimitPicker::menuEntries({80, 85, 90, 95, 100}, 73), (QList<int>{73, 80, 85, 90, 95, 100}));
    EXPECT_EQ(ChargeLimitPicker::menuEntries({80, 85}, 85), (QList<int>{80, 85}));
    EXPECT_EQ(ChargeLimitPicker::menuEntries({}, 60), (QList<int>{60}));
    EXPECT_EQ(ChargeLimitPicker::accessibleValue(100), QStringLiteral("100 percent, no limit"));
    EXPECT_EQ(ChargeLimitPicker::accessibleValue(80), QStringLiteral("80 percent"));

    // A list of steps gives the picker a menu; the second picker below passes none and gets a
    // slider.
    ChargeLimitPicker menu(73, 75, QList<int>{80, 85, 90, 95, 100}, QStringLiteral("Apply Limit"));
    menu.resize(420, 120);
    ASSERT_TRUE(menu.menu());
    EXPECT_EQ(menu.menu()->choices(), (QStringList{"73 %", "80 %", "85 %", "90 %", "95 %", "100 % \u00B7 No limit"}));
    EXPECT_EQ(menu.menu()->currentText(), QStringLiteral("73 %"));
    EXPECT_EQ(textOf(menu, QStringLiteral("pickerCharge")), QStringLiteral("Battery at 75 %"));
    EXPECT_EQ(textOf(menu, QStringLiteral("pickerCaption")), QStringLiteral("Charge up to"));
    std::optional<double> chosen;
    QObject::connect(&menu, &ChargeLimitPicker::selected, [&](double value) { chosen = value; });
    // The index counts the merged entries, not the offered steps: 0 is 73, 1 is 80 and 2 is 85.
    // Taken from the offered list alone, 2 would wrongly give 90.
    emit menu.menu()->activated(2);
    EXPECT_EQ(chosen, 85.0);
    testing::writeShot(menu, QStringLiteral("charge-limit-picker-menu"));

    // The two empty optionals stand for an unknown battery charge and no fixed steps. The caption
    // follows the rounded value, so 99.5 already reads as no limit.
    ChargeLimitPicker slider(99.5, std::nullopt, std::nullopt, QStringLiteral("Apply Limit"));
    slider.resize(420, 120);
    ASSERT_TRUE(slider.slider());
    EXPECT_EQ(slider.shown(), 100);
    EXPECT_EQ(textOf(slider, QStringLiteral("pickerCaption")), QStringLiteral("No charge limit"));
    EXPECT_EQ(textOf(slider, QStringLiteral("pickerCharge")), QStringLiteral("Battery unavailable"));
    EXPECT_EQ(slider.slider()->accessibleDescription(), QStringLiteral("Adjust by one percent, then choose Apply Limit."));
    slider.slider()->setValue(64);
    EXPECT_EQ(slider.shown(), 64);
    testing::writeShot(slider, QStringLiteral("charge-limit-picker-slider"));
}

// Builds the card for each test through tree() and make(). The section is declared after the
// controller, clock and store it is built on, so it is destroyed before them; keep that order when
// adding members.
class ChargeLimitSectionTest : public ::testing::Test {
protected:
    QString folder = talvorn::testing::temporaryFolder();
    platform::FakeContinuousClock clock;
    talvorn::testing::MemoryBatteryData store;
    std::unique_ptr<ChargeControlController> charging;
    talvorn::testing::FakeServiceRegistration* registration = nullptr;
    std::unique_ptr<ChargeLimitSection> section;
    // Counts calls of the card's details callback. make() does not reset it, so the count runs
    // over all cards built in one test.
    int detailsOpened = 0;

    // A /sys tree whose battery has the given end threshold (none: no charge limit of its own).
    QString tree(std::optional<int> end, bool fixedSteps = false) {
        // The folder name comes from the arguments: 80 gives "sys-80", 80 with fixed steps
        // "sys-80f", and no threshold "sys-0". The refresh test spells out "sys-80" to find the
        // threshold file again, so a change here must be made there too.
        const QString root = folder + QStringLiteral("/sys-") + QString::number(end.value_or(0)) + (fixedSteps ? "f" : "");
        const QString battery = root + QStringLiteral("/sys/class/power_supply/BAT0/");
        // Opening a file for writing does not create its folders, so the whole path has to exist
        // before the first write.
        QDir().mkpath(battery);
        const auto write = [](const QString& path, const QByteArray& value) {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(value);
        };
        write(battery + QStringLiteral("type"), "Battery\n");
        // Leaving the file out is what makes a battery without a system limit; the card then falls
        // back on charge control or says that nothing is available.
        if (end)
            write(battery + QStringLiteral("charge_control_end_threshold"), QByteArray::number(*end));
        // The module's folder alone, left empty, is enough for the card to offer a fixed list of
        // steps. The picker then shows a menu, and a draft of 73 cannot be applied while 100 can.
        if (fixedSteps)
            QDir().mkpath(root + QStringLiteral("/sys/module/toshiba_acpi"));
        return root;
    }
    // `socket` is the helper's (none: a helper that is not running).
    void make(const QString& root, ChargeCompatibility compatibility = ChargeCompatibility::eligible,
              Status status = Status::notRegistered, QString socket = {}) {
        // A path inside the test's own folder where nothing listens, so the client cannot reach a
        // helper that happens to run on the machine.
        if (socket.isEmpty())
            socket = folder + QStringLiteral("/none.sock");
        // The old card was built on the old controller, which the next statement destroys. Tests
        // call make() repeatedly, so the card has to go first.
        section.reset();
        // This controller gets neither a registration nor a client. The status and socket
        // arguments reach only the native controller's client below.
        charging = std::make_unique<ChargeControlController>(ChargeControlController::Dependencies{
            store, compatibility, nullptr, nullptr, clock, {}, QuorvelReleaseCheck(folder)});
        auto fake = std::make_unique<talvorn::testing::FakeServiceRegistration>();
        // Set before the fake is moved into the client, so that the card's first look at the
        // registration already finds this status.
        fake->current = status;
        registration = fake.get();
        auto native = std::make_unique<NativeChargeLimitController>(
            NativeChargeLimitService(root),
            std::make_unique<SystemChargeLimitClient>(
                std::move(fake),
                std::make_unique<QuorvelClient>(QuorvelClient::Options{socket, ::geteuid()}, clock),
                [] { return std::optional<QString>(); }));
        section = std::make_unique<ChargeLimitSection>(ChargeLimitSection::Inputs{
            *charging, std::move(native), clock, [this] { ++detailsOpened; }, [] {}});
        section->resize(560, 340);
        // The second argument names other tools that control charging; an empty list means no
        // competition.
        section->setBattery(72, {});
        // The card reads the limit only while it is on screen, so it has to be shown before a
        // first reading can be awaited.
        section->show();
        // A failed assertion here leaves only make(), not the test that called it; the test then
        // carries on and may report further failures.
        ASSERT_TRUE(waitUntil([&] { return !section->native().busy(); }));
        settle();
    }
    // The button as shown; none when the card does not show it now.
    QAbstractButton* button(const QString& name) const {
        auto* found = section->findChild<QAbstractButton*>(name);
        // Visibility is judged relative to the section, so hiding the button or a parent inside
        // the card counts, but hiding the card itself does not. Tests that go straight on to
        // isEnabled() or click() need the button to be shown.
        return found && found->isVisibleTo(section.get()) ? found : nullptr;
    }
    // Reads the symbol's name from a property of the widget, since the drawn picture can't be
    // compared as text. Empty when the card has no status symbol.
    QString symbol() const {
        const auto* label = section->findChild<QWidget*>(QStringLiteral("statusSymbol"));
        return label ? label->property("symbol").toString() : QString();
    }
};

TEST_F(ChargeLimitSectionTest, theSystemLimitStateWithoutADraft) {
    make(tree(100));
    EXPECT_EQ(section->savedLimit(), 100);
    EXPECT_EQ(textOf(*section, QStringLiteral("statusSecondLine")),
              QStringLiteral("Saved on this computer. Applies with TALVORN closed."));
    EXPECT_EQ(symbol(), QStringLiteral("checkmark.circle"));
    EXPECT_FALSE(button(QStringLiteral("chargeFullButton"))) << "no limit: nothing to lift once";
    EXPECT_TRUE(button(QStringLiteral("enableCustomButton")));
    // Apply stays visible without a draft but is disabled, as there is no change to save.
    EXPECT_FALSE(button(QStringLiteral("applyLimitButton"))->isEnabled());

    // 85 differs from the saved 100, so the card turns to editing: Cancel appears and Apply is
    // enabled, while the first line goes on naming the saved setting.
    section->setDraft(85);
    settle();
    EXPECT_EQ(textOf(*section, QStringLiteral("statusFirstLine")), QStringLiteral("Current setting: no limit"));
    EXPECT_EQ(symbol(), QStringLiteral("pencil"));
    EXPECT_TRUE(button(QStringLiteral("cancelButton")));
    EXPECT_TRUE(button(QStringLiteral("applyLimitButton"))->isEnabled()) << "every percentage is offered";
    testing::writeShot(*section, QStringLiteral("charge-limit-system"));
}

TEST_F(ChargeLimitSectionTest, draftsRoundAndOnlyOfferedStepsApply) {
    make(tree(80, true));
    // 80.4 rounds to the saved 80, so it does not count as a change: there is nothing to cancel or
    // apply. Charging to full once is still offered, because 80 is a real limit.
    section->setDraft(80.4);
    settle();
    EXPECT_FALSE(button(QStringLiteral("cancelButton")));
    EXPECT_FALSE(button(QStringLiteral("applyLimitButton"))->isEnabled());
    EXPECT_TRUE(button(QStringLiteral("chargeFullButton")));
    // A real change, but not one of this computer's steps, so Apply stays disabled.
    section->setDraft(73);
    settle();
    EXPECT_FALSE(button(QStringLiteral("applyLimitButton"))->isEnabled());
    section->setDraft(100);
    settle();
    EXPECT_TRUE(button(QStringLiteral("applyLimitButton"))->isEnabled());

    // The draft of 100 is still in place and could be applied a moment ago, so it is the competing
    // tools that disable Apply and the picker. Cancel keeps working, so the user can still drop
    // the draft.
    section->setBattery(72, {QStringLiteral("tlp"), QStringLiteral("Other Tool")});
    settle();
    const auto texts = section->findChild<QWidget*>(QStringLiteral("competingWarning"))->findChildren<KitText*>();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0]->text(), QStringLiteral("tlp, Other Tool also controls charging. Keep one app in charge of the limit."));
    EXPECT_FALSE(section->findChild<QWidget*>(QStringLiteral("limitPicker"))->isEnabled());
    EXPECT_FALSE(button(QStringLiteral("applyLimitButton"))->isEnabled());
    EXPECT_TRUE(button(QStringLiteral("cancelButton"))->isEnabled());
}

TEST_F(ChargeLimitSectionTest, unavailableAndChargeControlStates) {
    make(tree(std::nullopt), ChargeCompatibility::unsupportedMac);
    EXPECT_TRUE(section->findChild<QWidget*>(QStringLiteral("unavailableTitle")));
    EXPECT_EQ(textOf(*section, QStringLiteral("unavailableText")),
              QStringLiteral("This computer doesn't offer charging controls TALVORN can use. Your battery charges normally."));
    testing::writeShot(*section, QStringLiteral("charge-limit-unavailable"));

    // The same battery without a threshold; only the compatibility differs, and that alone turns
    // the unavailable card into one offering charge control.
    make(tree(std::nullopt), ChargeCompatibility::eligible);
    EXPECT_TRUE(button(QStringLiteral("reviewLimitButton")));
    EXPECT_EQ(textOf(*section, QStringLiteral("chargingStatus")), QStringLiteral("Charging control is not installed."));
    section->setDraft(72);
    // The click hands the draft over: 72 becomes the controller's limit, the card's draft is
    // cleared and the details open once.
    button(QStringLiteral("reviewLimitButton"))->click();
    EXPECT_EQ(charging->limit(), 72);
    EXPECT_FALSE(section->draft());
    EXPECT_EQ(detailsOpened, 1);
    testing::writeShot(*section, QStringLiteral("charge-limit-control"));
    // The caller owns the menu that optionsMenu() returns. Without a system limit it has a single
    // entry, against three and a separator in the next test.
    std::unique_ptr<QMenu> menu(section->optionsMenu());
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Profiles && Details\u2026")) << "escaped, so it shows as written";
}

TEST_F(ChargeLimitSectionTest, theOptionsMenuAndTheRefreshLoop) {
    make(tree(80));
    std::unique_ptr<QMenu> menu(section->optionsMenu());
    QStringList titles;
    // Separators are written as "-" so that the comparison also covers their position.
    for (QAction* action : menu->actions())
        titles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(titles, (QStringList{"Profiles && Details\u2026", "Refresh", "-", "About Charge Limits\u2026"}));

    // The limit changes outside; the next turn of the loop reads it.
    QFile threshold(folder + QStringLiteral("/sys-80/sys/class/power_supply/BAT0/charge_control_end_threshold"));
    ASSERT_TRUE(threshold.open(QIODevice::WriteOnly | QIODevice::Truncate));
    threshold.write("75");
    // Closing flushes the new value to the file, which must happen before the clock moves and the
    // card reads it.
    threshold.close();
    // Equal to the saved 80, so it carries no change by the user. It has to be set before the
    // reading that brings 75, or it would count as a real draft of 80.
    section->setDraft(80);
    clock.advance(std::chrono::seconds(15));
    ASSERT_TRUE(waitUntil([&] { return section->savedLimit() == 75; }));
    EXPECT_FALSE(section->draft()) << "an untouched draft of the old limit goes";
    section->hide();
    ASSERT_TRUE(threshold.open(QIODevice::WriteOnly | QIODevice::Truncate));
    threshold.write("70");
    threshold.close();
    // Twice the step that brought the last reading, so a loop still running while hidden would
    // have come round.
    clock.advance(std::chrono::seconds(30));
    // There is no event to wait for when nothing should happen; these turns give an unwanted
    // reading the chance to arrive.
    settle();
    EXPECT_EQ(section->savedLimit(), 75) << "no reading while off screen";
}

// The card says of the helper what the helper will do, for each state its journal can be in (as the
// helper's replies tell it): a write-back it retries, or a restore it waits for, offered with its button.
TEST_F(ChargeLimitSectionTest, theCardTellsTheHelpersPendingWorkAsItIs) {
    const QString retry = QStringLiteral("Your limit could not be put back yet: the battery's charge thresholds can't be "
                                         "written right now. TALVORN's helper tries again every 2 seconds.");
    // The two pending flags go into the helper's reply. restorePending is also what the test
    // expects of the restore row and its button, while retryTold is the expectation for the retry
    // notice.
    struct Case {
        const char* journal;
        bool writeBackPending;
        bool restorePending;
        bool retryTold;
    };
    // The last row decides precedence: with both kinds of work pending, the card offers the
    // restore and does not promise a retry.
    const Case cases[] = {
        {"none", false, false, false},
        {"pending write-back", true, false, true},
        {"restoring", false, true, false},
        {"restoring, write-back due (a helper of the last release)", true, true, false},
    };
    talvorn::testing::ScriptedQuorvel helper(folder + QStringLiteral("/helper"));
    QList<SystemChargeLimitRequest::Operation> asked;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.journal);
        // Replaced on each pass before the card is built, so the card's first request already gets
        // this case's flags. Every operation is recorded and gets the same reply, with the
        // request's id and a limit of 70; a restore therefore does not clear the pending flag.
        helper.answer = [&](const talvorn::testing::ScriptedQuorvel::Frame& frame) -> std::optional<QByteArray> {
            const auto request = SystemChargeLimitRequest::decode(frame.payload);
            asked.append(request->operation);
            SystemChargeLimitReply reply{request->id, true, QStringLiteral("Custom charge limits are available."),
                                         NativeChargeLimitState{true, true, 70, {}}, true};
            reply.writeBackPending = c.writeBackPending;
            reply.restorePending = c.restorePending;
            return reply.encode();
        };
        make(tree(70), ChargeCompatibility::eligible, Status::enabled, helper.path);
        const auto* notice = section->findChild<QWidget*>(QStringLiteral("calibratingNotice"));
        // Both visibility and exact wording count, because the notice stays in the card while
        // hidden and could be shown with another text.
        EXPECT_EQ(notice->isVisibleTo(section.get()) && notice->findChild<KitText*>()->text() == retry, c.retryTold);
        const auto* restoreRow = section->findChild<QWidget*>(QStringLiteral("restorePendingNotice"));
        EXPECT_EQ(restoreRow->isVisibleTo(section.get()), c.restorePending);
        QAbstractButton* restore = button(QStringLiteral("restorePreviousButton"));
        // Fatal on a mismatch, so that the code below never clicks a button that is not there.
        ASSERT_EQ(bool(restore), c.restorePending);
        if (!restore)
            continue;
        EXPECT_TRUE(restoreRow->findChild<KitText*>()->text().contains(QStringLiteral("choose Restore Previous Settings")));
        testing::writeShot(*section, QStringLiteral("charge-limit-restore-pending"));
        // Building the card has already sent requests; clearing them leaves only what follows the
        // click.
        asked.clear();
        restore->click();
        ASSERT_TRUE(waitUntil([&] { return asked.contains(SystemChargeLimitRequest::Operation::restore); }))
            << "the row's button asks the helper to restore";
        // Lets the restore finish before the next pass tears this card down and changes the
        // helper's answer.
        ASSERT_TRUE(waitUntil([&] { return !section->native().busy(); }));
    }
}

// The card changes under the user's hands only where its state did: the control being used stays, with
// its focus and its open menu.
TEST_F(ChargeLimitSectionTest, theSliderKeepsFocusOverTenKeySteps) {
    make(tree(std::nullopt), ChargeCompatibility::eligible);
    // Kept to compare addresses after each key press: a rebuilt picker would look the same but
    // lose the focus.
    auto* picker = section->findChild<ChargeLimitPicker*>(QStringLiteral("limitPicker"));
    ASSERT_TRUE(picker && picker->slider());
    QSlider* slider = picker->slider();
    slider->setFocus();
    const int start = slider->value();
    for (int step = 1; step <= 10; ++step) {
        QTest::keyClick(slider, Qt::Key_Right);
        settle();
        ASSERT_EQ(section->findChild<ChargeLimitPicker*>(QStringLiteral("limitPicker")), picker) << "step " << step;
        // Asks the window which widget holds its focus, which works even when the window is not
        // the active one on the desktop.
        EXPECT_EQ(section->window()->focusWidget(), slider) << "step " << step;
        EXPECT_EQ(slider->value(), start + step);
        EXPECT_EQ(section->selectedLimit(), start + step);
    }
    // The expected caption depends on where the slider began: from 90, ten steps end at 100 and
    // the caption becomes "No charge limit".
    EXPECT_EQ(textOf(*picker, QStringLiteral("pickerCaption")), start + 10 == 100 ? QStringLiteral("No charge limit")
                                                                                    : QStringLiteral("Charge up to"));
}

TEST_F(ChargeLimitSectionTest, aPickerStaysOpenAcrossTenReadings) {
    make(tree(80, true));
    auto* picker = section->findChild<ChargeLimitPicker*>(QStringLiteral("limitPicker"));
    ASSERT_TRUE(picker && picker->menu());
    picker->menu()->click();
    ASSERT_TRUE(waitUntil([&] { return picker->menu()->openMenu() != nullptr; }));
    // Becomes null if the menu is deleted, so the loop can detect that without touching freed
    // memory.
    QPointer<QMenu> open = picker->menu()->openMenu();
    for (int reading = 1; reading <= 10; ++reading) {
        // The charge runs from 71 to 80, so each pass changes the picker's label as well as taking
        // a new reading. The label has to follow within the same picker, with its menu still open.
        section->setBattery(70 + reading, {});
        clock.advance(std::chrono::seconds(ChargeLimitSection::refreshSeconds));
        ASSERT_TRUE(waitUntil([&] { return !section->native().busy(); }));
        settle();
        ASSERT_TRUE(open) << "reading " << reading;
        EXPECT_TRUE(open->isVisible()) << "reading " << reading;
        EXPECT_EQ(textOf(*picker, QStringLiteral("pickerCharge")), QStringLiteral("Battery at %1 %").arg(70 + reading));
    }
    open->close();
}

} // namespace
} // namespace talvorn
