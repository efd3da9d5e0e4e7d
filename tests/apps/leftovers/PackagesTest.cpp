#include "TALVORN/apps/leftovers/AppsExtrasController.h"
#include "TALVORN/apps/leftovers/FlatpakPackages.h"
#include "TALVORN/apps/leftovers/PackageCommandRunner.h"
#include "TALVORN/apps/leftovers/PackagesSection.h"
#include "platform/testing/FakeTrash.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

#include <csignal>

namespace talvorn {
namespace {
using namespace talvorn::testing;

// The folder has to exist already, as only the file is created. Closing the file before use writes
// out the buffered text and avoids Linux's refusal to run a file that is open for writing.
QString standIn(const QString& folder, const QString& name, const QByteArray& script) {
    const QString path = folder + "/" + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n" + script);
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// A stand-in flatpak that answers every listing and records every command it was given.
QByteArray flatpakScript(const QString& log, int listingStatus = 0) {
    // The \t and \n inside the raw string reach the shell as written, and printf turns them into
    // tabs and line ends. The exit status %2 applies to every command, so a listing can fail
    // although its output is complete.
    return QStringLiteral(R"(echo "$*" >> '%1'
case "$*" in
  "list --app --columns=application,version") printf 'org.example.Paint\t3.2\norg.example.Chat\t1.0\n' ;;
  "list --runtime --columns=application,version") printf 'org.gnome.Platform\t45\norg.kde.Platform\t5.15\n' ;;
  "remote-ls --updates --columns=application,version") printf 'org.example.Paint\t3.3\norg.gnome.Platform\t45.1\n' ;;
  "list --app --columns=runtime") printf 'org.gnome.Platform/x86_64/45\norg.gnome.Platform/x86_64/45\n' ;;
  "list --runtime --columns=ref,size") printf 'org.gnome.Platform/x86_64/45\t900.0 MB\norg.gnome.Platform.Locale/x86_64/45\t5.0 MB\norg.kde.Platform/x86_64/5.15\t1.2 GB\n' ;;
  update*|uninstall*) echo done ;;
esac
exit %2
)").arg(log).arg(listingStatus).toUtf8();
}

TEST(PackageCommandRunnerTest, ACommandIgnoringTheRequestAndLeavingAChildEndsAtLimitPlusGrace) {
    const QString folder = temporaryFolder();
    // The child left in the background also ignores SIGTERM and holds the output open for 60
    // seconds. A runner that waited for the end of the output would take that long, so the bound
    // of 30 seconds below tells the two behaviours apart.
    const QString stubborn = standIn(folder, "stubborn",
                                     "trap '' TERM\n(trap '' TERM; sleep 60) &\necho started\nwhile true; do sleep 1; done\n");
    QElapsedTimer clock;
    clock.start();
    const PackageCommandRunner::Result result =
        PackageCommandRunner::run(stubborn, {}, {}, {std::chrono::milliseconds(500), std::chrono::milliseconds(500)});
    EXPECT_TRUE(result.timedOut);
    EXPECT_EQ(result.status, SIGKILL);
    EXPECT_EQ(result.output, "started\n");
    // Bounded by the limit and the grace, not by the sleeping child.
    EXPECT_LT(clock.elapsed(), 30000);

    // 20,000,000 bytes go to the error stream before anything reaches the output. Unless the
    // runner goes on reading errors after it has kept keptBytes of them, the pipe fills, the
    // script blocks and its last lines never come.
    const QString noisy = standIn(folder, "noisy", "head -c 20000000 /dev/zero | tr '\\0' e >&2\necho \"$LC_ALL $*\"\nread x; echo \"in:$x\"\n");
    const PackageCommandRunner::Result loud = PackageCommandRunner::run(noisy, {"a b", "-c"}, {}, {});
    EXPECT_EQ(loud.status, 0);
    EXPECT_EQ(loud.errors.size(), PackageCommandRunner::keptBytes);
    // LC_ALL is C for the command, and read meets the end of its input at once, leaving x empty.
    EXPECT_EQ(loud.output, "C a b -c\nin:\n");
    EXPECT_EQ(PackageCommandRunner::run(folder + "/missing", {}, {}, {}).status, -1);
}

TEST(FlatpakPackagesTest, EveryListingAndCommandGoesByArgumentVector) {
    const QString folder = temporaryFolder();
    const QString log = folder + "/log";
    const FlatpakPackages flatpak(standIn(folder, "flatpak", flatpakScript(log)));
    const auto listing = flatpak.read();
    ASSERT_TRUE(listing) << listing.error().toStdString();
    EXPECT_EQ(listing->packages.size(), 4);
    // The update listing gives only an id and a version, so whether Paint is an app or a runtime
    // has to come from the installed listings.
    EXPECT_EQ(listing->outdated, (QList<FlatpakPackages::Outdated>{{"org.example.Paint", "3.3", true}, {"org.gnome.Platform", "45.1", false}}));
    // Only the KDE runtime is unused; the GNOME locale extends a used runtime.
    EXPECT_EQ(listing->cleanupSize, "1.2 GB");

    EXPECT_EQ(flatpak.updateArguments("org.example.Paint"), (QStringList{"update", "--noninteractive", "-y", "org.example.Paint"}));
    EXPECT_EQ(flatpak.uninstallArguments("org.example.Paint"), (QStringList{"uninstall", "--noninteractive", "-y", "org.example.Paint"}));
    // A leading dash would turn a name into an option of flatpak, and x alone doesn't have the
    // form of an application id.
    for (const QString& bad : {QStringLiteral("--delete-data"), QStringLiteral("-y"), QStringLiteral("a b.c.d"), QStringLiteral("x")}) {
        EXPECT_FALSE(flatpak.updateArguments(bad)) << bad.toStdString();
        EXPECT_FALSE(flatpak.uninstallArguments(bad)) << bad.toStdString();
    }
    // With this option flatpak would delete app data too, which a cleanup has to leave alone.
    EXPECT_FALSE(flatpak.cleanupArguments().contains("--delete-data"));
}

TEST(PackagesSectionTest, ListingsCommandsAndAFailedListingSayWhatHappened) {
    const QString folder = temporaryFolder();
    const QString log = folder + "/log";
    platform::FakeTrash trash;
    AppsExtrasController missing({trash, LeftoverFinder::Home::current(), {}, "/",
                                  std::make_shared<FlatpakPackages>(folder + "/no-flatpak")});
    PackagesSection absent(missing);
    absent.resize(640, 200);
    writeShot(absent, "packages-missing");
    EXPECT_FALSE(absent.refreshButton()->isVisible());

    AppsExtrasController controller({trash, LeftoverFinder::Home::current(), {}, "/",
                                     std::make_shared<FlatpakPackages>(standIn(folder, "flatpak", flatpakScript(log)))});
    PackagesSection section(controller);
    section.resize(640, 400);
    section.show();
    controller.refreshPackages();
    ASSERT_TRUE(waitUntil([&] { return controller.hasReadPackages() && !controller.packagesBusy(); }, 30000)) << "the listings";
    // Runtimes are counted as tools.
    EXPECT_EQ(section.summary(), "2 apps \u00B7 2 tools installed with Flatpak \u00B7 a cleanup frees about 1.2 GB");
    writeShot(section, "packages-summary");

    QMessageBox* box = section.askToUninstall("org.example.Chat");
    writeShot(*box, "packages-confirm");
    for (QAbstractButton* button : box->buttons())
        if (button->text() == "Uninstall")
            button->click();
    ASSERT_TRUE(waitUntil([&] { return controller.packagesMessage().has_value() && !controller.packagesBusy(); }, 30000));
    EXPECT_EQ(controller.packagesMessage(), "Uninstalled org.example.Chat. Its data stays in your home folder.");
    // The refusal has to be set before the call returns, as the message is checked without a wait.
    controller.updatePackage("-rf");
    EXPECT_EQ(controller.packagesMessage(), "That name can't be passed to Flatpak.");
    QFile commands(log);
    ASSERT_TRUE(commands.open(QIODevice::ReadOnly));
    EXPECT_TRUE(commands.readAll().contains("uninstall --noninteractive -y org.example.Chat\n"));

    // A listing that fails is a message, not "0 apps · 0 tools" and "Nothing to clean".
    AppsExtrasController broken({trash, LeftoverFinder::Home::current(), {}, "/",
                                 std::make_shared<FlatpakPackages>(standIn(folder, "flatpak-broken", flatpakScript(log, 1)))});
    PackagesSection failing(broken);
    broken.refreshPackages();
    // A failed read leaves hasReadPackages false, so this wait can go only by the busy state.
    ASSERT_TRUE(waitUntil([&] { return !broken.packagesBusy(); }, 30000));
    EXPECT_FALSE(broken.hasReadPackages());
    EXPECT_EQ(broken.packagesMessage(), "Flatpak couldn't list what it installed: it ended with status 1.");
    EXPECT_TRUE(failing.summary().isEmpty());
}

} // namespace
} // namespace talvorn
