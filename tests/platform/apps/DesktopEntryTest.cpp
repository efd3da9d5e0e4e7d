/*
 * Checks how the text of a desktop entry becomes a DesktopEntry, using literal content instead of
 * files on disk. One test calls splitExec alone; the others pass whole contents to parse and
 * inspect the fields that come back. Between them they cover picking a translation by locale,
 * looking past env and interpreters to find what an Exec line really runs, and refusing content
 * that doesn't open with the entry group. The last test asks isShownIn whether an entry belongs on
 * the desktops it is given.
 */
#include "platform/apps/DesktopEntry.h"

#include <gtest/gtest.h>
#include <optional>

using talvorn::platform::DesktopEntry;

namespace {

struct ExecCase {
    const char* exec;
    // nullopt means the line can't be split at all, as with an unclosed quote. An empty Exec still
    // splits, into a list with no arguments.
    std::optional<QStringList> arguments;
};

TEST(DesktopEntryTest, SplitsExecByTheQuotingRulesAndDropsFieldCodes) {
    // An argument that is nothing but a field code vanishes instead of leaving an empty string, so
    // "--icon %i --caption %c %k" ends as --icon and --caption. Inside a longer unquoted word only
    // the code goes: --file=%f gives --file=. %% becomes one percent sign, and a quoted %f stays
    // as written.
    const ExecCase cases[] = {
        {"firefox %u", QStringList{"firefox"}},
        {"gimp-2.10 %U", QStringList{"gimp-2.10"}},
        {"  app   --flag  %F ", QStringList{"app", "--flag"}},
        {"\"/opt/My App/bin/app\" --name \"a \\\"quoted\\\" word\"",
         QStringList{"/opt/My App/bin/app", "--name", "a \"quoted\" word"}},
        {"\"/usr/bin/cost\\$\" \"back\\\\slash\" \"tick\\`\"",
         QStringList{"/usr/bin/cost$", "back\\slash", "tick`"}},
        {"app --icon %i --caption %c %k", QStringList{"app", "--icon", "--caption"}},
        {"printf 100%% %f", QStringList{"printf", "100%"}},
        {"app --file=%f", QStringList{"app", "--file="}},
        {"app \"%f\"", QStringList{"app", "%f"}},
        {"", QStringList{}},
        {"\"unterminated --flag", std::nullopt},
    };
    for (const ExecCase& c : cases)
        EXPECT_EQ(DesktopEntry::splitExec(QString::fromUtf8(c.exec)), c.arguments) << c.exec;
}

TEST(DesktopEntryTest, ReadsTheEntryGroupOnlyWithTheLocaleItAsksFor) {
    // Besides plain keys this holds spaces around an equals sign, \s for a space, a second Exec
    // that must lose to the first, and an action group whose Name and Exec must not replace the
    // entry's own.
    const QByteArray content = "# a comment\n"
                               "[Desktop Entry]\n"
                               "Type = Application\n"
                               "Name=Text\\sEditor\n"
                               "Name[de]=Texteditor\n"
                               "Name[sr@latin]=Uređivač\n"
                               "Name[pt_BR]=Editor de texto\n"
                               "Exec=env LANG=C GDK_BACKEND=x11 /usr/bin/editor --new %F\n"
                               "TryExec=editor\n"
                               "StartupWMClass=Editor\n"
                               "NoDisplay=true\n"
                               "Exec=ignored-second-exec\n"
                               "[Desktop Action new]\n"
                               "Name=New\n"
                               "Exec=other\n";
    struct LocaleCase {
        const char* locale;
        const char* localizedName;
    };
    // The encoding is ignored and the country may be dropped, so de_DE.UTF-8 finds Name[de] and
    // sr_RS@latin finds Name[sr@latin]. A different country is no match: pt_PT must not take the
    // pt_BR name. Without a match localizedName stays empty and displayName falls back to Name.
    const LocaleCase locales[] = {
        {"", ""},
        {"C", ""},
        {"de_DE.UTF-8", "Texteditor"},
        {"sr_RS@latin", "Uređivač"},
        {"pt_BR.UTF-8", "Editor de texto"},
        {"pt_PT.UTF-8", ""},
        {"fr_FR", ""},
    };
    for (const LocaleCase& c : locales) {
        const std::optional<DesktopEntry> entry =
            DesktopEntry::parse("org.example.Editor", content, c.locale);
        ASSERT_TRUE(entry) << c.locale;
        EXPECT_EQ(entry->localizedName, QString::fromUtf8(c.localizedName)) << c.locale;
        EXPECT_EQ(entry->name, "Text Editor");
        EXPECT_EQ(entry->displayName(),
                  c.localizedName[0] ? QString::fromUtf8(c.localizedName) : "Text Editor");
    }
    // Without a locale argument the same content is read again for the fields that don't depend on
    // language.
    const DesktopEntry entry = *DesktopEntry::parse("org.example.Editor", content);
    EXPECT_EQ(entry.id, "org.example.Editor");
    EXPECT_TRUE(entry.isApplication);
    EXPECT_TRUE(entry.noDisplay);
    EXPECT_FALSE(entry.hidden);
    // env and its two assignments are passed over, so the program is the first word after them. It
    // is no interpreter, which leaves script empty even though arguments follow.
    EXPECT_EQ(entry.program, "/usr/bin/editor");
    EXPECT_EQ(entry.script, "");
    EXPECT_EQ(entry.tryExec, "editor");
    EXPECT_EQ(entry.startupWMClass, "Editor");
}

TEST(DesktopEntryTest, KnowsAnInterpretedProgramByItsScript) {
    struct Case {
        const char* exec;
        const char* program;
        const char* script;
    };
    // An interpreter is known by its file name, with or without a folder and a version suffix, but
    // not by a mere prefix: pythonista is a program of its own. Options before the script are
    // skipped, and what follows -m or -jar counts as the script. "sh -c" with nothing after it
    // leaves the script empty.
    const Case cases[] = {
        {"python3 /opt/tool/tool.py %F", "python3", "/opt/tool/tool.py"},
        {"/usr/bin/python3.11 -u -m tool.main", "/usr/bin/python3.11", "tool.main"},
        {"java -jar /opt/app/app.jar", "java", "/opt/app/app.jar"},
        {"sh -c", "sh", ""},
        {"pythonista --open", "pythonista", ""},
        {"env python3 /opt/a.py", "python3", "/opt/a.py"},
    };
    for (const Case& c : cases) {
        const QByteArray content = QByteArray("[Desktop Entry]\nType=Application\nExec=") + c.exec + "\n";
        const DesktopEntry entry = *DesktopEntry::parse("x", content);
        EXPECT_EQ(entry.program, c.program) << c.exec;
        EXPECT_EQ(entry.script, c.script) << c.exec;
    }
}

TEST(DesktopEntryTest, RefusesContentWhoseFirstGroupIsNotTheEntry) {
    // The last content does have the entry group, but a key stands before it, and that alone is
    // enough to refuse it.
    for (const char* content :
         {"", "Name=x\n", "[Other]\nType=Application\n", "Type=Application\n[Desktop Entry]\n"})
        EXPECT_FALSE(DesktopEntry::parse("x", content)) << content;
    // Hidden entries and links still parse; only their flags tell the caller that they are not
    // ordinary applications.
    const DesktopEntry hidden = *DesktopEntry::parse("x", "[Desktop Entry]\nType=Application\nHidden=true\n");
    EXPECT_TRUE(hidden.hidden);
    const DesktopEntry link =
        *DesktopEntry::parse("x", "[Desktop Entry]\nType=Link\nURL=https://example.org\n");
    EXPECT_FALSE(link.isApplication);
}

} // namespace

namespace {

TEST(DesktopEntryTest, ReadsTheSearchWordsAndTheDesktopsItIsShownIn) {
    // The doubled semicolon in Keywords and the closing one in each list must not produce empty
    // items, and the action group's Keywords must not reach the entry.
    const QByteArray content = "[Desktop Entry]\n"
                               "Type=Application\n"
                               "Name=Files\n"
                               "GenericName=File Manager\n"
                               "GenericName[de]=Dateiverwaltung\n"
                               "X-GNOME-FullName=GNOME Files\n"
                               "Keywords=folder;manager;;explore;\n"
                               "Keywords[de]=Ordner;Verwaltung;\n"
                               "Categories=GTK;System;FileManager;\n"
                               "OnlyShowIn=GNOME;Unity;\n"
                               "Exec=nautilus --new-window %U\n"
                               "[Desktop Action new-window]\n"
                               "Keywords=ignored\n";
    const std::optional<DesktopEntry> plain = DesktopEntry::parse("org.gnome.Nautilus", content);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->genericName, "File Manager");
    EXPECT_EQ(plain->fullName, "GNOME Files");
    EXPECT_EQ(plain->keywords, (QStringList{"folder", "manager", "explore"}));
    EXPECT_EQ(plain->categories, (QStringList{"GTK", "System", "FileManager"}));
    // One matching name in the list is enough, though ubuntu itself is not in OnlyShowIn.
    EXPECT_TRUE(plain->isShownIn({"ubuntu", "GNOME"}));
    EXPECT_FALSE(plain->isShownIn({"XFCE"}));
    // With no desktop named, OnlyShowIn can't be met, so the entry is not shown; an entry that
    // only has NotShowIn is shown in the same situation.
    EXPECT_FALSE(plain->isShownIn({}));

    // Translated keywords replace the plain ones instead of joining them, and a key without a
    // German form keeps its plain value.
    const std::optional<DesktopEntry> german = DesktopEntry::parse("org.gnome.Nautilus", content, "de_DE.UTF-8");
    ASSERT_TRUE(german);
    EXPECT_EQ(german->genericName, "Dateiverwaltung");
    EXPECT_EQ(german->fullName, "GNOME Files");
    EXPECT_EQ(german->keywords, (QStringList{"Ordner", "Verwaltung"}));

    std::optional<DesktopEntry> hiddenInKde =
        DesktopEntry::parse("x", "[Desktop Entry]\nType=Application\nName=X\nNotShowIn=KDE;\n");
    ASSERT_TRUE(hiddenInKde);
    EXPECT_FALSE(hiddenInKde->isShownIn({"KDE"}));
    EXPECT_TRUE(hiddenInKde->isShownIn({"XFCE"}));
    EXPECT_TRUE(hiddenInKde->isShownIn({}));
}

} // namespace
