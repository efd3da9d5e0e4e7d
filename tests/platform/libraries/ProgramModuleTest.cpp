/*
 * Loads a real module from the build tree through ProgramModule and checks both the object it
 * yields and the messages for failures. make() takes a file, a factory name and the feature's
 * name, and returns an object or an error; symbol() is used directly for the failing cases. The
 * feature's name opens the error text, so a user reads which feature is affected.
 */
#include "platform/libraries/ProgramModule.h"

#include "tests/platform/libraries/ProgramModuleProbe.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace talvorn::platform {
namespace {

using testing::ProgramModuleProbe;

TEST(ProgramModuleTest, OpensTheModuleBesideTheProgramOnceAndUsesWhatItsFactoryMakes) {
    // The build tree keeps the installed layout: the modules one folder up from the programs, in lib/talvorn.
    const QString folder = ProgramModule::folder();
    EXPECT_TRUE(folder.endsWith(QStringLiteral("/lib/talvorn"))) << folder.toStdString();
    // The folder comes without a trailing slash, so one is added here. Checking the file first
    // tells a wrong layout apart from a module that fails to load.
    EXPECT_TRUE(QFileInfo::exists(folder + QLatin1Char('/') + QLatin1String(testing::programModuleProbeFile)))
        << folder.toStdString();

    const auto probe = ProgramModule::make<ProgramModuleProbe>(testing::programModuleProbeFile,
                                                               testing::programModuleProbeFactory, QStringLiteral("The test"));
    ASSERT_TRUE(probe.has_value()) << probe.error().message.toStdString();
    // ProgramModuleProbe declares answer() without a body, so 41 can only come from code inside
    // the module.
    EXPECT_EQ((*probe)->answer(20), 41);
    // The same object again: the module is not opened a second time.
    const auto again = ProgramModule::make<ProgramModuleProbe>(testing::programModuleProbeFile,
                                                               testing::programModuleProbeFactory, QStringLiteral("The test"));
    ASSERT_TRUE(again.has_value());
    // Pointers are compared, not answers, since a second object could answer the same.
    EXPECT_EQ(*again, *probe);
}

TEST(ProgramModuleTest, TellsWhatIsMissingInTheFeaturesOwnSentence) {
    // The file does not exist, so the factory name plays no part in the message, which is fixed
    // here word for word.
    const auto absent = ProgramModule::symbol("talvorn_opt_absent.so", "talvorn_factory", QStringLiteral("The PDF tools"));
    ASSERT_FALSE(absent.has_value());
    EXPECT_EQ(absent.error().message,
              QStringLiteral("The PDF tools could not start: talvorn_opt_absent.so is missing. Reinstall TALVORN and try again."));

    // Here the file is present and just the name is unknown. The start, the symbol's name and the
    // closing advice are checked, which leaves the wording between them free.
    const auto unnamed = ProgramModule::symbol(testing::programModuleProbeFile, "talvorn_no_such_factory",
                                               QStringLiteral("The test"));
    ASSERT_FALSE(unnamed.has_value());
    EXPECT_TRUE(unnamed.error().message.startsWith(QStringLiteral("The test could not start: ")))
        << unnamed.error().message.toStdString();
    EXPECT_TRUE(unnamed.error().message.contains(QStringLiteral("talvorn_no_such_factory")))
        << unnamed.error().message.toStdString();
    EXPECT_TRUE(unnamed.error().message.endsWith(QStringLiteral("Reinstall TALVORN and try again.")));
}

} // namespace
} // namespace talvorn::platform
