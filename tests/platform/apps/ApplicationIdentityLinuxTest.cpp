#include "platform/apps/ApplicationIdentityLinux.h"

#include "platform/apps/DesktopEntryCatalogue.h"
#include "platform/apps/DesktopEntryIndex.h"
#include "platform/apps/WindowPropertyReader.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QFile>
#include <QDir>
#include <QHash>
#include <gtest/gtest.h>
#include <mutex>
#include <functional>
#include <future>
#include <thread>
#include <unistd.h>

using namespace talvorn::platform;

namespace {

DesktopEntry entry(const char* id, const char* program = "", QStringList paths = {}, const char* wmClass = "",
                   bool noDisplay = false, const char* script = "") {
    DesktopEntry e;
    e.id = id;
    e.name = id;
    e.isApplication = true;
    e.program = program;
    e.programPaths = std::move(paths);
    e.startupWMClass = wmClass;
    e.noDisplay = noDisplay;
    e.script = script;
    return e;
}

const DesktopEntryCatalogue& installed() {
    static const DesktopEntryCatalogue catalogue({
        entry("org.mozilla.firefox", "firefox", {"/usr/bin/firefox", "/usr/lib/firefox/firefox"}, "firefox"),
        entry("org.gnome.Nautilus", "nautilus", {"/usr/bin/nautilus"}),
        entry("google-chrome", "/usr/bin/google-chrome-stable",
              {"/usr/bin/google-chrome-stable", "/opt/google/chrome/chrome"}),
        entry("gimp", "gimp-2.10", {"/usr/bin/gimp-2.10"}, "Gimp-2.10"),
        entry("libreoffice-writer", "libreoffice", {"/usr/bin/libreoffice"}),
        entry("libreoffice-calc", "libreoffice", {"/usr/bin/libreoffice"}),
        entry("code", "/usr/share/code/code", {"/usr/share/code/code"}, "Code"),
        entry("code-url-handler", "/usr/share/code/code", {"/usr/share/code/code"}, "Code", true),
        entry("tool", "python3", {}, "", false, "/opt/tool/tool.py"),
        entry("foo-script", "foo-script", {"/usr/bin/foo-script"}),
        entry("python3.11", "python3.11", {"/usr/bin/python3.11"}),
        entry("org.kde.dolphin", "dolphin", {"/usr/bin/dolphin"}),
        entry("firefox_firefox", "/snap/bin/firefox", {"/snap/bin/firefox"}),
    });
    return catalogue;
}

struct Case {
    const char* what;
    ApplicationIdentityFacts facts;
    std::optional<QString> id;
};

ApplicationIdentityFacts windowClass(const char* instance, const char* className) {
    ApplicationIdentityFacts facts;
    facts.windowClassInstance = instance;
    facts.windowClassName = className;
    return facts;
}

ApplicationIdentityFacts process(const char* executable, QStringList commandLine = {}) {
    ApplicationIdentityFacts facts;
    facts.executable = executable;
    facts.commandLine = std::move(commandLine);
    return facts;
}

template <typename F> ApplicationIdentityFacts with(ApplicationIdentityFacts facts, F change) {
    change(facts);
    return facts;
}

TEST(ApplicationIdentityLinuxTest, ResolvesTheChainInOrder) {
    const ApplicationIdentityFacts everything = with(windowClass("Navigator", "firefox"), [](auto& f) {
        f.gtkApplicationId = "org.gnome.Nautilus";
        f.kdeDesktopFile = "org.kde.dolphin";
        f.flatpakId = "org.example.Flat";
        f.snapId = "firefox_firefox";
        f.launchedUnitId = "gimp";
        f.executable = "/usr/bin/libreoffice";
    });
    const Case cases[] = {
        {"the GTK id comes first", everything, "org.gnome.Nautilus"},
        {"then KDE's desktop file", with(everything, [](auto& f) { f.gtkApplicationId.reset(); }),
         "org.kde.dolphin"},
        {"then Flatpak, trusted though not installed",
         with(everything,
              [](auto& f) {
                  f.gtkApplicationId.reset();
                  f.kdeDesktopFile.reset();
              }),
         "org.example.Flat"},
        {"then Snap",
         with(everything,
              [](auto& f) {
                  f.gtkApplicationId.reset();
                  f.kdeDesktopFile.reset();
                  f.flatpakId.reset();
              }),
         "firefox_firefox"},
        {"then the launch unit",
         with(windowClass("Navigator", "firefox"), [](auto& f) { f.launchedUnitId = "gimp"; }), "gimp"},
        {"a launch unit of nothing installed is passed over",
         with(windowClass("Navigator", "firefox"), [](auto& f) { f.launchedUnitId = "org.gnome.Terminal"; }),
         "org.mozilla.firefox"},
        {"WM_CLASS before the executable",
         with(windowClass("Navigator", "firefox"), [](auto& f) { f.executable = "/usr/bin/libreoffice"; }),
         "org.mozilla.firefox"},
        {"the executable last", process("/usr/bin/gimp-2.10"), "gimp"},
        {"nothing known", process("/usr/bin/unknown"), std::nullopt},
        {"no facts at all", ApplicationIdentityFacts{}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApplicationIdentityLinux::resolve(c.facts, installed()), c.id) << c.what;
}

TEST(ApplicationIdentityLinuxTest, TakesDeclaredIdsInTheInstalledSpellingAndRefusesGarbage) {
    const auto gtk = [](const char* id) {
        ApplicationIdentityFacts facts;
        facts.gtkApplicationId = QString::fromUtf8(id);
        return facts;
    };
    const auto kde = [](const char* id) {
        ApplicationIdentityFacts facts;
        facts.kdeDesktopFile = QString::fromUtf8(id);
        return facts;
    };
    const Case cases[] = {
        {"installed spelling", gtk("org.gnome.nautilus"), "org.gnome.Nautilus"},
        {"KDE with .desktop", kde("org.kde.dolphin.desktop"), "org.kde.dolphin"},
        {"KDE as a path", kde("/usr/share/applications/org.kde.dolphin.desktop"), "org.kde.dolphin"},
        {"a declared id with nothing installed", gtk("org.example.New"), "org.example.New"},
        {"control characters are no id", gtk("org.example\nEvil"), std::nullopt},
        {"an empty id is none", gtk(""), std::nullopt},
        {"a dot file is none", kde("..desktop"), std::nullopt},
        {"garbage falls through to the next fact",
         with(gtk("bad id"), [](auto& f) { f.windowClassName = "Gimp-2.10"; }), "gimp"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApplicationIdentityLinux::resolve(c.facts, installed()), c.id) << c.what;
}

TEST(ApplicationIdentityLinuxTest, MatchesWindowClassesAgainstStartupClassesThenIds) {
    const Case cases[] = {
        {"StartupWMClass exactly", windowClass("gimp-2.10", "Gimp-2.10"), "gimp"},
        {"StartupWMClass ignoring case", windowClass("x", "GIMP-2.10"), "gimp"},
        {"shown entry before hidden one of the same class", windowClass("code", "Code"), "code"},
        {"id ignoring case", windowClass("google-chrome", "Google-chrome"), "google-chrome"},
        {"instance when the class says nothing", windowClass("google-chrome", "Chromium-browser"),
         "google-chrome"},
        {"last part of a reverse-DNS id", windowClass("nautilus", "Nautilus"), "org.gnome.Nautilus"},
        {"no match", windowClass("xterm", "XTerm"), std::nullopt},
        {"empty parts", windowClass("", ""), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApplicationIdentityLinux::resolve(c.facts, installed()), c.id) << c.what;
}

TEST(ApplicationIdentityLinuxTest, MatchesExecutablesByPathThenNameAndScriptsByScript) {
    const Case cases[] = {
        {"the file a link on the path leads to", process("/usr/lib/firefox/firefox"), "org.mozilla.firefox"},
        {"the same name elsewhere", process("/opt/other/google-chrome-stable"), "google-chrome"},
        {"base name only", process("/usr/local/bin/nautilus"), "org.gnome.Nautilus"},
        {"several entries share a program: none speaks for it", process("/usr/bin/libreoffice"),
         std::nullopt},
        {"a script named in Exec after its interpreter",
         process("/usr/bin/python3.11", {"/usr/bin/python3", "/opt/tool/tool.py", "-v"}), "tool"},
        {"a script started by its own name",
         process("/usr/bin/python3.11", {"/usr/bin/python3", "/usr/bin/foo-script"}), "foo-script"},
        {"an interpreter never stands for its scripts",
         process("/usr/bin/python3.11", {"/usr/bin/python3", "/home/me/other.py"}), std::nullopt},
        {"nor when it runs nothing", process("/usr/bin/python3.11", {"python3"}), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApplicationIdentityLinux::resolve(c.facts, installed()), c.id) << c.what;
}

// Windows as a test describes them.
class ScriptedWindows final : public WindowPropertyReader {
public:
    QHash<QString, QString> strings;
    std::optional<WindowClass> windowClass;
    std::optional<qint64> owner;

    std::optional<QString> stringProperty(quint32 window, const QString& name) const override {
        if (window != 7 || !strings.contains(name))
            return std::nullopt;
        return strings.value(name);
    }
    std::optional<WindowClass> wmClass(quint32 window) const override {
        return window == 7 ? windowClass : std::nullopt;
    }
    std::optional<qint64> pid(quint32 window) const override { return window == 7 ? owner : std::nullopt; }
    std::optional<qint64> declared;
    std::optional<qint64> declaredPid(quint32 window) const override { return window == 7 ? declared : std::nullopt; }
    std::optional<ClientConnections> connections;
    // Run once, right after the first answer: what changes while the identity is already looking.
    mutable std::function<void()> afterFirstConnections;
    std::optional<ClientConnections> clientConnections() const override {
        const std::optional<ClientConnections> answer = connections;
        if (auto then = std::exchange(afterFirstConnections, {}))
            then();
        return answer;
    }
    // Client ends every process has let go of (a copier that quit); the others are still open.
    QSet<quint64> letGo{98};
    mutable std::mutex letGoMutex;
    std::optional<QSet<quint64>> openEnds(const QSet<quint64>& ends) const override {
        const std::lock_guard lock(letGoMutex);
        return ends - letGo;
    }
};

QString fixture(const QString& name) {
    return QStringLiteral(QT_TESTCASE_SOURCEDIR "/fixtures/apps/") +
           name;
}

TEST(ApplicationIdentityLinuxTest, IdentifiesProcessesAndWindowsFromTheSystem) {
    DesktopEntryIndex::Locations locations;
    locations.applicationFolders = {fixture("home/applications"), fixture("system/applications")};
    locations.executableSearchPath = {fixture("bin")};
    locations.locale = "de_DE";
    auto index = std::make_shared<DesktopEntryIndex>(locations);
    auto windows = std::make_shared<ScriptedWindows>();
    const ApplicationIdentityLinux identity(index, ProcApplicationReader(fixture("proc-root")), windows);

    EXPECT_TRUE(identity.canIdentifyWindows());
    EXPECT_EQ(identity.identifyProcess(100), "org.gnome.Maps");
    EXPECT_EQ(identity.identifyProcess(103), "org.gnome.Nautilus");
    EXPECT_EQ(identity.identifyProcess(104), "tool");
    EXPECT_EQ(identity.identifyProcess(102), "firefox_firefox");
    EXPECT_EQ(identity.identifyProcess(999), std::nullopt);

    // A window without properties of its own is its owner's; a class outranks the owner's program.
    windows->owner = 104;
    EXPECT_EQ(identity.identifyWindow(7), "tool");
    windows->windowClass = WindowPropertyReader::WindowClass{"gimp", "Gimp-2.10"};
    EXPECT_EQ(identity.identifyWindow(7), "gimp");
    // The owner's sandbox outranks its class; the window's own declaration outranks both.
    windows->owner = 100;
    EXPECT_EQ(identity.identifyWindow(7), "org.gnome.Maps");
    windows->strings.insert("_GTK_APPLICATION_ID", "org.gnome.Nautilus");
    EXPECT_EQ(identity.identifyWindow(7), "org.gnome.Nautilus");
    EXPECT_EQ(identity.identifyWindow(8), std::nullopt);

    EXPECT_EQ(identity.applicationName("firefox"), "Firefox-Webbrowser");
    EXPECT_EQ(identity.applicationName("org.gnome.Maps"), "Maps");
    EXPECT_EQ(identity.applicationName("removed"), std::nullopt);

    // Starting an application: its Exec line as an argument vector with an absolute program and no
    // field codes, for exactly its id.
    const std::optional<QStringList> dolphin = identity.launchCommand("dolphin");
    ASSERT_TRUE(dolphin);
    EXPECT_EQ(QFileInfo(dolphin->value(0)).canonicalFilePath(), QFileInfo(fixture("bin/dolphin")).canonicalFilePath());
    EXPECT_EQ(dolphin->size(), 1);
    EXPECT_EQ(identity.launchCommand("Dolphin"), std::nullopt);
    EXPECT_EQ(identity.launchCommand("removed"), std::nullopt);
    EXPECT_EQ(identity.launchCommand("nothing-installed"), std::nullopt);
    // And the folder it starts in, where its entry's Path names one.
    EXPECT_EQ(identity.launchFolder("dolphin"), QStringLiteral("/srv/dolphin"));
    EXPECT_EQ(identity.launchFolder("firefox"), std::nullopt);
    EXPECT_EQ(identity.launchFolder("nothing-installed"), std::nullopt);

    const ApplicationIdentityLinux withoutX(index, ProcApplicationReader(fixture("proc-root")), nullptr);
    EXPECT_FALSE(withoutX.canIdentifyWindows());
    EXPECT_EQ(withoutX.identifyWindow(7), std::nullopt);
    EXPECT_EQ(withoutX.identifyProcess(103), "org.gnome.Nautilus");
}

// A proc tree of a copier that forked: what the server named is gone, and what survives tells who it
// was: the child that carries on its process group, the window's own word on its process.
// A process of a fixture /proc tree under `root`: its stat ("comm) state ppid pgrp session …"), the
// terminal's launch unit as its cgroup, its executable (none for an empty one) and descriptors 3… as
// links to these sockets.
void writeProcess(const QString& root, int pid, const QByteArray& stat, const QString& executable,
                  const QList<int>& sockets = {}) {
    const QString folder = root + QStringLiteral("/proc/%1").arg(pid);
    QDir().mkpath(folder + QStringLiteral("/fd"));
    QFile file(folder + QStringLiteral("/stat"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::number(pid) + " (" + stat);
    file.close();
    QFile cgroup(folder + QStringLiteral("/cgroup"));
    ASSERT_TRUE(cgroup.open(QIODevice::WriteOnly));
    cgroup.write("0::/user.slice/user-1000.slice/app-org.test.Terminal-4242.scope\n");
    cgroup.close();
    if (!executable.isEmpty()) {
        ASSERT_TRUE(QFile::link(executable, folder + QStringLiteral("/exe")));
    }
    int fd = 3;
    for (const int socket : sockets) {
        const QByteArray target = "socket:[" + QByteArray::number(socket) + "]";
        const QByteArray link = QFile::encodeName(folder + QStringLiteral("/fd/%1").arg(fd++));
        ASSERT_EQ(::symlink(target.constData(), link.constData()), 0);
    }
}

TEST(ApplicationIdentityLinuxTest, ACopierThatForkedIsNamedByWhatSurvivesItOrNotAtAll) {
    QTemporaryDir root;
    const auto process = [&](int pid, const QByteArray& stat, const QString& executable, const QList<int>& sockets = {}) {
        writeProcess(root.path(), pid, stat, executable, sockets);
    };
    // 201 is the child of 200, which exited: same group and session. 300 exited and waits to be reaped.
    process(201, "xclip) S 1 200 150 0", QStringLiteral("/usr/bin/xclip"));
    process(300, "xclip) Z 150 300 150 0", QString());
    process(400, "some tool (with) parens) S 1 150 150 0", QStringLiteral("/usr/bin/tool"));
    process(150, "bash) S 1 150 150 0", QStringLiteral("/usr/bin/bash"));

    DesktopEntryIndex::Locations locations;
    locations.applicationFolders = {root.path() + QStringLiteral("/none")};
    auto windows = std::make_shared<ScriptedWindows>();
    const ApplicationIdentityLinux identity(std::make_shared<DesktopEntryIndex>(locations),
                                            ProcApplicationReader(root.path()), windows);
    const ProcApplicationReader reader(root.path());
    EXPECT_EQ(reader.survivorOf(200), 201);
    EXPECT_EQ(reader.survivorOf(201), std::nullopt);
    EXPECT_FALSE(reader.isLive(300)) << "a zombie runs no more";
    EXPECT_EQ(reader.read(300), std::nullopt) << "its cgroup would name the terminal it ran in";
    EXPECT_EQ(ProcApplicationReader::parseStat("400 (some tool (with) parens) S 1 150 150 0")->group, 150);

    EXPECT_EQ(identity.identifyCopier(200, 0), "xclip") << "the child carrying on the gone parent's group";
    EXPECT_EQ(identity.identifyCopier(300, 0), std::nullopt) << "nothing survives a copier that was no group's leader";
    EXPECT_EQ(identity.identifyCopier(std::nullopt, 0), std::nullopt);
    // The window's _NET_WM_PID names a live process; a gone one is not taken.
    windows->declared = 999;
    EXPECT_EQ(identity.identifyCopier(300, 7), std::nullopt);
    windows->declared = 400;
    EXPECT_EQ(identity.identifyCopier(300, 7), "tool");
    // Once named, a copier is remembered after its process ended: a cleaned copy carries its pid on.
    EXPECT_EQ(identity.identifyCopier(201, 0), "xclip");
    QDir(root.path() + QStringLiteral("/proc/201")).removeRecursively();
    EXPECT_EQ(identity.identifyCopier(201, 0), "xclip");
    EXPECT_EQ(identity.identifyCopier(200, 0), "xclip");
    // A copier that is ending runs on a moment after its executable is no longer told: still itself.
    process(500, "xclip) R 150 500 150 0", QStringLiteral("/usr/bin/xclip"));
    EXPECT_EQ(identity.identifyCopier(500, 0), "xclip");
    ASSERT_TRUE(QFile::remove(root.path() + QStringLiteral("/proc/500/exe")));
    ASSERT_TRUE(reader.isLive(500));
    EXPECT_EQ(identity.identifyCopier(500, 0), "xclip") << "remembered, not unnamed";
    // One that runs and tells nothing, never named before, is not followed to its group's members.
    process(510, "xclip) S 150 510 150 0", QString());
    process(511, "tool) S 510 510 150 0", QStringLiteral("/usr/bin/tool"));
    EXPECT_EQ(identity.identifyCopier(510, 0), std::nullopt);
}

// What ran a copier, walked through /proc: its parents while they share its session, else the leader
// of its job, then of its session. A copier for others (xclip, xsel) that nothing running tells the
// starter of, or that was left in a job it did not lead (whether or not the job's leader runs on),
// tells nothing of who ran it.
TEST(ApplicationIdentityLinuxTest, ACopiersStartersAreWalkedAndAnEndedJobTellsNothing) {
    QTemporaryDir root;
    const auto process = [&](int pid, const QByteArray& stat, const QString& executable) {
        writeProcess(root.path(), pid, stat, executable);
    };
    // 150 is a terminal's shell leading its session; 900 a script it runs as a job.
    process(150, "bash) S 1 150 150 0", QStringLiteral("/usr/bin/bash"));
    process(900, "passtool) S 150 900 150 0", QStringLiteral("/usr/bin/perl"));
    {
        QFile commandLine(root.path() + QStringLiteral("/proc/900/cmdline"));
        ASSERT_TRUE(commandLine.open(QIODevice::WriteOnly));
        commandLine.write(QByteArray("perl\0/home/user/bin/passtool\0", 29));
    }
    process(901, "xclip) S 900 900 150 0", QStringLiteral("/usr/bin/xclip"));
    // A shell in the terminal's session that names no script and leads nothing: a script's process
    // read as it ends (its command line gone), or a subshell.
    process(960, "bash) S 150 960 150 0", QStringLiteral("/usr/bin/bash"));
    process(961, "xclip) S 960 960 150 0", QStringLiteral("/usr/bin/xclip"));
    // A script leading a session of its own, caught as it ends: its command line reads empty while its
    // executable is still told.
    process(970, "passtool) S 150 970 970 0", QStringLiteral("/usr/bin/bash"));
    {
        QFile ending(root.path() + QStringLiteral("/proc/970/cmdline"));
        ASSERT_TRUE(ending.open(QIODevice::WriteOnly));
    }
    process(971, "xclip) S 970 970 970 0", QStringLiteral("/usr/bin/xclip"));
    // Forked and left to init: its job's leader 910 ended (a pipeline's first command or a script).
    process(911, "xclip) S 1 910 150 0", QStringLiteral("/usr/bin/xclip"));
    // Forked from 920, which led its own job and ended: the shell started it.
    process(921, "xclip) S 1 920 150 0", QStringLiteral("/usr/bin/xclip"));
    // Left its session as it forked (xsel): nothing of who ran it still runs.
    process(931, "xsel) S 1 930 930 0", QStringLiteral("/usr/bin/xsel"));
    process(941, "tool) S 1 940 150 0", QStringLiteral("/usr/bin/tool"));
    // Forked and left to init inside a launcher's job, whose leader still runs: what ran it there (a
    // script run without job control) has ended.
    process(950, "launcher) S 150 950 150 0", QStringLiteral("/usr/bin/launcher"));
    process(951, "xclip) S 1 950 150 0", QStringLiteral("/usr/bin/xclip"));
    DesktopEntryIndex::Locations locations;
    locations.applicationFolders = {root.path() + QStringLiteral("/none")};
    const ApplicationIdentityLinux identity(std::make_shared<DesktopEntryIndex>(locations),
                                            ProcApplicationReader(root.path()), std::make_shared<ScriptedWindows>());
    const struct {
        const char* shape;
        qint64 asked;
        QStringList starters;
        bool unknown;
    } cases[] = {
        {"run by a script that still runs, in a terminal", 901, {"xclip", "passtool", "bash"}, false},
        {"run by a shell that names no script and leads no session", 961, {"xclip", "bash"}, true},
        {"run by a script leading its session, read as it ends", 971, {"xclip"}, true},
        {"forked, its job ended under another leader", 911, {"xclip", "bash"}, true},
        {"forked inside a job whose leader runs on but did not run it", 951, {"xclip", "launcher", "bash"}, true},
        {"forked from the leader of its own job, which ended", 920, {"xclip", "bash"}, false},
        {"forked out of its session", 931, {"xsel"}, true},
        {"a program that copies for itself", 941, {"tool", "bash"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        const std::optional<CopierIdentity> copier = identity.describeCopier(c.asked, 0);
        ASSERT_TRUE(copier);
        EXPECT_EQ(copier->id, c.starters.first()) << "no installed application ran it";
        EXPECT_EQ(copier->starters, c.starters);
        EXPECT_EQ(copier->startersUnknown, c.unknown);
    }
    EXPECT_TRUE(ApplicationIdentityLinux::copiesForOthers(QStringLiteral("wl-copy")));
    EXPECT_FALSE(ApplicationIdentityLinux::copiesForOthers(QStringLiteral("keepassxc")));
}

// Which exclusions may have made a copy nothing ties to its maker: an entry run in a terminal, a script
// or a script interpreter's entry, a program run by its name; never a windowed application. And what
// outlives a script that ran a copier: its own name in its interpreter's command line while it runs,
// the entry its tree was started from in the copier's environment once it has exited.
TEST(ApplicationIdentityLinuxTest, TellsWhoMayCopyThroughCopiersAndWhatOutlivesAScriptThatRanOne) {
    QTemporaryDir root;
    const QString apps = root.path() + QStringLiteral("/applications");
    QDir().mkpath(apps);
    const auto write = [](const QString& path, const QByteArray& content) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    };
    const QString script = root.path() + QStringLiteral("/passtool");
    write(script, "#!/bin/sh\nprintf secret | xclip\n");
    const auto entry = [&](const char* id, const QByteArray& lines) {
        write(apps + QLatin1Char('/') + QLatin1String(id) + QStringLiteral(".desktop"),
              "[Desktop Entry]\nType=Application\nName=" + QByteArray(id) + "\n" + lines);
    };
    entry("org.example.PassTool", "Exec=" + QFile::encodeName(script) + " %u\n");
    entry("org.example.Top", "Exec=top\nTerminal=true\n");
    entry("org.example.PyTool", "Exec=python3 /opt/pytool/main.py\n");
    // An executable that is no script: this test program.
    entry("org.example.Notes", "Exec=" + QFile::encodeName(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()) + "\n");
    DesktopEntryIndex::Locations locations;
    locations.applicationFolders = {apps};
    auto index = std::make_shared<DesktopEntryIndex>(locations);

    // 150 a terminal's shell; 900 the script it runs, by its interpreter; 901 the copier it ran. 911 a
    // copier whose job ended, started from the tool's entry.
    const QString proc = root.path() + QStringLiteral("/proc-root");
    writeProcess(proc, 150, "bash) S 1 150 150 0", QStringLiteral("/usr/bin/bash"));
    writeProcess(proc, 900, "passtool) S 150 900 150 0", QStringLiteral("/usr/bin/bash"));
    writeProcess(proc, 901, "xclip) S 900 900 150 0", QStringLiteral("/usr/bin/xclip"));
    writeProcess(proc, 911, "xclip) S 1 910 150 0", QStringLiteral("/usr/bin/xclip"));
    const auto file = [&](int pid, const char* name, const QByteArray& content) {
        QFile out(proc + QStringLiteral("/proc/%1/").arg(pid) + QLatin1String(name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
    };
    file(900, "cmdline", QByteArrayLiteral("/usr/bin/bash\0/home/user/bin/pass\0show\0mail\0"));
    file(911, "environ", QByteArrayLiteral("HOME=/home/user\0GIO_LAUNCHED_DESKTOP_FILE=") + QFile::encodeName(apps)
                             + QByteArrayLiteral("/org.example.PassTool.desktop\0GIO_LAUNCHED_DESKTOP_FILE_PID=910\0"));
    const ApplicationIdentityLinux identity(index, ProcApplicationReader(proc), std::make_shared<ScriptedWindows>());

    const struct {
        const char* id;
        std::optional<bool> copiers;
    } cases[] = {
        {"org.example.PassTool", true},
        {"org.example.passtool", true},
        {"org.example.Top", true},
        {"org.example.PyTool", true},
        {"org.example.Notes", false},
        {"sh", true},
        {"org.example.Missing", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(identity.copiesThroughCopiers(QString::fromLatin1(c.id)), c.copiers) << c.id;

    const std::optional<CopierIdentity> running = identity.describeCopier(901, 0);
    ASSERT_TRUE(running);
    EXPECT_EQ(running->starters, (QStringList{QStringLiteral("xclip"), QStringLiteral("pass"), QStringLiteral("bash")}));
    const std::optional<CopierIdentity> ended = identity.describeCopier(911, 0);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(ended->starters.contains(QStringLiteral("org.example.PassTool"))) << ended->starters.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(ended->startersUnknown) << "the entry tells one that ran it, not every one";
}

// A copier that connected, forked and let its parent exit leaves the server naming a process that
// is gone; the kernel still tells which processes hold each connection's client end. A proc tree of
// holders (fd links to sockets) against the server's clients, as the X server and the socket table
// would tell them.
TEST(ApplicationIdentityLinuxTest, AGoneClientIsNamedByTheProcessHoldingItsConnectionWhenNothingElseCouldBe) {
    QTemporaryDir root;
    const auto process = [&](int pid, const QByteArray& stat, const QString& executable, const QList<int>& sockets = {}) {
        writeProcess(root.path(), pid, stat, executable, sockets);
    };
    process(1, "Xvfb) S 0 1 1 0", QStringLiteral("/usr/bin/Xvfb"), {});
    process(700, "talvorn) S 1 700 700 0", QStringLiteral("/usr/bin/talvorn"), {11});
    process(601, "xclip) S 1 590 150 0", QStringLiteral("/usr/bin/xclip"), {12});
    process(603, "xclip) S 1 591 150 0", QStringLiteral("/usr/bin/xclip"), {14});
    process(602, "tool) S 1 592 150 0", QStringLiteral("/usr/bin/tool"), {13});
    process(704, "forked) S 1 704 704 0", QStringLiteral("/usr/bin/forked"), {15, 16});
    process(705, "xclip) Z 1 593 150 0", QStringLiteral("/usr/bin/xclip"), {17});
    // 600, 650 and 660 made clients and are gone.
    using Connections = WindowPropertyReader::ClientConnections;
    const struct {
        const char* shape;
        std::optional<Connections> connections;
        std::optional<QList<qint64>> holders;
        std::optional<QString> named;
    } cases[] = {
        {"the one connection no live client holds", Connections{{1, 700, 600}, {11, 12}}, QList<qint64>{601}, "xclip"},
        {"two leftover copiers of one program", Connections{{1, 700, 600, 650}, {11, 12, 14}}, QList<qint64>{601, 603},
         "xclip"},
        {"leftovers of two programs: not told apart", Connections{{1, 700, 600, 650}, {11, 12, 13}},
         QList<qint64>{601, 602}, std::nullopt},
        {"a client holding another's connection beside its own", Connections{{1, 704, 600}, {15, 16}},
         QList<qint64>{704}, "forked"},
        {"a connection held where this user cannot look", Connections{{1, 700, 600}, {11, 12, 99}}, std::nullopt,
         std::nullopt},
        {"a connection every process let go of, the server's client already gone (a copier that quit)",
         Connections{{1, 700, 600}, {11, 12, 98}}, QList<qint64>{601}, "xclip"},
        {"a connection every process let go of, its gone client still listed", Connections{{1, 700, 600, 650}, {11, 12, 98}},
         QList<qint64>{601}, "xclip"},
        {"a connection held only by a process that has ended", Connections{{1, 700, 600}, {11, 12, 17}}, std::nullopt,
         std::nullopt},
        {"fewer leftover connections than gone clients", Connections{{1, 700, 600, 650, 660}, {11, 12, 14}},
         std::nullopt, std::nullopt},
        {"a gone process the server does not name", Connections{{1, 700}, {11, 12}}, std::nullopt, std::nullopt},
        {"the server or the kernel cannot tell", std::nullopt, std::nullopt, std::nullopt},
    };
    DesktopEntryIndex::Locations locations;
    locations.applicationFolders = {root.path() + QStringLiteral("/none")};
    const auto index = std::make_shared<DesktopEntryIndex>(locations);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        auto windows = std::make_shared<ScriptedWindows>();
        windows->connections = c.connections;
        const ApplicationIdentityLinux identity(index, ProcApplicationReader(root.path()), windows);
        EXPECT_EQ(identity.connectionHolders(600), c.holders);
        EXPECT_EQ(identity.identifyCopier(600, 7), c.named);
    }
    {
        // A client the server keeps after its process has gone (640: a desktop picture set by an earlier
        // program) has no connection: once it has been listed long enough, the copier is named beside it.
        SCOPED_TRACE("a gone client the server keeps");
        auto windows = std::make_shared<ScriptedWindows>();
        windows->connections = Connections{{1, 700, 600, 640}, {11, 12}};
        const ApplicationIdentityLinux identity(index, ProcApplicationReader(root.path()), windows);
        EXPECT_EQ(identity.connectionHolders(600), std::nullopt) << "seen for the first time, it may be a copier's";
        std::this_thread::sleep_for(ApplicationIdentityLinux::keptClientAge + std::chrono::milliseconds(100));
        EXPECT_EQ(identity.connectionHolders(600), QList<qint64>{601});
        EXPECT_EQ(identity.identifyCopier(600, 7), "xclip");
    }
    // A live client names itself; its connection is not looked for.
    auto windows = std::make_shared<ScriptedWindows>();
    windows->connections = Connections{{1, 700, 601}, {11, 12}};
    const ApplicationIdentityLinux identity(index, ProcApplicationReader(root.path()), windows);
    EXPECT_EQ(identity.connectionHolders(601), std::nullopt);
    EXPECT_EQ(identity.identifyCopier(601, 7), "xclip");
}

// What the kernel tells of a copier changes as its processes end: the connecting one is asked about
// while it is being taken down (its executable already let go), the copier a new copy replaced quits
// on losing the clipboard. Each is waited for, up to a deadline, and the copier named once it has
// ended; never from one look taken in passing.
TEST(ApplicationIdentityLinuxTest, ACopierIsNamedOnceTheProcessesEndingAsItIsAskedAboutHaveEnded) {
    QTemporaryDir root;
    const auto process = [&](int pid, const QByteArray& stat, const QString& executable, const QList<int>& sockets = {}) {
        writeProcess(root.path(), pid, stat, executable, sockets);
    };
    // Ends `pid` a moment after it is called, or once `asked` is ready when it is given (bounded, so a look
    // that never asks cannot hold the test).
    const auto endLater = [&](int pid, std::function<void()> alsoThen = {}, std::shared_future<void> asked = {}) {
        return std::thread([&root, pid, alsoThen, asked] {
            if (asked.valid())
                (void)asked.wait_for(std::chrono::seconds(10));
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            QFile file(root.path() + QStringLiteral("/proc/%1/stat").arg(pid));
            if (file.open(QIODevice::WriteOnly))
                file.write(QByteArray::number(pid) + " (ended) Z 1 " + QByteArray::number(pid) + " 150 0 -1 4194308");
            file.close();
            if (alsoThen)
                alsoThen();
        });
    };
    process(1, "Xvfb) S 0 1 1 0", QStringLiteral("/usr/bin/Xvfb"), {});
    process(700, "talvorn) S 1 700 700 0", QStringLiteral("/usr/bin/talvorn"), {11});
    // 800 connected, forked 801 and is exiting: its memory is let go, its descriptors not yet.
    process(800, "xclip) R 1 790 150 0 -1 4194308", QString(), {19});
    process(801, "xclip) S 1 790 150 0 -1 4194304", QStringLiteral("/usr/bin/xclip"), {19});
    DesktopEntryIndex::Locations locations;
    locations.applicationFolders = {root.path() + QStringLiteral("/none")};
    const auto index = std::make_shared<DesktopEntryIndex>(locations);
    const ProcApplicationReader reader(root.path());
    EXPECT_TRUE(reader.isLive(800));
    EXPECT_TRUE(reader.isExiting(800));
    EXPECT_FALSE(reader.isExiting(801));
    EXPECT_EQ(ProcApplicationReader::parseStat("800 (xclip) R 1 790 150 0 -1 4194308")->flags, 4194308U);
    EXPECT_EQ(ProcApplicationReader::parseStat("800 (xclip) R 1 790 150 0 -1 4194308")->command, QStringLiteral("xclip"));
    EXPECT_EQ(ProcApplicationReader::parseStat("800 (a) b) R 1 790 150 0")->command, QStringLiteral("a) b"));
    // Ended and waiting to be reaped: told only when asked for.
    process(820, "xclip) Z 150 820 150 0", QString(), {});
    EXPECT_FALSE(reader.stat(820));
    ASSERT_TRUE(reader.stat(820, true));
    EXPECT_EQ(reader.stat(820, true)->parent, 150);
    {
        auto windows = std::make_shared<ScriptedWindows>();
        windows->connections = WindowPropertyReader::ClientConnections{{1, 700, 800}, {11, 19}};
        const ApplicationIdentityLinux identity(index, ProcApplicationReader(root.path()), windows);
        std::thread ending = endLater(800, [&] { QFile::remove(root.path() + QStringLiteral("/proc/800/fd/3")); });
        EXPECT_EQ(identity.identifyCopier(800, 7), "xclip") << "the forked child, once its exiting parent has ended";
        ending.join();
    }
    // A connecting process that runs on, telling nothing, is not waited for: it is not exiting.
    process(810, "xclip) S 1 810 150 0 -1 4194304", QString(), {});
    {
        auto windows = std::make_shared<ScriptedWindows>();
        windows->connections = WindowPropertyReader::ClientConnections{{1, 700, 810}, {11}};
        const ApplicationIdentityLinux identity(index, ProcApplicationReader(root.path()), windows);
        EXPECT_EQ(identity.identifyCopier(810, 7), std::nullopt);
    }
    // The copier a new copy replaced (another program) still holds its connection as it quits.
    process(601, "xclip) S 1 590 150 0", QStringLiteral("/usr/bin/xclip"), {12});
    process(602, "tool) S 1 592 150 0", QStringLiteral("/usr/bin/tool"), {13});
    {
        auto windows = std::make_shared<ScriptedWindows>();
        windows->connections = WindowPropertyReader::ClientConnections{{1, 700, 600, 650}, {11, 12, 13}};
        const ApplicationIdentityLinux identity(index, ProcApplicationReader(root.path()), windows);
        // It quits as soon as the identity has first asked who holds the connections, not on a timer of
        // its own started beforehand: on a loaded machine that timer ran out after the look's deadline.
        std::promise<void> asked;
        windows->afterFirstConnections = [&asked] { asked.set_value(); };
        std::thread ending = endLater(
            602,
            [&] {
                const std::lock_guard lock(windows->letGoMutex);
                windows->letGo.insert(13);
            },
            asked.get_future().share());
        EXPECT_EQ(identity.identifyCopier(600, 7), "xclip") << "once the replaced copier has quit";
        ending.join();
    }
    // Holders of different programs that both stay are not told apart, and the look ends by its deadline.
    process(603, "tool) S 1 593 150 0", QStringLiteral("/usr/bin/tool"), {14});
    {
        auto windows = std::make_shared<ScriptedWindows>();
        windows->connections = WindowPropertyReader::ClientConnections{{1, 700, 600, 650}, {11, 12, 14}};
        const ApplicationIdentityLinux identity(index, ProcApplicationReader(root.path()), windows);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(identity.identifyCopier(600, 7), std::nullopt);
        EXPECT_LT(std::chrono::steady_clock::now() - started,
                  ApplicationIdentityLinux::holdersSettleWait + std::chrono::seconds(2));
        // Named by neither, the copy carries what runs around both: an exclusion of either holds.
        const std::optional<CopierIdentity> unnamed = identity.describeCopier(600, 7);
        ASSERT_TRUE(unnamed);
        EXPECT_TRUE(unnamed->id.isEmpty());
        EXPECT_EQ(unnamed->starters, (QStringList{QStringLiteral("xclip"), QStringLiteral("tool")}));
    }
}

} // namespace
