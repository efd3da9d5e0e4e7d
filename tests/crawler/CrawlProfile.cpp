#include "tests/crawler/CrawlProfile.h"

#include "TALVORN/automation/profiles/TalvornProfile.h"
#include "TALVORN/capture/library/CaptureLibrary.h"
#include "TALVORN/capture/library/CapturePreferences.h"
#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "TALVORN/clipboard/snippets/SnippetLibrary.h"
#include "TALVORN/clipboard/store/ClipboardPreferences.h"
#include "TALVORN/devices/media/MediaPreferences.h"
#include "TALVORN/files/favorites/FolderAccess.h"
#include "TALVORN/files/favorites/FolderFavoritesController.h"
#include "TALVORN/files/rules/FileRuleEngine.h"
#include "TALVORN/files/rules/FileRuleFiles.h"
#include "TALVORN/files/rules/FileRuleStore.h"
#include "TALVORN/files/shelf/ShelfController.h"
#include "TALVORN/launcher/todo/TodoController.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "TALVORN/shell/mainwindow/SidebarOutline.h"
#include "TALVORN/windows/workspaces/WindowWorkspaceStore.h"
#include "platform/testing/FakeKeyListener.h"
#include "platform/testing/FakeKeySender.h"
#include "platform/defaults/Defaults.h"
#include "platform/files/PrivateFolder.h"
#include "platform/testing/FakePasteboard.h"
#include "tests/files/video/VideoFixtures.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QThread>
#include <QUrl>
#include <QUuid>
#include <signal.h>
#include <unistd.h>

namespace talvorn::crawl {

namespace {

// A name (a title, a file name) and what it holds, for the seeds' tables.
struct NamedText {
    const char* name;
    QString text;
};

QString seedFolders(platform::Defaults& defaults, const QString& home) {
    // Kept through the folder library's own controller, as the Shelf page adds them.
    FolderFavoritesController favorites({defaults, std::make_shared<FolderAccess>(), {}, {}});
    favorites.setEnabled(true);
    for (const QString& name : {QStringLiteral("Projects"), QStringLiteral("Receipts"), QStringLiteral("Größe 東京")}) {
        if (!QDir().mkpath(home + QLatin1Char('/') + name))
            return QStringLiteral("the folder ") + name + QStringLiteral(" could not be made");
        const qsizetype before = favorites.library().folders.size();
        if (!testing::waitUntil([&] { return !favorites.isBusy(); }, 20'000) || !favorites.addFolder(home + QLatin1Char('/') + name))
            return QStringLiteral("the folder ") + name + QStringLiteral(" was not taken");
        if (!testing::waitUntil([&] { return favorites.library().folders.size() > before && !favorites.isBusy(); }, 20'000))
            return QStringLiteral("the folder ") + name + QStringLiteral(" was not saved");
    }
    return {};
}

QString seedSnippets(platform::Defaults& defaults) {
    platform::FakeKeyListener listener;
    platform::FakeKeySender keys;
    platform::FakePasteboard pasteboard;
    SnippetLibrary library(defaults, SnippetExpander::Dependencies{listener, keys, pasteboard});
    library.setEnabled(true);
    const NamedText texts[] = {
        {"Address", QStringLiteral("1 Main Street")},
        {"Signature", QStringLiteral("Grüße,\nJürgen 🙂")},
        {"Long", QString(2'000, QLatin1Char('x'))},
    };
    for (const auto& text : texts) {
        const TextSnippet snippet{QUuid::createUuid(), QString::fromUtf8(text.name), QString(), text.text, std::nullopt};
        if (const auto saved = library.save(snippet, std::nullopt); !saved)
            return QStringLiteral("the saved text ") + snippet.title + QStringLiteral(" was refused");
    }
    return {};
}

QString seedTodos(platform::Defaults& defaults) {
    TodoController todo(TodoController::Dependencies{defaults});
    todo.addList(QStringLiteral("Home"));
    for (const QString& text : {QStringLiteral("Buy milk"), QStringLiteral("Rückruf an Zoë"), QString(200, QLatin1Char('t'))})
        if (!todo.add(text))
            return QStringLiteral("the to-do ") + text.left(20) + QStringLiteral(" was refused");
    return {};
}

// A collection that keeps its items across a start (the Inbox empties), with a text, a link and a
// long text in it.
QString seedShelf(platform::Defaults& defaults) {
    ShelfController shelf(ShelfController::Dependencies{defaults, nullptr});
    shelf.setEnabled(true);
    const ShelfCollection kept{QUuid::createUuid(), QStringLiteral("Kept 東京"), true, {}};
    if (!shelf.saveCollection(kept, std::nullopt))
        return QStringLiteral("the Shelf collection was refused");
    const double now = double(QDateTime::currentSecsSinceEpoch());
    const ShelfItem items[] = {
        {QUuid::createUuid(), QStringLiteral("Greeting"), QStringLiteral("Grüße 🙂"), now, std::nullopt},
        {QUuid::createUuid(), QStringLiteral("A link"), QUrl(QStringLiteral("https://example.org/ä")), now, true},
        {QUuid::createUuid(), QString(100, QLatin1Char('s')), QString(4'000, QLatin1Char('s')), now, std::nullopt},
    };
    for (const ShelfItem& item : items)
        if (!shelf.addItem(item, kept.id))
            return QStringLiteral("the Shelf item ") + item.title.left(20) + QStringLiteral(" was refused");
    return {};
}

// The history on, and kept across a start, so the copies made once the program runs are its rows
// after a restart too.
QString seedClipboardHistory(platform::Defaults& defaults) {
    ClipboardPreferences preferences;
    preferences.keepsHistoryAfterRestart = true;
    if (!defaults.setValue(ClipboardController::historyOnKey, true) ||
        !defaults.setValue(ClipboardPreferences::defaultsKey, preferences.toJson()))
        return QStringLiteral("the clipboard history could not be turned on");
    return {};
}

// Every group of the sidebar open, as a user who has been to each of its pages leaves it (a new profile
// folds Desk and Automation), so the walk reads every page's tab from the start.
QString seedSidebar(platform::Defaults& defaults) {
    if (!defaults.setValue(QString(SidebarOutline::collapsedGroupsKey), QString()))
        return QStringLiteral("the sidebar's groups could not be opened");
    return {};
}

// What plays now is read and shown (off in a new profile), so the two stand-in players are the
// Sound page's and the panel's rows from the start.
QString seedNowPlaying(platform::Defaults& defaults) {
    MediaPreferences preferences;
    preferences.showsNowPlaying = true;
    if (!defaults.setValue(QString::fromLatin1(MediaPreferences::key), preferences.toJson()))
        return QStringLiteral("what plays now could not be shown");
    return {};
}

QString seedProfiles(platform::Defaults& defaults) {
    QList<TalvornProfile> profiles;
    for (const QString& name : {QStringLiteral("Focus"), QStringLiteral("Präsentation 東京"), QString(40, QLatin1Char('p'))}) {
        TalvornProfile profile;
        profile.name = name;
        profile.keepAwake = true;
        profile.keepDisplayAwake = profiles.isEmpty();
        profile.maximumMinutes = 30 * (profiles.size() + 1);
        profiles.append(profile);
    }
    if (!TalvornProfileLibrary::persist(defaults, profiles))
        return QStringLiteral("the profiles were refused");
    return {};
}

// Notes are the Markdown files of the notes folder, as a user or another editor leaves them there.
QString seedNotes(const QString& dataHome) {
    const QString folder = dataHome + QStringLiteral("/TALVORN/Notes");
    if (const auto made = platform::PrivateFolder::make(folder); !made)
        return QStringLiteral("the notes folder could not be made");
    const NamedText notes[] = {
        {"Shopping.md", QStringLiteral("# Shopping\n- milk\n- bread\n")},
        {"Grüße 東京.md", QStringLiteral("Grüße aus 東京 🙂\n")},
        {"Long.md", QString(3'000, QLatin1Char('n'))},
    };
    for (const auto& note : notes) {
        QFile file(folder + QLatin1Char('/') + QString::fromUtf8(note.name));
        if (!file.open(QIODevice::WriteOnly) || file.write(note.text.toUtf8()) <= 0)
            return QStringLiteral("the note ") + QString::fromUtf8(note.name) + QStringLiteral(" could not be written");
    }
    return {};
}

// Captures as the capture tool leaves them in its folder: two pictures and two recordings (one name
// outside ASCII, one long), the folder chosen in the capture settings, and the library's own index
// giving one a collection and one a star.
QString seedCaptures(platform::Defaults& defaults, const QString& home) {
    CapturePreferences preferences = CapturePreferences::load(defaults);
    preferences.folderPath = home + QStringLiteral("/Pictures/TALVORN Captures");
    CapturePreferences::save(preferences, defaults);
    const QString folder = *preferences.folderPath;
    FileOpsLinux files;
    QStringList made;
    const QColor colours[] = {Qt::darkMagenta, Qt::darkYellow};
    const QString pictures[] = {QStringLiteral("Bildschirm Zoë 東京"), QString(150, QLatin1Char('p'))};
    for (qsizetype i = 0; i < 2; ++i) {
        QImage picture(80, 60, QImage::Format_RGB32);
        picture.fill(colours[i]);
        QByteArray png;
        QBuffer buffer(&png);
        if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG"))
            return QStringLiteral("the captured picture could not be encoded");
        const auto written = CaptureLibrary::writeNewCapture(folder, files, png, QStringLiteral("Screenshot"),
                                                             QDateTime::currentDateTime(), pictures[i]);
        if (!written)
            return written.error().message;
        made.append(*written);
    }
    // Recordings are made elsewhere (a draft) and copied in, as the recorder does once one ends.
    const QString drafts = home + QStringLiteral("/recorded");
    if (!QDir().mkpath(drafts))
        return QStringLiteral("the recordings' folder could not be made");
    for (const QString& name : {QStringLiteral("Aufnahme Grüße 東京.mp4"), QString(140, QLatin1Char('r')) + QStringLiteral(".mp4")}) {
        const QString clip = testing::makeClip(drafts, name, QStringLiteral("160x120"), 1.0, 12);
        if (clip.isEmpty())
            return QStringLiteral("ffmpeg did not make the recording ") + name.left(20);
        const auto copied = CaptureLibrary::copyIntoFolder(folder, clip);
        if (!copied)
            return copied.error().message;
        made.append(*copied);
    }
    CaptureLibrary library(folder);
    if (!library.setCollection(made[0], QStringLiteral("Reise 東京")) || !library.markFavorite(made[2]))
        return QStringLiteral("the captures' index was refused: ") + library.operationIssue().value_or(QString());
    return {};
}

// File Rules, each folder taken as the rules page takes a folder the user picks (a reference through
// the file layer), saved through the rules' own engine and store.
QString seedRules(const QString& home, const QString& dataHome) {
    using namespace files;
    const auto engine = std::make_shared<FileRuleEngine>(std::make_shared<FileRuleFiles>(),
                                                         FileRuleStore::makeDefault(dataHome + QStringLiteral("/TALVORN")));
    if (const auto loaded = engine->load().result(); !loaded)
        return QStringLiteral("the rules could not be read: ") + loaded.error().message;
    const auto folder = [&](const QString& name) -> std::expected<ArchiveDestination, QString> {
        const QString path = home + QLatin1Char('/') + name;
        if (!QDir().mkpath(path))
            return std::unexpected(QStringLiteral("the folder ") + name + QStringLiteral(" could not be made"));
        const auto taken = engine->folderReference(path).result();
        if (!taken)
            return std::unexpected(QStringLiteral("the folder ") + name + QStringLiteral(" was not taken: ") + taken.error().message);
        return *taken;
    };
    struct Seed {
        QString name;
        FileRuleAction action;
        QString source;
        QString destination;
    };
    const Seed seeds[] = {
        {QStringLiteral("Tidy Downloads"), FileRuleAction::copy, QStringLiteral("Downloads"), QStringLiteral("Documents/Sorted")},
        {QStringLiteral("Fotos 東京 markieren"), FileRuleAction::tag, QStringLiteral("Größe 東京"), QString()},
        {QString(110, QLatin1Char('l')), FileRuleAction::rename, QStringLiteral("Documents"), QString()},
    };
    for (const Seed& seed : seeds) {
        FileRule rule = FileRule::newRule();
        rule.name = seed.name;
        rule.action = seed.action;
        rule.addedTag = QStringLiteral("gesehen");
        rule.prefix = QStringLiteral("alt-");
        const auto source = folder(seed.source);
        if (!source)
            return source.error();
        rule.source = *source;
        if (!seed.destination.isEmpty()) {
            const auto destination = folder(seed.destination);
            if (!destination)
                return destination.error();
            rule.destination = *destination;
        }
        if (const auto saved = engine->saveRule(rule).result(); !saved)
            return QStringLiteral("the rule ") + seed.name.left(20) + QStringLiteral(" was refused: ") + saved.error().message;
    }
    return {};
}

// Saved workspaces of the windows the stand-ins put up (xlogo, xclock), as a user saved them on an
// earlier day: their window numbers and processes are of that day, so a restore matches them anew.
QString seedWorkspaces(platform::Defaults& defaults) {
    WindowWorkspaceStore store(std::shared_ptr<platform::Defaults>(&defaults, [](platform::Defaults*) {}),
                               [] { return QList<WorkspaceDisplay>(); }, 0);
    const auto window = [](const QString& application, quint32 number, double x) {
        WorkspaceWindow saved;
        saved.id = QUuid::createUuid();
        saved.bundleID = application;
        saved.appName = application;
        saved.title = application;
        saved.windowID = number;
        saved.processID = qint32(4'000 + number);
        saved.region = NormalizedWindowRegion{x, 0.1, 0.4, 0.5};
        return saved;
    };
    const struct {
        QString name;
        QList<WorkspaceWindow> windows;
    } seeds[] = {
        {QStringLiteral("Schreibtisch 東京"), {window(QStringLiteral("xlogo"), 11, 0.05), window(QStringLiteral("xclock"), 12, 0.55)}},
        {QStringLiteral("Clock"), {window(QStringLiteral("xclock"), 13, 0.3)}},
        {QString(80, QLatin1Char('w')), {window(QStringLiteral("xlogo"), 14, 0.0)}},
    };
    for (const auto& seed : seeds) {
        WindowWorkspace workspace;
        workspace.id = QUuid::createUuid();
        workspace.name = seed.name;
        workspace.windows = seed.windows;
        if (!store.save(workspace))
            return QStringLiteral("the workspace ") + seed.name.left(20) + QStringLiteral(" was refused: ") + store.message().value_or(QString());
    }
    return {};
}

} // namespace

QString seedProfile(platform::Defaults& defaults, const QString& home, const QString& dataHome) {
    for (const QString& failed : {seedFolders(defaults, home), seedSnippets(defaults), seedTodos(defaults), seedShelf(defaults), seedClipboardHistory(defaults), seedNowPlaying(defaults), seedSidebar(defaults), seedProfiles(defaults),
                                  seedNotes(dataHome), seedCaptures(defaults, home), seedRules(home, dataHome), seedWorkspaces(defaults)})
        if (!failed.isEmpty())
            return failed;
    // Files for the pages that list a folder's contents.
    if (!QDir().mkpath(home + QStringLiteral("/Documents")))
        return QStringLiteral("Documents could not be made");
    for (const QString& file : {QStringLiteral("/Documents/a.txt"), QStringLiteral("/Documents/b.txt"), QStringLiteral("/Documents/ü 東.txt")}) {
        QFile text(home + file);
        if (!text.open(QIODevice::WriteOnly) || text.write("a note\n") <= 0)
            return file + QStringLiteral(" could not be written");
    }
    return {};
}

QStringList endProcessesOf(const QString& home) {
    if (home.isEmpty())
        return {};
    const QByteArray wanted = "HOME=" + QDir::cleanPath(home).toLocal8Bit();
    const auto ours = [&] {
        QList<pid_t> found;
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool number = false;
            const pid_t pid = pid_t(entry.toInt(&number));
            if (!number || pid == ::getpid())
                continue;
            QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
            // Another user's process, or one that just ended, is not read.
            if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(wanted))
                found.append(pid);
        }
        return found;
    };
    QStringList ended;
    // A process that started another while it was being ended (a terminal's shell) is met on the next
    // round; a few rounds end any family.
    for (int round = 0; round < 4; ++round) {
        const QList<pid_t> found = ours();
        if (found.isEmpty())
            break;
        for (const pid_t pid : found) {
            QFile command(QStringLiteral("/proc/%1/comm").arg(pid));
            const QString name = command.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(command.readAll()).trimmed() : QString();
            const QString told = QStringLiteral("%1 (%2)").arg(name).arg(pid);
            if (::kill(pid, round < 2 ? SIGTERM : SIGKILL) == 0 && !ended.contains(told))
                ended.append(told);
        }
        // Gone once /proc no longer lists it as running (a zombie waits only for its parent).
        testing::waitUntil([&] {
            for (const pid_t pid : found) {
                QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
                if (stat.open(QIODevice::ReadOnly) && !stat.readAll().contains(") Z "))
                    return false;
            }
            return true;
        }, 3'000);
    }
    return ended;
}

void StandIns::start(QStringList& missing) {
    for (const QStringList& command : {QStringList{QStringLiteral("xlogo")}, QStringList{QStringLiteral("xclock")}}) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(m_environment);
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        process->start(command.first(), command.mid(1));
        if (process->waitForStarted(5'000))
            m_running.push_back(std::move(process));
        else
            missing.append(QStringLiteral("the window of ") + command.first());
    }
    startPlayers(missing);
    // A second output on the session's own sound server; pactl answers the module's number.
    QProcess pactl;
    pactl.setProcessEnvironment(m_environment);
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                          QStringLiteral("sink_name=crawl_speakers"),
                                          QStringLiteral("sink_properties=device.description=Crawl-Speakers")});
    if (!pactl.waitForFinished(10'000) || pactl.exitStatus() != QProcess::NormalExit || pactl.exitCode() != 0) {
        pactl.kill();
        pactl.waitForFinished(1'000);
        missing.append(QStringLiteral("a second sound output (pactl)"));
        return;
    }
    m_soundModule = QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
}

// Two players on the session bus, each a process of its own: one playing a title outside ASCII, one
// paused. Each is waited for on the bus, so the program finds both from its start.
void StandIns::startPlayers(QStringList& missing) {
    const QString address = m_environment.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    const QString connection = QStringLiteral("crawl-players");
    QDBusConnection bus = QDBusConnection::connectToBus(address, connection);
    const QStringList players[] = {
        {QStringLiteral("crawlmusic"), QStringLiteral("Musik Zoë"), QStringLiteral("Grüße aus 東京 🙂"), QStringLiteral("playing")},
        {QStringLiteral("crawlradio"), QStringLiteral("Radio"), QStringLiteral("Evening News"), QStringLiteral("paused")},
    };
    for (const QStringList& player : players) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(m_environment);
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        process->start(QStringLiteral(TALVORN_CRAWL_PLAYER), player);
        const QString service = QStringLiteral("org.mpris.MediaPlayer2.") + player.first();
        const bool up = process->waitForStarted(5'000) && bus.isConnected() &&
                        testing::waitUntil([&] { return bus.interface()->isServiceRegistered(service).value(); }, 10'000);
        if (!up)
            missing.append(QStringLiteral("the player ") + player.first() + QStringLiteral(" (not on the session bus within 10 s)"));
        if (process->state() != QProcess::NotRunning)
            m_running.push_back(std::move(process));
    }
    QDBusConnection::disconnectFromBus(connection);
}

void StandIns::stop() {
    for (const auto& process : m_running) {
        process->kill();
        process->waitForFinished(2'000);
    }
    m_running.clear();
    if (m_soundModule.isEmpty())
        return;
    QProcess pactl;
    pactl.setProcessEnvironment(m_environment);
    pactl.setStandardOutputFile(QProcess::nullDevice());
    pactl.setStandardErrorFile(QProcess::nullDevice());
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("unload-module"), m_soundModule});
    if (!pactl.waitForFinished(10'000)) {
        pactl.kill();
        pactl.waitForFinished(1'000);
    }
    m_soundModule.clear();
}

QString StandIns::copyToClipboard(const QString& scratch) {
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString png = scratch + QStringLiteral("/copied.png");
    if (!picture.save(png))
        return QStringLiteral("the copied picture could not be written");
    const struct {
        QString text;
        const char* type;
    } copies[] = {
        {QStringLiteral("Hello from the crawl"), "text/plain"},
        {QStringLiteral("Grüße,\nZoë 🙂 東京\n"), "text/plain"},
        {QString(5'000, QLatin1Char('c')), "text/plain"},
        {QString(), "image/png"},
    };
    qsizetype index = 0;
    for (const auto& copy : copies) {
        QString file = png;
        if (!copy.text.isEmpty()) {
            file = scratch + QStringLiteral("/copied-%1.txt").arg(index);
            QFile text(file);
            if (!text.open(QIODevice::WriteOnly) || text.write(copy.text.toUtf8()) <= 0)
                return file + QStringLiteral(" could not be written");
        }
        ++index;
        // Each xclip serves its copy in the foreground until the next one takes the clipboard; the last
        // is stopped with the stand-ins, so no copy of ours owns the clipboard of the tests after.
        auto xclip = std::make_unique<QProcess>();
        xclip->setProcessEnvironment(m_environment);
        xclip->setStandardOutputFile(QProcess::nullDevice());
        xclip->setStandardErrorFile(QProcess::nullDevice());
        xclip->start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                               QStringLiteral("-t"), QString::fromLatin1(copy.type), QStringLiteral("-i"), file});
        if (!xclip->waitForStarted(10'000) || xclip->waitForFinished(300))
            return QStringLiteral("xclip did not copy ") + file;
        m_running.push_back(std::move(xclip));
        // The history takes a copy once it has read it, well within this.
        QThread::msleep(700);
    }
    return {};
}

} // namespace talvorn::crawl
