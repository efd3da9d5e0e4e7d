#include "tests/crawler/CrawlProfile.h"

#include "TALVORN/clipboard/snippets/SnippetLibrary.h"
#include "TALVORN/files/favorites/FolderAccess.h"
#include "TALVORN/files/favorites/FolderFavoritesController.h"
#include "TALVORN/launcher/todo/TodoController.h"
#include "platform/testing/FakeKeyListener.h"
#include "platform/testing/FakeKeySender.h"
#include "platform/testing/FakePasteboard.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QUuid>

namespace talvorn::crawl {

namespace {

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
    const struct {
        const char* title;
        QString text;
    } texts[] = {
        {"Address", QStringLiteral("1 Main Street")},
        {"Signature", QStringLiteral("Grüße,\nJürgen 🙂")},
        {"Long", QString(2'000, QLatin1Char('x'))},
    };
    for (const auto& text : texts) {
        const TextSnippet snippet{QUuid::createUuid(), QString::fromUtf8(text.title), QString(), text.text, std::nullopt};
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

} // namespace

QString seedProfile(platform::Defaults& defaults, const QString& home) {
    for (const QString& failed : {seedFolders(defaults, home), seedSnippets(defaults), seedTodos(defaults)})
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

} // namespace talvorn::crawl
