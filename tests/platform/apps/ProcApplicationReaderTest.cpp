#include "platform/apps/ProcApplicationReader.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using talvorn::platform::ApplicationIdentityFacts;
using talvorn::platform::ProcApplicationReader;

namespace {

QString fixtureRoot() {
    return QStringLiteral(QT_TESTCASE_SOURCEDIR "/fixtures/apps/proc-root");
}

std::optional<QString> none() {
    return std::nullopt;
}

TEST(ProcApplicationReaderTest, ReadsSandboxLaunchUnitExecutableAndArguments) {
    struct Case {
        qint64 pid;
        std::optional<QString> flatpakId;
        std::optional<QString> snapId;
        std::optional<QString> launchedUnitId;
        QString executable;
        QStringList commandLine;
    };
    const Case cases[] = {
        {100, "org.gnome.Maps", none(), "org.gnome.Maps", "/app/bin/gnome-maps", {"/app/bin/gnome-maps"}},
        // The Flatpak id read from the sandbox's info file, past the runtime's own name.
        {101, "com.example.InfoApp", none(), none(), "/app/bin/infoapp", {}},
        {102, none(), "firefox_firefox", none(), "/snap/firefox/4000/usr/lib/firefox/firefox", {}},
        {103,
         none(),
         none(),
         "org.gnome.Nautilus",
         "/usr/bin/nautilus",
         {"nautilus", "--gapplication-service"}},
        {104,
         none(),
         none(),
         none(),
         "/usr/bin/python3.11",
         {"/usr/bin/python3", "/opt/tool/tool.py", "--verbose"}},
        // A replaced executable keeps its path; a missing cgroup is no failure.
        {105, none(), none(), none(), "/usr/lib/libreoffice/program/soffice.bin", {}},
        // A hook is no application; the older "-<uuid>" scope form in a v1 hierarchy is.
        {106, none(), "vlc_vlc", none(), "", {}},
        // An id made of path pieces is no id, and a folder is no info file.
        {107, none(), none(), none(), "/usr/bin/true", {}},
    };
    const ProcApplicationReader reader(fixtureRoot());
    for (const Case& c : cases) {
        const std::optional<ApplicationIdentityFacts> facts = reader.read(c.pid);
        ASSERT_TRUE(facts) << c.pid;
        EXPECT_EQ(facts->flatpakId, c.flatpakId) << c.pid;
        EXPECT_EQ(facts->snapId, c.snapId) << c.pid;
        EXPECT_EQ(facts->launchedUnitId, c.launchedUnitId) << c.pid;
        EXPECT_EQ(facts->executable, c.executable) << c.pid;
        EXPECT_EQ(facts->commandLine, c.commandLine) << c.pid;
        EXPECT_FALSE(facts->gtkApplicationId || facts->kdeDesktopFile || facts->windowClassName) << c.pid;
    }
    for (const qint64 gone : {0, -1, 999})
        EXPECT_FALSE(reader.read(gone)) << gone;
}

TEST(ProcApplicationReaderTest, TakesOnlyTheApplicationNameOfAFlatpakInfoFile) {
    struct Case {
        const char* info;
        std::optional<QString> id;
    };
    const Case cases[] = {
        {"[Application]\nname=org.example.App\n", "org.example.App"},
        {"[Runtime]\nname=org.gnome.Platform\n", none()},
        {"[Application]\nnamespace=x\nname=org.example.App\n", "org.example.App"},
        {"[Application]\nname=../../etc/passwd\n", none()},
        {"[Application]\nname=\n", none()},
        {"", none()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProcApplicationReader::flatpakIdFromInfo(c.info), c.id) << c.info;
}

} // namespace
