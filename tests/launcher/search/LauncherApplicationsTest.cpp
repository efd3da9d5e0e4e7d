/*
 * Writes desktop entry files into a temporary folder, reads them as a catalogue and checks which
 * become launcher rows and with what content. SetUp lays out a home folder, a system folder and a
 * folder of programs, with entries that each show a reason to be listed or left out. The
 * application tests get their rows from entries(), which reads the files anew with Openbox as the
 * desktop, and pick single rows by title with find(). The settings test reads its own catalogue
 * from the same folders and passes it to settingsEntries instead.
 */
#include "TALVORN/launcher/search/LauncherApplications.h"
#include "platform/apps/DesktopEntryIndex.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Creates missing parent folders and replaces a file that already exists. Only the owner's execute
// bit is added, on top of the permissions the file was created with. A failed ASSERT leaves this
// helper but not its caller.
void write(const QString& path, const QByteArray& content, bool executable = false) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

// The name in lower case serves as the command, so "Vendor Tool" gives "vendor tool %U". The text
// in more is appended as it stands, so each of its lines has to bring its own line end.
QByteArray app(const QByteArray& name, const QByteArray& more = {}) {
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + name.toLower() + " %U\n" + more;
}

class LauncherApplicationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its folder.
        ASSERT_TRUE(root.isValid());
        home = root.filePath("home/applications");
        system = root.filePath("system/applications");
        bin = root.filePath("bin");
        // The one program in bin. An entry whose TryExec names it is kept and one that names
        // absent-tool is dropped, while entries without TryExec are listed although their programs
        // do not exist here.
        write(bin + "/present-tool", "#!/bin/sh\n", true);

        // Gives the keywords terminal, shell, prompt and command line: the generic name first, in
        // lower case, then the Keywords value split at its semicolons, so a single keyword may
        // contain a space.
        write(system + "/xterm.desktop", app("XTerm", "GenericName=Terminal\nKeywords=shell;prompt;command line;\n"));
        // The user's copy hides the system's entry altogether.
        write(system + "/retired.desktop", app("Retired"));
        write(home + "/retired.desktop", app("Retired", "Hidden=true\n"));
        // The user's copy of the editor wins over the system's.
        write(system + "/editor.desktop", app("Editor"));
        // Both copies have the same file name and so the same id; the different Name values show
        // which of them was used.
        write(home + "/editor.desktop", app("My Editor"));
        write(system + "/helper.desktop", app("Helper", "NoDisplay=true\n"));
        // OnlyShowIn leaves out desktops it does not name, and NotShowIn in the next entry leaves
        // out those it does; with Openbox as the desktop, both entries drop out.
        write(system + "/gnome-only.desktop", app("Gnome Only", "OnlyShowIn=GNOME;\n"));
        write(system + "/not-in-openbox.desktop", app("Not Here", "NotShowIn=Openbox;\n"));
        write(system + "/missing.desktop", app("Missing", "TryExec=absent-tool\n"));
        write(system + "/present.desktop", app("Present", "TryExec=present-tool\n"));
        write(system + "/firefox-esr.desktop", app("Firefox ESR", "GenericName=Web Browser\n"));
        write(system + "/surf.desktop", app("Surf", "Categories=Network;WebBrowser;\n"));
        // Lies in a subfolder, so it is listed only if nested folders are read as well.
        write(system + "/vendor/tool.desktop", app("Vendor Tool"));
        // This entry and the next share a title and are kept out of menus, and the third is meant
        // for XFCE alone. Together they test the rules for settings panels.
        write(system + "/gnome-display-panel.desktop",
              app("Displays", "NoDisplay=true\nCategories=GNOME;Settings;HardwareSettings;\n"));
        write(system + "/kcm_displays.desktop", app("Displays", "NoDisplay=true\nCategories=Qt;Settings;\n"));
        write(system + "/xfce-keyboard.desktop", app("Keyboard", "Categories=Settings;\nOnlyShowIn=XFCE;\n"));
    }

    QList<LauncherEntry> entries() const {
        platform::DesktopEntryIndex::Locations locations;
        // The order matters: home stands before system, which lets the user's copy win over the
        // system's entry with the same id.
        locations.applicationFolders = {home, system};
        locations.executableSearchPath = {bin};
        const platform::DesktopEntryCatalogue catalogue = platform::DesktopEntryIndex::read(locations);
        return appEntries(catalogue, LauncherApplicationFilter{{QStringLiteral("Openbox")}, {bin}});
    }

    // Returns null when no title matches. The pointer leads into the given list, so callers keep
    // that list in a variable while they use it; a temporary would leave the pointer dangling.
    static const LauncherEntry* find(const QList<LauncherEntry>& list, const QString& title) {
        for (const LauncherEntry& entry : list) {
            if (entry.result.title == title)
                return &entry;
        }
        return nullptr;
    }

    QTemporaryDir root;
    QString home;
    QString system;
    QString bin;
};

TEST_F(LauncherApplicationsTest, ListsWhatAMenuOfThisDesktopWouldList) {
    // Sorting by id differs from sorting by title: "My Editor" comes first because its file is
    // editor.desktop, ahead of firefox-esr.desktop.
    const QList<LauncherEntry> list = entries();
    QStringList titles;
    for (const LauncherEntry& entry : list)
        titles.append(entry.result.title);
    // In the catalogue's order (by id); the hidden, menu-less, other-desktop and uninstalled are gone.
    EXPECT_EQ(titles, (QStringList{"My Editor", "Firefox ESR", "Present", "Surf", "Vendor Tool", "XTerm"}));
}

TEST_F(LauncherApplicationsTest, BuildsTheApplicationRow) {
    const QList<LauncherEntry> list = entries();
    const LauncherEntry* xterm = find(list, "XTerm");
    ASSERT_NE(xterm, nullptr);
    const QString path = QDir::cleanPath(system + "/xterm.desktop");
    const QUrl url = QUrl::fromLocalFile(path);
    EXPECT_EQ(xterm->result.id, "app." + path);
    EXPECT_EQ(xterm->result.icon, (LauncherResult::Icon{LauncherResult::Icon::Kind::file, path}));
    EXPECT_EQ(xterm->result.actions, (QList<LauncherAction>{LauncherAction{LauncherAction::Open{url}},
                                                            LauncherAction{LauncherAction::Reveal{url}}}));
    EXPECT_EQ(xterm->result.actions.front().title(), "Open Application");
    EXPECT_EQ(xterm->result.kind, "Application");
    EXPECT_EQ(xterm->result.category, LauncherCategory::applications);
    EXPECT_EQ(xterm->result.section, LauncherSection::results);
    EXPECT_FALSE(xterm->result.subtitle);
    EXPECT_FALSE(xterm->result.searchable);
    // The program's name equals the title ignoring case, so it is no extra word.
    EXPECT_EQ(xterm->keywords, (QStringList{"terminal", "shell", "prompt", "command line"}));
    // The typed "term" lies inside the title "XTerm" and also begins the keyword "terminal".
    EXPECT_DOUBLE_EQ(*matchScore(*xterm, LauncherQuery::fromTyped("term")), 70.0);

    // The id contains the path of the file, so it proves that the row was built from the home
    // copy.
    EXPECT_EQ(find(list, "My Editor")->result.id, "app." + QDir::cleanPath(home + "/editor.desktop"));
    // Exec "vendor tool %U" runs the program "vendor".
    EXPECT_EQ(find(list, "Vendor Tool")->keywords, QStringList{"vendor"});
}

TEST_F(LauncherApplicationsTest, KnowsBrowsersByIdOrCategory) {
    const QList<LauncherEntry> list = entries();
    // Firefox ESR has no Categories line, so a category alone cannot be what marks it; Surf is the
    // case that has WebBrowser. Present has neither sign and stays unsearchable.
    EXPECT_TRUE(find(list, "Firefox ESR")->result.searchable);
    EXPECT_TRUE(find(list, "Surf")->result.searchable);
    EXPECT_FALSE(find(list, "Present")->result.searchable);
}

TEST_F(LauncherApplicationsTest, SettingsPanelsIncludeThoseKeptOutOfMenusOncePerTitle) {
    platform::DesktopEntryIndex::Locations locations;
    locations.applicationFolders = {home, system};
    const platform::DesktopEntryCatalogue catalogue = platform::DesktopEntryIndex::read(locations);
    const QList<LauncherEntry> panes = settingsEntries(catalogue, LauncherApplicationFilter{{"Openbox"}, {bin}});
    // Three entries are in the Settings category. The second Displays falls away as a repeated
    // title, and Keyboard because Openbox is not XFCE, which leaves one.
    ASSERT_EQ(panes.size(), 1);
    const LauncherResult& displays = panes.front().result;
    EXPECT_EQ(displays.id, "settings.gnome-display-panel");
    EXPECT_EQ(displays.title, "Displays");
    EXPECT_EQ(displays.section, LauncherSection::settings);
    EXPECT_EQ(displays.category, LauncherCategory::actions);
    // The action, the row's id and the keyword all use the entry's id without its .desktop ending.
    EXPECT_EQ(displays.actions, QList<LauncherAction>{LauncherAction{LauncherAction::Settings{"gnome-display-panel"}}});
    EXPECT_EQ(panes.front().keywords, QStringList{"gnome-display-panel"});
    // Panels are not applications of the menu.
    for (const LauncherEntry& entry : entries())
        EXPECT_NE(entry.result.title, "Displays");
}

} // namespace
} // namespace talvorn
