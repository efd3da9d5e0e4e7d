#include "tests/crawler/CrawlProfile.h"

#include "TALVORN/automation/profiles/TalvornProfile.h"
#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "TALVORN/clipboard/snippets/SnippetLibrary.h"
#include "TALVORN/clipboard/store/ClipboardPreferences.h"
#include "TALVORN/files/favorites/FolderAccess.h"
#include "TALVORN/files/favorites/FolderFavoritesController.h"
#include "TALVORN/files/shelf/ShelfController.h"
#include "TALVORN/launcher/todo/TodoController.h"
#include "platform/testing/FakeKeyListener.h"
#include "platform/testing/FakeKeySender.h"
#include "platform/defaults/Defaults.h"
#include "platform/files/PrivateFolder.h"
#include "platform/testing/FakePasteboard.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QThread>
#include <QUrl>
#include <QUuid>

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

} // namespace

QString seedProfile(platform::Defaults& defaults, const QString& home, const QString& dataHome) {
    for (const QString& failed : {seedFolders(defaults, home), seedSnippets(defaults), seedTodos(defaults), seedShelf(defaults), seedClipboardHistory(defaults), seedProfiles(defaults),
                                  seedNotes(dataHome)})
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
