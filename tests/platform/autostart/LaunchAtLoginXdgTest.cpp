/*
 * Exercises launch at login through an XDG autostart entry in temporary folders. Switching on
 * should create a file that DesktopEntry can parse back into the program path, and switching off
 * should remove it. The entry text is also checked without touching the disk, through entryFor,
 * which builds it or refuses the path, and entryIsOn, which judges given bytes. The last test
 * joins the two by planting a switched-off entry and letting setEnabled replace it.
 */
#include "platform/autostart/LaunchAtLoginXdg.h"

#include "platform/apps/DesktopEntry.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>

using talvorn::platform::DesktopEntry;
using talvorn::platform::LaunchAtLoginXdg;

namespace {

// A file that can't be opened reads as empty bytes, so a missing entry shows up as a failed
// expectation on its content.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE leaves the function with a plain return; a failure here is
// recorded but does not end the calling test.
void writeAll(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

TEST(LaunchAtLoginXdgTest, switchingOnWritesAnEntryIntoANewFolderAndOffRemovesIt) {
    const QString folder = talvorn::testing::temporaryFolder() + QStringLiteral("/autostart");
    LaunchAtLoginXdg login(folder, QStringLiteral("/opt/talvorn/bin/TALVORN"));
    EXPECT_FALSE(login.isEnabled());

    ASSERT_OK(login.setEnabled(true));
    EXPECT_TRUE(login.isEnabled());
    const std::optional<DesktopEntry> entry =
        DesktopEntry::parse(QStringLiteral("talvorn"), readAll(login.entryPath()));
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->isApplication);
    EXPECT_EQ(entry->name, QStringLiteral("TALVORN"));
    EXPECT_EQ(entry->program, QStringLiteral("/opt/talvorn/bin/TALVORN"));
    // Looked up in the raw bytes, with a line break on both sides so that the whole line has to
    // match, not just a part of a longer one.
    EXPECT_TRUE(readAll(login.entryPath()).contains("\nIcon=app.talvorn.TALVORN\n")) << "the packaged icon";

    ASSERT_OK(login.setEnabled(false));
    EXPECT_FALSE(login.isEnabled());
    EXPECT_FALSE(QFile::exists(login.entryPath()));
    // Already off: nothing to remove, and no failure.
    EXPECT_OK(login.setEnabled(false));
}

// A path with characters the Exec rules reserve still starts exactly that program.
TEST(LaunchAtLoginXdgTest, reservedCharactersInTheProgramPathAreQuoted) {
    // Once C++ has read the escapes, the folder names hold spaces, double quotes, a dollar sign,
    // backticks and a backslash. Building the entry and parsing it again must give back the same
    // string.
    const QString executable = QStringLiteral("/home/a b/\"$x\" `y` \\z/TALVORN");
    const auto content = LaunchAtLoginXdg::entryFor(executable);
    ASSERT_OK(content);
    const std::optional<DesktopEntry> entry = DesktopEntry::parse(QStringLiteral("talvorn"), *content);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->program, executable);
}

TEST(LaunchAtLoginXdgTest, aProgramPathThatNoEntryCanCarryIsRefusedWithASentence) {
    // The first path is relative; the second holds a line break, after which the rest would stand
    // in the file as an Exec line of its own.
    for (const QString& executable : {QStringLiteral("TALVORN"), QStringLiteral("/opt/a\nExec=/bin/evil")}) {
        const auto content = LaunchAtLoginXdg::entryFor(executable);
        ASSERT_FALSE(content) << executable.toStdString();
        EXPECT_TRUE(content.error().message.endsWith(QLatin1Char('.')));
    }
    const QString folder = talvorn::testing::temporaryFolder();
    // The same refusal has to come through setEnabled, and leave the setting off.
    LaunchAtLoginXdg login(folder, QStringLiteral("relative/TALVORN"));
    EXPECT_FALSE(login.setEnabled(true));
    EXPECT_FALSE(login.isEnabled());
}

// The desktop's own startup settings switch an entry off inside the file; that reads as off, and
// switching on again writes an entry that is on.
TEST(LaunchAtLoginXdgTest, anEntrySwitchedOffByTheDesktopReadsOff) {
    const struct {
        const char* content;
        bool on;
    } cases[] = {
        {"[Desktop Entry]\nType=Application\nName=TALVORN\nExec=/x\n", true},
        {"[Desktop Entry]\nType=Application\nName=TALVORN\nExec=/x\nHidden=true\n", false},
        {"[Desktop Entry]\nType=Application\nName=TALVORN\nExec=/x\nX-GNOME-Autostart-enabled=false\n",
         false},
        {"[Desktop Entry]\nType=Application\nExec=/x\n[Other]\nX-GNOME-Autostart-enabled=false\n", true},
        {"not an entry", false},
    };
    // The fourth case stays on because its disabling key stands in another group than [Desktop
    // Entry].
    for (const auto& testCase : cases)
        EXPECT_EQ(LaunchAtLoginXdg::entryIsOn(testCase.content), testCase.on) << testCase.content;

    const QString folder = talvorn::testing::temporaryFolder();
    LaunchAtLoginXdg login(folder, QStringLiteral("/opt/TALVORN"));
    // Plants the Hidden=true entry. QFile creates no folders, so this test uses the temporary
    // folder itself, which already exists, as the autostart folder.
    writeAll(login.entryPath(), cases[1].content);
    EXPECT_FALSE(login.isEnabled());
    ASSERT_OK(login.setEnabled(true));
    EXPECT_TRUE(login.isEnabled());
}

} // namespace
