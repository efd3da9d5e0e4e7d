/*
 * Checks two static helpers of WindowManagementModel, so no model is built. One maps a running
 * program to the name of a competing window tool or to nullopt, the other words the advice for a
 * shortcut that is already taken.
 */
#include "TALVORN/windows/core/WindowManagementModel.h"
#include "platform/instances/RunningApplications.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

// The pid is the same in each case, so only the identifier and the name can change the outcome.
platform::RunningApplication running(const QString& identifier, const QString& name = {}) {
    platform::RunningApplication application;
    application.pid = 10;
    application.identifier = identifier;
    application.name = name;
    return application;
}

TEST(WindowManagementModelTest, KnowsTheLinuxWindowToolsByDesktopIdOrExecutable) {
    // A name the program reports wins over the built-in one: x-tile gets its own text back, while
    // quicktile without a name becomes QuickTile. An empty identifier gives nullopt even when a
    // name is present.
    const struct {
        QString identifier;
        QString name;
        std::optional<QString> expected;
    } cases[] = {
        {QStringLiteral("quicktile"), {}, QStringLiteral("QuickTile")},
        {QStringLiteral("sxhkd"), {}, QStringLiteral("sxhkd")},
        {QStringLiteral("x-tile"), QStringLiteral("X Tile (installed)"), QStringLiteral("X Tile (installed)")},
        {QStringLiteral("com.knollsoft.Rectangle"), {}, QStringLiteral("Rectangle")},
        {QStringLiteral("debian-xterm"), {}, std::nullopt},
        {QString(), QStringLiteral("Nameless"), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WindowManagementModel::competingWindowUtilityName(running(c.identifier, c.name)), c.expected)
            << c.identifier.toStdString();
    }
}

} // namespace
} // namespace talvorn

TEST(WindowManagementModelTest, AShortcutAnotherProgramHoldsNamesTheWindowManagerAsWhereToFreeIt) {
    EXPECT_EQ(talvorn::WindowManagementModel::takenShortcutAdvice(QStringLiteral("Openbox")),
              QStringLiteral("Choose another combination, or free it in Openbox's key bindings or in the program "
                             "that holds it."));
    // An empty name must not leave a bare possessive in the sentence, so generic wording takes its
    // place.
    EXPECT_EQ(talvorn::WindowManagementModel::takenShortcutAdvice(QString()),
              QStringLiteral("Choose another combination, or free it in the window manager's key bindings or in "
                             "the program that holds it."));
}
