/*
 * Checks how the application's folders are derived from environment variables and from a single
 * root. Three tests hand Paths::fromEnvironment an environment made for the purpose and compare
 * the resulting strings. One calls it without arguments and so reads the variables of the test
 * process itself, and the last goes through Paths::under, which takes a root instead of variables.
 */
#include "platform/paths/Paths.h"

#include "tests/support/TestSupport.h"

#include <QProcessEnvironment>

using talvorn::platform::Paths;

namespace {

// Values are read as UTF-8, so a path may hold non-ASCII characters. A name listed twice keeps its
// later value, since insert replaces.
QProcessEnvironment environment(std::initializer_list<std::pair<const char*, const char*>> variables) {
    QProcessEnvironment result;
    for (const auto& [name, value] : variables)
        result.insert(QString::fromLatin1(name), QString::fromUtf8(value));
    return result;
}

TEST(PathsTest, followsTheBaseDirectoryVariables) {
    const Paths paths = Paths::fromEnvironment(environment({{"HOME", "/home/ana"},
                                                            {"XDG_CONFIG_HOME", "/cfg/"},
                                                            {"XDG_DATA_HOME", "/data"},
                                                            {"XDG_CACHE_HOME", "/var/cache/ana"},
                                                            {"XDG_RUNTIME_DIR", "/run/user/1000"},
                                                            {"TMPDIR", "/scratch"}}));
    EXPECT_EQ(paths.config, QStringLiteral("/cfg/TALVORN"));
    // Autostart sits beside the TALVORN folder, directly below the configuration base, not inside
    // it.
    EXPECT_EQ(paths.autostart, QStringLiteral("/cfg/autostart"));
    EXPECT_EQ(paths.applicationSupport, QStringLiteral("/data/TALVORN"));
    EXPECT_EQ(paths.caches, QStringLiteral("/var/cache/ana/TALVORN"));
    // The runtime and temporary folders are taken as given, with no TALVORN folder appended.
    EXPECT_EQ(paths.runtime, QStringLiteral("/run/user/1000"));
    EXPECT_EQ(paths.temporary, QStringLiteral("/scratch"));
}

TEST(PathsTest, unsetEmptyOrRelativeVariablesFallBackBelowHome) {
    // XDG_CONFIG_HOME is empty, XDG_DATA_HOME and TMPDIR are relative, and XDG_CACHE_HOME and
    // XDG_RUNTIME_DIR are not set at all; each case must give the default.
    const Paths paths = Paths::fromEnvironment(environment({{"HOME", "/home/ana"},
                                                            {"XDG_CONFIG_HOME", ""},
                                                            {"XDG_DATA_HOME", "relative/data"},
                                                            {"TMPDIR", "tmp"}}));
    EXPECT_EQ(paths.config, QStringLiteral("/home/ana/.config/TALVORN"));
    EXPECT_EQ(paths.autostart, QStringLiteral("/home/ana/.config/autostart"));
    EXPECT_EQ(paths.applicationSupport, QStringLiteral("/home/ana/.local/share/TALVORN"));
    EXPECT_EQ(paths.caches, QStringLiteral("/home/ana/.cache/TALVORN"));
    EXPECT_EQ(paths.temporary, QStringLiteral("/tmp"));
    // The runtime folder falls back to a place inside the caches folder, while the temporary one
    // is the only one here to leave the home.
    EXPECT_EQ(paths.runtime, QStringLiteral("/home/ana/.cache/TALVORN/runtime"));
}

TEST(PathsTest, withoutHomeTheAccountsHomeIsUsed) {
    const Paths paths = Paths::fromEnvironment(QProcessEnvironment());
    // The account's home differs between machines, so only an absolute start and the fixed ending
    // can be compared.
    EXPECT_TRUE(paths.config.startsWith(QLatin1Char('/')));
    EXPECT_TRUE(paths.config.endsWith(QStringLiteral("/.config/TALVORN"))) << paths.config.toStdString();
}

TEST(PathsTest, theProcessEnvironmentIsTheTestsPrivateHome) {
    const Paths paths = Paths::fromEnvironment();
    // Plain concatenation matches only while the variable is set, absolute and without a trailing
    // slash.
    EXPECT_EQ(paths.config, qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/TALVORN"));
    EXPECT_EQ(paths.applicationSupport, qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/TALVORN"));
}

TEST(PathsTest, underPutsEveryFolderBelowTheRoot) {
    const Paths paths = Paths::under(QStringLiteral("/tmp/root/"));
    for (const QString& path :
         {paths.config, paths.applicationSupport, paths.caches, paths.temporary, paths.runtime, paths.autostart})
        EXPECT_TRUE(path.startsWith(QStringLiteral("/tmp/root/"))) << path.toStdString();
    EXPECT_EQ(paths.config, QStringLiteral("/tmp/root/config/TALVORN"));
    // The prefix checks above would also pass if both were the same folder.
    EXPECT_NE(paths.config, paths.applicationSupport);
}

} // namespace
