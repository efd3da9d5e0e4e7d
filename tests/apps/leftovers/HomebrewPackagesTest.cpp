/*
 * Runs the Homebrew package code against a shell script that plays brew, so no real installation
 * is needed. The parsers are tried on plain text first; then listings and commands go through a
 * real process whose arguments, environment and input the script records in a log. Last, the
 * controller and its section are driven from a refresh to the summary and messages. The controller
 * works in the background, so its results are read after waitUntil has seen it finish.
 */
#include "TALVORN/apps/leftovers/AppsExtrasController.h"
#include "TALVORN/apps/leftovers/HomebrewPackages.h"
#include "TALVORN/apps/leftovers/PackagesSection.h"
#include "platform/testing/FakeTrash.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include <csignal>

namespace talvorn {
namespace {
using namespace talvorn::testing;

// The parent folders are made first because a name such as user/bin/brew brings its own. The file
// is closed before use because Linux refuses to run a file that is still open for writing.
QString script(const QString& folder, const QString& name, const QByteArray& body) {
    QDir().mkpath(QFileInfo(folder + "/" + name).path());
    const QString path = folder + "/" + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n" + body);
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// A stand-in brew answering every listing in Homebrew's forms and recording each command with the
// settings it saw.
QByteArray brewScript(const QString& log, int listingStatus = 0) {
    // The four HOMEBREW settings are joined without a gap, so a command that has all of them at 1
    // logs [1111 C]. The second log entry appears only if a line arrives on the input. %2 is the
    // exit status of every command, so a status of 1 comes with complete, well-formed output.
    return QStringLiteral(R"(echo "$* [$HOMEBREW_NO_AUTO_UPDATE$HOMEBREW_NO_ANALYTICS$HOMEBREW_NO_ENV_HINTS$HOMEBREW_NO_COLOR $LC_ALL]" >> '%1'
read line && echo "stdin had: $line" >> '%1'
case "$*" in
  "list --cask --versions") printf 'visual-studio-code 1.90.0 1.91.1\r\nfirefox\n\n' ;;
  "list --formula --versions") printf 'wget  1.24.5\ngit 2.45.2\n' ;;
  "outdated --json=v2") printf '{"formulae":[{"name":"git","installed_versions":["2.45.2"],"current_version":"2.46.0"},{"name":7}],"casks":[{"name":"firefox","installed_versions":"127.0","current_version":"128.0"}]}' ;;
  "cleanup --dry-run") echo "Would remove: /home/linuxbrew/.cache/x"; echo "This operation would free approximately 312.4MB of disk space." >&2 ;;
  upgrade*|uninstall*|cleanup) echo done ;;
esac
exit %2
)").arg(log).arg(listingStatus).toUtf8();
}

TEST(HomebrewPackagesTest, ReadersTakeHomebrewsFormsAsWritten) {
    using P = PackageManager::Package;
    // The last version wins (b 1 2 gives 2), the word d in the version's place gives an empty
    // version, and carriage returns, extra spaces and blank lines leave no trace.
    EXPECT_EQ(HomebrewPackages::parseList("a 1\nb 1 2\r\nc\nd d\n  e   3 \n\v\f\n", true),
              (QList<P>{{"a", "1", true}, {"b", "2", true}, {"c", "", true}, {"d", "", true}, {"e", "3", true}}));
    EXPECT_TRUE(HomebrewPackages::parseList("\n\n \n", false).isEmpty());
    EXPECT_EQ(HomebrewPackages::parseList("tab\t1", false), (QList<P>{{"tab\t1", "", false}}));

    const QJsonObject document = QJsonDocument::fromJson(
        R"({"formulae":[{"name":"a","installed_versions":[],"current_version":"2"},{"name":"b"},{"name":3}],
            "casks":[{"name":"c"},5]})").object();
    using O = PackageManager::Outdated;
    // A missing version becomes an empty string, while an entry whose name is a number is dropped.
    EXPECT_EQ(HomebrewPackages::parseOutdated(document, "formulae", false), (QList<O>{{"a", "2", false}, {"b", "", false}}));
    // Here the array holds the bare number 5 next to an object, and nothing is returned from it,
    // not even c.
    EXPECT_TRUE(HomebrewPackages::parseOutdated(document, "casks", true).isEmpty());
    EXPECT_TRUE(HomebrewPackages::parseOutdated(document, "missing", true).isEmpty());

    EXPECT_EQ(HomebrewPackages::cleanupEstimate("would free approximately 1.2GB of space", ""), "1.2GB");
    // Both streams are searched as one text with nothing put between them: approx and imately 40KB
    // meet to form the phrase.
    EXPECT_EQ(HomebrewPackages::cleanupEstimate("would free approx", "imately 40KB\n"), "40KB");
    EXPECT_EQ(HomebrewPackages::cleanupEstimate("would free approximately ", ""), std::nullopt);
    EXPECT_EQ(HomebrewPackages::cleanupEstimate("Would Free Approximately 3MB", ""), std::nullopt);
}

TEST(HomebrewPackagesTest, EveryListingAndCommandGoesByArgumentVectorToTheFirstBrew) {
    const QString folder = temporaryFolder();
    const QString log = folder + "/log";
    const QString first = folder + "/linuxbrew/bin/brew";
    const QString second = script(folder, "user/bin/brew", brewScript(log));
    const HomebrewPackages absent({folder + "/none/brew"});
    EXPECT_FALSE(absent.isInstalled());
    EXPECT_EQ(absent.run({"list"}).errors, "Homebrew isn't installed.");
    EXPECT_EQ(absent.run({"list"}).status, -1);

    const HomebrewPackages brew({first, second});
    EXPECT_EQ(brew.executable(), second);
    script(folder, "linuxbrew/bin/brew", brewScript(log));
    // Looked up again each time: the system-wide one now comes first.
    EXPECT_EQ(brew.executable(), first);

    // The caller's own value must lose to the one set for brew; if it were inherited, the log
    // would show 0111 instead of 1111. It is unset after the read so that later code in this
    // process doesn't see it.
    qputenv("HOMEBREW_NO_AUTO_UPDATE", "0");
    const auto listing = brew.read();
    qunsetenv("HOMEBREW_NO_AUTO_UPDATE");
    ASSERT_TRUE(listing) << listing.error().toStdString();
    using P = PackageManager::Package;
    EXPECT_EQ(listing->packages, (QList<P>{{"visual-studio-code", "1.91.1", true}, {"firefox", "", true},
                                           {"wget", "1.24.5", false}, {"git", "2.45.2", false}}));
    // Casks come first although the JSON names the formulae first, and the formula entry named 7
    // is dropped.
    EXPECT_EQ(listing->outdated, (QList<PackageManager::Outdated>{{"firefox", "128.0", true}, {"git", "2.46.0", false}}));
    EXPECT_EQ(listing->cleanupSize, "312.4MB");

    EXPECT_EQ(brew.updateArguments("firefox", true), (QStringList{"upgrade", "--cask", "firefox"}));
    EXPECT_EQ(brew.updateArguments("git", false), (QStringList{"upgrade", "git"}));
    EXPECT_EQ(brew.uninstallArguments("firefox"), (QStringList{"uninstall", "--cask", "firefox"}));
    // A name beginning with a dash would be read by brew as an option, so no argument list is
    // built for it, nor for an empty name or one with a space or semicolon.
    for (const QString& bad : {QStringLiteral("--force"), QStringLiteral("-y"), QStringLiteral("a b"), QStringLiteral("x;rm"), QString()}) {
        EXPECT_FALSE(brew.updateArguments(bad, true)) << bad.toStdString();
        EXPECT_FALSE(brew.uninstallArguments(bad)) << bad.toStdString();
    }
    EXPECT_EQ(brew.run(*brew.uninstallArguments("firefox")).status, 0);
    QFile commands(log);
    ASSERT_TRUE(commands.open(QIODevice::ReadOnly));
    const QString seen = QString::fromUtf8(commands.readAll());
    for (const char* line : {"list --cask --versions [1111 C]\n", "list --formula --versions [1111 C]\n", "outdated --json=v2 [1111 C]\n",
                             "cleanup --dry-run [1111 C]\n", "uninstall --cask firefox [1111 C]\n"})
        EXPECT_TRUE(seen.contains(line)) << line << "\n" << seen.toStdString();
    // Nothing on its input: every read met its end at once.
    EXPECT_FALSE(seen.contains("stdin had"));
}

TEST(HomebrewPackagesTest, ACommandIgnoringTheRequestAndLeavingAChildEndsAtLimitPlusGrace) {
    const QString folder = temporaryFolder();
    // Both the script and its background child ignore SIGTERM, and the child holds the inherited
    // output open for 60 seconds. After 500 ms of limit and 500 ms of grace the script has to be
    // killed without waiting for the output to close; the 30 seconds allowed below leave room for
    // a slow machine yet stay under the child's 60.
    const QString stubborn = script(folder, "brew", "trap '' TERM\n(trap '' TERM; sleep 60) &\necho started\nwhile true; do sleep 1; done\n");
    const HomebrewPackages brew({stubborn}, {std::chrono::milliseconds(500), std::chrono::milliseconds(500)});
    QElapsedTimer clock;
    clock.start();
    const PackageCommandRunner::Result result = brew.run({"upgrade"});
    EXPECT_TRUE(result.timedOut);
    EXPECT_EQ(result.status, SIGKILL);
    EXPECT_EQ(result.output, "started\n");
    EXPECT_LT(clock.elapsed(), 30000);
    // The script ignores its arguments, so a listing hits the same limit and has to end in an
    // error, not in an empty list.
    const auto listing = brew.read();
    ASSERT_FALSE(listing);
    EXPECT_EQ(listing.error(), "Homebrew couldn't list what it installed: it took too long and was stopped.");
}

TEST(HomebrewPackagesTest, TheSectionNamesHomebrewAndAFailedListingSaysSo) {
    const QString folder = temporaryFolder();
    const QString log = folder + "/log";
    platform::FakeTrash trash;
    AppsExtrasController controller({trash, LeftoverFinder::Home::current(), {}, "/",
                                     std::make_shared<HomebrewPackages>(QStringList{script(folder, "brew", brewScript(log))})});
    PackagesSection section(controller);
    section.resize(640, 400);
    section.show();
    controller.refreshPackages();
    ASSERT_TRUE(waitUntil([&] { return controller.hasReadPackages() && !controller.packagesBusy(); }, 30000)) << "the listings";
    EXPECT_EQ(section.summary(), "2 apps \u00B7 2 tools installed with Homebrew \u00B7 a cleanup frees about 312.4MB");
    writeShot(section, "packages-homebrew");
    controller.updatePackage("git", false);
    ASSERT_TRUE(waitUntil([&] { return controller.packagesMessage().has_value() && !controller.packagesBusy(); }, 30000));
    EXPECT_EQ(controller.packagesMessage(), "Updated git.");
    controller.waitForPackages();
    QFile commands(log);
    ASSERT_TRUE(commands.open(QIODevice::ReadOnly));
    EXPECT_TRUE(commands.readAll().contains("upgrade git ["));

    // The listings are printed in full but end with status 1, and that alone must discard them.
    AppsExtrasController broken({trash, LeftoverFinder::Home::current(), {}, "/",
                                 std::make_shared<HomebrewPackages>(QStringList{script(folder, "broken/brew", brewScript(log, 1))})});
    PackagesSection failing(broken);
    broken.refreshPackages();
    // A failed read leaves hasReadPackages false, so only the busy state can end this wait;
    // refreshPackages has to be busy by the time it returns.
    ASSERT_TRUE(waitUntil([&] { return !broken.packagesBusy(); }, 30000));
    EXPECT_FALSE(broken.hasReadPackages());
    EXPECT_EQ(broken.packagesMessage(), "Homebrew couldn't list what it installed: it ended with status 1.");
    EXPECT_TRUE(failing.summary().isEmpty());
}

} // namespace
} // namespace talvorn
