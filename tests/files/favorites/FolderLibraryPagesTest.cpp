// The folder library as every page shows it at once: the Shelf page's cards, its "Favorite Folders"
// sheet and the module page, all listening to one controller while folders are added, removed,
// reordered and renamed outside.

#include "TALVORN/files/favorites/FolderFavoriteEditor.h"
#include "TALVORN/files/favorites/FolderFavoritesController.h"
#include "TALVORN/files/favorites/FolderFavoritesView.h"
#include "TALVORN/files/favorites/FolderManagerView.h"
#include "TALVORN/files/shelf/ShelfController.h"
#include "TALVORN/files/shelfviews/ShelfPage.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Card.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakePasteboard.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMenu>
#include <QMutex>
#include <QToolButton>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Folders by path, each with an inode of its own; a rename moves the inode to its new path.
class ScriptedAccess final : public FolderAccessing {
public:
    // QHash::key() returns 0 for a path it doesn't hold, which is read as "not seen yet". The
    // first new path gets inode 100, the next 101, and asking for a known path again gives its old
    // inode.
    std::expected<SavedFolderReference, FolderFavoritesError> makeReference(const QString& path, std::stop_token) override {
        // The test changes the map through remove and rename while lookups may still run on
        // another thread, so each method takes the lock.
        QMutexLocker lock(&m_mutex);
        quint64 inode = m_paths.key(path);
        if (inode == 0) {
            inode = m_next++;
            m_paths.insert(inode, path);
        }
        return SavedFolderReference{path.toUtf8(), path, {QStringLiteral("fsid:1"), inode, 1'700'000'000, 0}};
    }
    // Looks up by inode alone and ignores the path in the reference. That lets a renamed folder be
    // found at its new place, while a removed one fails.
    std::expected<QString, FolderFavoritesError> resolve(const SavedFolderReference& reference, std::stop_token) override {
        QMutexLocker lock(&m_mutex);
        const auto found = m_paths.constFind(reference.identity.inode);
        if (found == m_paths.cend())
            return std::unexpected(FolderFavoritesError::unavailable);
        return *found;
    }
    // References already handed out stay as they are but no longer resolve. An unknown path yields
    // key 0, which is never in use, so nothing is erased.
    void remove(const QString& path) {
        QMutexLocker lock(&m_mutex);
        m_paths.remove(m_paths.key(path));
    }
    // Only the value changes, the inode key stays, so saved references keep leading to the folder.
    // An unknown path changes nothing.
    void rename(const QString& from, const QString& to) {
        QMutexLocker lock(&m_mutex);
        for (auto it = m_paths.begin(); it != m_paths.end(); ++it)
            if (*it == from)
                *it = to;
    }

private:
    QMutex m_mutex;
    QHash<quint64, QString> m_paths;
    // Has to start above 0, since 0 stands for "no such path" in the lookups.
    quint64 m_next = 100;
};

// Holds one controller and the three surfaces that show its library. Members are public because
// the steps of the big test reach them through a fixture reference, which protected access would
// not allow from a test's derived class.
class FolderLibraryPagesTest : public ::testing::Test {
public:
    void SetUp() override {
        defaults = std::make_unique<platform::FakeDefaults>();
        access = std::make_shared<ScriptedAccess>();
        shelf = std::make_unique<ShelfController>(ShelfController::Dependencies{*defaults, nullptr, [] { return 5'000.0; }});
        shelf->setEnabled(true);
        makeController();
    }
    // Builds on the current defaults and access without replacing them, so a second call finds
    // what the first controller saved.
    void makeController() {
        FolderFavoritesController::Dependencies dependencies{*defaults, access, {}, {}};
        // Records the path and reports success instead of opening anything, so a test can see
        // which folder a click led to.
        dependencies.openFolder = [this](const QString& folder) {
            opened.append(folder);
            return true;
        };
        favorites = std::make_unique<FolderFavoritesController>(std::move(dependencies));
        favorites->setEnabled(true);
    }
    // The same saved data and disk in a new program.
    void restart() {
        // The pages go first because they refer to the controller. The sheet goes with its page,
        // so the manager pointer is unusable until showPages() sets it again.
        page.reset();
        modulePage.reset();
        favorites.reset();
        // Lets background work of the old controller end before a new one starts on the same
        // defaults and access.
        testing::waitForPooledWork();
        makeController();
        showPages();
    }
    void showPages() {
        ShelfPage::Dependencies dependencies{*shelf, pasteboard};
        // A plain pointer: the page doesn't own the controller, so the controller must be
        // destroyed after it.
        dependencies.favorites = favorites.get();
        // Agrees to every question without a dialog, so a removal runs straight through.
        dependencies.confirm = [](auto&&...) { return true; };
        // Reads nextChosen when called, not now, so a step can set it after the pages exist.
        dependencies.chooseFolder = [this](bool) { return std::optional<QString>(nextChosen); };
        page = std::make_unique<ShelfPage>(std::move(dependencies));
        page->resize(760, 640);
        // Qt treats the page as shown and lays it out, but puts no window on the screen. The
        // visibility checks and card positions depend on this.
        page->setAttribute(Qt::WA_DontShowOnScreen);
        page->show();
        showSheet();
        FolderFavoritesView::Dependencies module{*favorites};
        module.confirm = [](auto&&...) { return true; };
        modulePage = std::make_unique<FolderFavoritesView>(std::move(module));
        modulePage->setAttribute(Qt::WA_DontShowOnScreen);
        modulePage->show();
    }
    // Opens the sheet and points manager at it. Any pointer taken from an earlier sheet must not
    // be used afterwards.
    void showSheet() {
        page->showFolderManager();
        // Clears away widgets already waiting for deletion, so a closed sheet isn't found by the
        // search below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Reset first, so if no visible sheet turns up the assertion fails instead of passing on
        // the old pointer.
        manager = nullptr;
        for (auto* dialog : page->findChildren<QDialog*>(QStringLiteral("favoriteFoldersSheet")))
            if (dialog->isVisible())
                manager = dialog->findChild<FolderManagerView*>();
        ASSERT_NE(manager, nullptr);
    }
    // Also called by hand between the cases of the big test. Resetting an empty pointer does
    // nothing, so it may run more than once. Pages go before the controllers they refer to, and
    // background work is drained last.
    void TearDown() override {
        page.reset();
        modulePage.reset();
        favorites.reset();
        shelf.reset();
        testing::waitForPooledWork();
    }
    void settled() {
        ASSERT_TRUE(testing::waitUntil([&] { return !favorites->isBusy(); }, 10'000)) << "the folder operation ends";
        // Queued signals are delivered first because they can make a page redraw and drop old
        // cards. Those cards are then deleted by the next line, so later searches see just the
        // live ones.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Waits for the folder to be saved before returning, so consecutive calls save in call order.
    void add(const QString& path) {
        ASSERT_TRUE(favorites->addFolder(path));
        settled();
    }
    // Finds the card by the accessible name of its menu button and the entry by its exact text,
    // ellipsis included. Returns null if either is missing, so callers assert before triggering.
    QAction* cardAction(const QString& folderName, const QString& text) const {
        for (auto* more : manager->findChildren<QToolButton*>())
            if (more->accessibleName() == QStringLiteral("More for ") + folderName && more->menu())
                for (QAction* action : more->menu()->actions())
                    if (action->text() == text)
                        return action;
        return nullptr;
    }
    QList<V2Card*> shelfCards() const {
        QList<V2Card*> shown;
        for (auto* card : page->findChildren<V2Card*>(QStringLiteral("shelfFolderCard")))
            if (card->isVisibleTo(page.get()))
                shown.append(card);
        // Child order needn't match the layout, so cards are put in reading order: by row, then
        // from left to right. Positions (200, 0), (0, 120), (0, 0) become (0, 0), (200, 0), (0,
        // 120).
        std::ranges::sort(shown, [](V2Card* a, V2Card* b) {
            return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
        });
        return shown;
    }
    QStringList sheetNames() const {
        QStringList names;
        for (auto* more : manager->findChildren<QToolButton*>())
            if (more->isVisibleTo(manager) && more->accessibleName().startsWith(QStringLiteral("More for ")))
                names.append(more->accessibleName().mid(9));
        // The sheet has an order of its own, so names are compared as sorted lists.
        names.sort();
        return names;
    }
    // Takes any visible label starting with a slash as a path. This needs test folders outside the
    // running user's home, since a path under that is shown with "~".
    QStringList sheetPaths() const {
        QStringList paths;
        for (auto* label : manager->findChildren<QLabel*>())
            if (label->isVisibleTo(manager) && label->text().startsWith(QLatin1Char('/')))
                paths.append(label->text());
        paths.sort();
        return paths;
    }
    // Every page shows the library as it stands, and each Shelf card opens the folder it names.
    void expectEveryPageShowsTheLibrary(const std::string& step) {
        SCOPED_TRACE(step);
        const QList<SavedFolder>& folders = favorites->library().folders;
        QStringList names;
        QStringList paths;
        for (const SavedFolder& folder : folders) {
            names.append(folder.name);
            paths.append(folder.reference.lastKnownPath);
        }
        const QList<V2Card*> cards = shelfCards();
        // Fatal, because the loop below indexes the names by card.
        ASSERT_EQ(cards.size(), folders.size()) << "one live Shelf card per saved folder";
        for (qsizetype index = 0; index < cards.size(); ++index)
            EXPECT_EQ(cards[index]->titleView()->text(), names[index]) << "in the library's order";
        QStringList sorted = names;
        sorted.sort();
        EXPECT_EQ(sheetNames(), sorted) << "one sheet card per saved folder";
        paths.sort();
        EXPECT_EQ(sheetPaths(), paths) << "each sheet card says where its folder is now";
        // The module page lists favorites by default, and no step turns a folder into a project,
        // so its count must equal the whole library.
        EXPECT_EQ(modulePage->visibleFolders().size(), folders.size());
        // Removing the only folder leaves no card to click.
        if (!cards.isEmpty()) {
            // Forgets earlier clicks, so the list must hold exactly the path opened by this one.
            opened.clear();
            cards.first()->click();
            settled();
            EXPECT_EQ(opened, QStringList{folders.first().reference.lastKnownPath}) << "the first card is live";
        }
    }

    // Members are destroyed in reverse order: the pages before the controllers, and those before
    // the access, pasteboard and defaults they were given.
    std::unique_ptr<platform::FakeDefaults> defaults;
    platform::FakePasteboard pasteboard;
    std::shared_ptr<ScriptedAccess> access;
    QStringList opened;
    QString nextChosen;
    std::unique_ptr<ShelfController> shelf;
    std::unique_ptr<FolderFavoritesController> favorites;
    std::unique_ptr<ShelfPage> page;
    // Not owned: it lives inside a sheet of the page and is valid only while that sheet exists.
    FolderManagerView* manager = nullptr;
    std::unique_ptr<FolderFavoritesView> modulePage;
};

// Padded to two digits, so 1 gives "Folder 01" and 10 gives "Folder 10", and text order equals
// number order.
QString folderPath(int number) {
    return QStringLiteral("/home/al/Folder %1").arg(number, 2, 10, QLatin1Char('0'));
}

// Adds, removes, reorders and outside renames from each surface, with 1, 2 and 10 saved: the Shelf
// page listens throughout, and a removal from a card's own menu while another page redraws no longer
// tears a card down under the running action.
TEST_F(FolderLibraryPagesTest, everyChangeFromEverySurfaceLeavesEveryPageLiveAndInStep) {
    using Step = std::function<void(FolderLibraryPagesTest&)>;
    // A step gets the fixture as an argument and may restart it or reopen the sheet, so it must
    // read members through that reference at the time of use.
    struct Case {
        const char* name;
        Step step;
        int change; // saved folders gained or lost
    };
    // Looked up when the step runs, because the library is filled anew for each case.
    const auto firstName = [](FolderLibraryPagesTest& t) { return t.favorites->library().folders.first().name; };
    const auto lastName = [](FolderLibraryPagesTest& t) { return t.favorites->library().folders.last().name; };
    const std::vector<Case> cases = {
        {"the sheet's menu removes the first", [&](FolderLibraryPagesTest& t) {
             QAction* remove = t.cardAction(firstName(t), QStringLiteral("Remove…"));
             ASSERT_NE(remove, nullptr);
             // The pages' confirm callback agrees at once, so triggering the entry carries the
             // removal out.
             remove->trigger();
         }, -1},
        {"the sheet's menu removes the last", [&](FolderLibraryPagesTest& t) {
             QAction* remove = t.cardAction(lastName(t), QStringLiteral("Remove…"));
             ASSERT_NE(remove, nullptr);
             remove->trigger();
         }, -1},
        {"the module page removes the first", [&](FolderLibraryPagesTest& t) {
             t.modulePage->select(t.favorites->library().folders.first().id);
             t.modulePage->removeSelected();
         }, -1},
        {"the sheet's menu renames the first, which moves it to the end of the sheet", [&](FolderLibraryPagesTest& t) {
             QAction* edit = t.cardAction(firstName(t), QStringLiteral("Rename or Make a Project…"));
             ASSERT_NE(edit, nullptr);
             edit->trigger();
             // Searched right after the trigger, so the editor has to open without blocking.
             auto* editor = t.manager->findChild<FolderFavoriteEditor*>();
             ASSERT_NE(editor, nullptr);
             // "Zulu" sorts after every "Folder NN", so the card moves to the end of the sheet
             // while the folder stays first in the library.
             editor->findChild<QLineEdit*>()->setText(QStringLiteral("Zulu"));
             for (auto* button : editor->findChildren<QPushButton*>())
                 if (button->text() == QStringLiteral("Save"))
                     button->click();
             ASSERT_EQ(firstName(t), QStringLiteral("Zulu"));
         }, 0},
        {"the sheet's Add Folder… adds one", [&](FolderLibraryPagesTest& t) {
             // Set before the click, as the button asks the chooser for this path.
             t.nextChosen = QStringLiteral("/home/al/Added");
             for (auto* button : t.manager->findChildren<QPushButton*>())
                 if (button->text() == QStringLiteral("Add Folder…"))
                     button->click();
             t.settled();
         }, 1},
        {"the first is renamed outside and the sheet's Check Now follows it", [&](FolderLibraryPagesTest& t) {
             const QString old = t.favorites->library().folders.first().reference.lastKnownPath;
             // Changes only the fake disk. The library keeps the old path until Check Now resolves
             // the inode again.
             t.access->rename(old, old + QStringLiteral(" renamed"));
             for (auto* button : t.manager->findChildren<QPushButton*>())
                 if (button->text() == QStringLiteral("Check Now"))
                     button->click();
             t.settled();
             EXPECT_EQ(t.favorites->library().folders.first().reference.lastKnownPath, old + QStringLiteral(" renamed"));
         }, 0},
        {"the last is renamed outside while TALVORN is not running", [&](FolderLibraryPagesTest& t) {
             const QString old = t.favorites->library().folders.last().reference.lastKnownPath;
             t.access->rename(old, old + QStringLiteral(" renamed"));
             // Replaces controller and pages, so everything is read through the fixture
             // afterwards. Nobody asks for a check; the new controller must find the path by
             // itself.
             t.restart();
             ASSERT_TRUE(testing::waitUntil([&] {
                 return t.favorites->library().folders.last().reference.lastKnownPath == old + QStringLiteral(" renamed");
             }, 10'000)) << "the new program finds where the folder is now";
         }, 0},
        {"the first is renamed outside while the sheet is closed, then the sheet opens", [&](FolderLibraryPagesTest& t) {
             const QString old = t.favorites->library().folders.first().reference.lastKnownPath;
             t.access->rename(old, old + QStringLiteral(" renamed"));
             // Closes the sheet, after which manager must not be used until showSheet() has set it
             // again.
             t.manager->window()->close();
             t.showSheet();
             ASSERT_TRUE(testing::waitUntil([&] {
                 return t.favorites->library().folders.first().reference.lastKnownPath == old + QStringLiteral(" renamed");
             }, 10'000)) << "the sheet, shown, finds where the folder is now";
         }, 0},
    };
    // One folder is both first and last, and removing it empties the library. Two keeps a
    // neighbour, and ten fills several cards.
    for (const int saved : {1, 2, 10}) {
        for (const Case& test : cases) {
            SCOPED_TRACE(::testing::Message() << saved << " saved: " << test.name);
            // The framework has run SetUp only once for the whole test. Rebuilding here gives each
            // case an empty library and new inodes, and the framework's own TearDown later cleans
            // up the last case.
            TearDown();
            SetUp();
            // Saved before the pages exist, so they have to show a library that was there first;
            // the step then tests live changes.
            for (int number = 1; number <= saved; ++number)
                add(folderPath(number));
            showPages();
            expectEveryPageShowsTheLibrary("before");
            test.step(*this);
            // Harmless for steps that waited themselves, and needed for the removals and the
            // rename, which return at once.
            settled();
            // For example, 1 saved with a removal leaves 0, and 10 with an addition gives 11.
            EXPECT_EQ(favorites->library().folders.size(), saved + test.change);
            expectEveryPageShowsTheLibrary("after");
        }
    }
}

// A saved folder deleted while TALVORN was not running: its card says so after the restart, before
// anyone clicks it, and the card of the folder still there is unchanged.
TEST_F(FolderLibraryPagesTest, aFolderGoneBeforeARestartReadsUnavailableOnItsCard) {
    add(folderPath(1));
    add(folderPath(2));
    // Removed after both folders were saved and before any page exists, so only the start of the
    // new controller can reveal it.
    access->remove(folderPath(2));
    restart();
    const auto subtitles = [&] {
        QStringList texts;
        // A card without a subtitle adds an empty string, which keeps each index in step with its
        // card.
        for (V2Card* card : shelfCards())
            texts.append(card->subtitleView() ? card->subtitleView()->text() : QString());
        return texts;
    };
    const QString gone = QStringLiteral("The saved folder is unavailable. Connect its disk, check access, or use Relink "
                                        "Folder to choose it again.");
    // value(1) gives an empty string if there are fewer than two cards, so polling early is no
    // error. The text changes without a click once the folder fails to resolve.
    ASSERT_TRUE(testing::waitUntil([&] { return subtitles().value(1) == gone; }, 10'000))
        << "the card of the deleted folder reads: " << subtitles().value(1).toStdString();
    // The first folder still resolves, so its card must keep the ordinary subtitle.
    EXPECT_EQ(subtitles().value(0), QStringLiteral("Open in File Manager"));
    EXPECT_TRUE(opened.isEmpty()) << "nothing was opened to find it out";
}

} // namespace
} // namespace talvorn
