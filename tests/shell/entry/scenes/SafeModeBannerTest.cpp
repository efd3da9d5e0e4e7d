/*
 * Checks the Safe Mode banner by clicking its buttons over an application model built from fakes.
 * A test gives SceneTestModel the reason it needs, builds the banner on that model, and reads
 * results back from the banner's texts, the model, the fake defaults or a relaunch callback.
 * Clicks that raise an alert run inside a block holding a ModalAlerts, which supplies the answer
 * and records what was shown. The banner is declared after the model, so it is destroyed first.
 */
#include "TALVORN/shell/entry/scenes/SafeModeBanner.h"

#include "tests/shell/entry/scenes/ModalAlerts.h"
#include "tests/shell/entry/scenes/SceneTestModel.h"

#include <QPushButton>
#include <QSignalSpy>

namespace talvorn {
namespace {

using testing::ModalAlerts;
using testing::SceneTestModel;

// Starts with a space because it is appended straight to the reason's message. It holds only until
// the choices are kept; after that the banner must show the message alone.
const QString notChangedSuffix = QStringLiteral(" Your saved module choices haven't changed.");
// Expected whenever the start turned every module off. A start that turned off a single module has
// a hint naming that module instead.
const QString genericHint = QStringLiteral("Turn modules on one at a time to find a problem. Changes last "
                                           "until TALVORN quits unless you keep them.");
const QString savedHint =
    QStringLiteral("The modules that are on now are saved, and further changes are saved too.");

// The name labels failures and also ends the screenshot's name, so it must be unique among the
// cases.
struct ReasonCase {
    const char* name;
    SafeModeReason reason;
    QString sentence;
    QString hint;
};

TEST(SafeModeBannerTest, ShowsEachReasonWithItsHintAndBothButtons) {
    // The number matters only to the unfinished case, where 3 becomes "the last 3 times". The two
    // stopped cases differ in their last field: "Menu bar" comes without a module, so everything
    // is off, while "Clipboard" comes with its module, so only that one is off and both sentence
    // and hint name it.
    const QList<ReasonCase> cases = {
        {"unfinished",
         {SafeModeReason::Kind::unfinishedLaunches, 3, {}, std::nullopt},
         QStringLiteral(
             "TALVORN didn't finish starting the last 3 times, so it started with every module off."),
         genericHint},
        {"stopped-in-step",
         {SafeModeReason::Kind::stoppedResponding, 0, QStringLiteral("Menu bar"), std::nullopt},
         QStringLiteral(
             "TALVORN stopped responding last time (Menu bar), so it started with every module off."),
         genericHint},
        {"stopped-in-clipboard",
         {SafeModeReason::Kind::stoppedResponding, 0, QStringLiteral("Clipboard"), TalvornModule::clipboard},
         QStringLiteral(
             "TALVORN stopped responding while starting Clipboard last time, so Clipboard is off for "
             "now. Everything else started as usual."),
         QStringLiteral(
             "Turn Clipboard on again to try once more. Changes last until TALVORN quits unless you "
             "keep them.")},
        {"requested",
         {SafeModeReason::Kind::requested, 0, {}, std::nullopt},
         QStringLiteral("TALVORN started with every module off, as requested."),
         genericHint},
    };
    for (const ReasonCase& c : cases) {
        SCOPED_TRACE(c.name);
        SceneTestModel app(c.reason);
        SafeModeBanner banner(*app.model);
        banner.resize(900, banner.sizeHint().height());
        banner.show();
        talvorn::testing::writeShot(banner, QStringLiteral("safe-mode-banner-%1").arg(QLatin1String(c.name)));

        EXPECT_EQ(banner.headline(), QStringLiteral("Safe Mode"));
        // Compared twice on purpose: first against message(), so banner and reason agree, then
        // against the literal, so a changed wording in message() can't pass unnoticed.
        EXPECT_EQ(banner.sentence(), c.reason.message() + notChangedSuffix);
        EXPECT_EQ(banner.sentence(), c.sentence + notChangedSuffix);
        EXPECT_EQ(banner.hint(), c.hint);
        EXPECT_TRUE(banner.isVisible());
        EXPECT_EQ(banner.restartButton()->text(), QStringLiteral("Restart Normally…"));
        EXPECT_EQ(banner.keepButton()->text(), QStringLiteral("Keep These Module Choices…"));
        // isVisible() is true only when the ancestors are shown too, which is why the banner is
        // shown before this.
        EXPECT_TRUE(banner.restartButton()->isVisible());
        EXPECT_TRUE(banner.keepButton()->isVisible());
    }
}

TEST(SafeModeBannerTest, TakesNoSpaceOutsideSafeMode) {
    SceneTestModel app;
    QWidget host;
    // Declared after its parent, so it is destroyed first and detaches itself; the host would
    // otherwise try to delete an object on the stack.
    SafeModeBanner banner(*app.model, &host);
    host.show();
    // Showing the host also shows children that weren't explicitly hidden, so the banner must have
    // hidden itself. isHidden() confirms that explicit state, which isVisible() alone can't tell
    // from an unshown parent.
    EXPECT_FALSE(banner.isVisible());
    EXPECT_TRUE(banner.isHidden());
}

TEST(SafeModeBannerTest, KeepingTheChoicesAsksFirstThenSavesAndTurnsTheBannerOver) {
    SceneTestModel app(SafeModeReason{SafeModeReason::Kind::stoppedResponding, 0, QStringLiteral("Clipboard"),
                                      TalvornModule::clipboard});
    SafeModeBanner banner(*app.model);
    banner.resize(900, banner.sizeHint().height());
    banner.show();

    {
        ModalAlerts alerts({{QStringLiteral("Cancel")}});
        banner.keepButton()->click();
        // An ASSERT, since the lines below index the first alert and must not run on an empty
        // list.
        ASSERT_EQ(alerts.seen().size(), 1);
        EXPECT_EQ(alerts.seen()[0].text, QStringLiteral("Keep the modules that are on now?"));
        EXPECT_EQ(
            alerts.seen()[0].informativeText,
            QStringLiteral("TALVORN saves which modules are on now and starts with them next time. Modules "
                           "that are off stay off."));
        EXPECT_EQ(alerts.seen()[0].buttons,
                  (QStringList{QStringLiteral("Keep Module Choices"), QStringLiteral("Cancel")}));
    }
    // Cancel must leave no trace: the model still doesn't persist choices, the offer stays on
    // screen and no key reaches the defaults.
    EXPECT_FALSE(app.model->persistsModuleChoices());
    EXPECT_TRUE(banner.keepButton()->isVisible());
    EXPECT_FALSE(app.defaults->value(QStringLiteral("talvorn.enabledModules")).has_value());

    {
        ModalAlerts alerts({{QStringLiteral("Keep Module Choices")}});
        banner.keepButton()->click();
        EXPECT_EQ(alerts.seen().size(), 1);
    }
    talvorn::testing::writeShot(banner, QStringLiteral("safe-mode-banner-kept"));
    EXPECT_TRUE(app.model->persistsModuleChoices());
    // The "haven't changed" suffix is gone, because the saved choices have now been written.
    EXPECT_EQ(banner.sentence(), app.model->safeMode()->message());
    EXPECT_EQ(banner.hint(), savedHint);
    // Keeping is offered once, while restarting still makes sense afterwards.
    EXPECT_FALSE(banner.keepButton()->isVisible());
    EXPECT_TRUE(banner.restartButton()->isVisible());
    EXPECT_TRUE(app.defaults->value(QStringLiteral("talvorn.enabledModules")).has_value());
}

TEST(SafeModeBannerTest, RestartNormallyConfirmsAndRelaunchesWithoutArguments) {
    SceneTestModel app(SafeModeReason{SafeModeReason::Kind::requested, 0, {}, std::nullopt});
    // Each entry is the argument list of one relaunch, so the size counts relaunches and the
    // content shows how each was asked for.
    QList<QStringList> relaunches;
    SafeModeBanner banner(*app.model);
    banner.show();

    {
        // Without a relaunch action the button does nothing: no alert.
        ModalAlerts alerts;
        banner.restartButton()->click();
        EXPECT_TRUE(alerts.seen().isEmpty());
    }

    app.model->setRelaunch([&relaunches](const QStringList& arguments) { relaunches.append(arguments); });
    {
        ModalAlerts alerts({{QStringLiteral("Cancel")}});
        banner.restartButton()->click();
        ASSERT_EQ(alerts.seen().size(), 1);
        EXPECT_EQ(alerts.seen()[0].text, QStringLiteral("Restart TALVORN Normally?"));
        EXPECT_EQ(alerts.seen()[0].informativeText,
                  QStringLiteral("TALVORN quits normally and opens again with your saved module choices."));
        EXPECT_EQ(alerts.seen()[0].buttons,
                  (QStringList{QStringLiteral("Restart Normally"), QStringLiteral("Cancel")}));
    }
    EXPECT_TRUE(relaunches.isEmpty());

    {
        ModalAlerts alerts({{QStringLiteral("Restart Normally")}});
        banner.restartButton()->click();
    }
    ASSERT_EQ(relaunches.size(), 1);
    // The empty list is what makes the restart a normal one; a restart into Safe Mode passes an
    // argument.
    EXPECT_EQ(relaunches[0], QStringList{});
}

} // namespace
} // namespace talvorn
