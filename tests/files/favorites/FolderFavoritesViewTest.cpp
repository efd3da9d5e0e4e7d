/*
 * Checks the favorites list, the folder manager and the folder editor against a real controller,
 * with fake defaults in place of stored settings. A test encodes an archive into those defaults,
 * builds the controller over them and then a view over the controller, in that order. It drives
 * the view through its own methods or its child widgets and reads back model lists, label texts or
 * rendered pixels. Folder access fails with one fixed error, which the drop and warning tests rely
 * on. Work the controller finishes later is awaited before its result is read.
 */
#include "TALVORN/files/favorites/FolderFavoriteEditor.h"
#include "TALVORN/files/favorites/FolderFavoritesController.h"
#include "TALVORN/files/favorites/FolderFavoritesView.h"
#include "TALVORN/files/favorites/FolderManagerView.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V2Empty.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Each call makes a new random id, so a test must keep the returned folder, or the archive holding
// it, to select or request it later. The inode is the one part of the disk identity that differs
// between folders.
SavedFolder folder(quint64 inode, const QString& name, SavedFolderKind kind, const QString& path) {
    return SavedFolder{QUuid::createUuid(), name, kind,
                       {"b", path, {QStringLiteral("fsid:1"), inode, 1'700'000'000, 0}}, std::nullopt};
}

// Never asked in these tests: the library is stored up front.
class NoAccess final : public FolderAccessing {
public:
    // Handing over a dropped folder ends in this error, and the drop test reads its description
    // back from the status text.
    std::expected<SavedFolderReference, FolderFavoritesError> makeReference(const QString&, std::stop_token) override {
        return std::unexpected(FolderFavoritesError::unavailable);
    }
    // An availability check that gets this answer leaves a folder marked as not found, which gives
    // the rows their long warning.
    std::expected<QString, FolderFavoritesError> resolve(const SavedFolderReference&, std::stop_token) override {
        return std::unexpected(FolderFavoritesError::unavailable);
    }
};

// The test framework builds a new fixture for each test, so each starts with empty defaults.
// Controllers and views are locals of the test body and are gone before the defaults they were
// built on.
class FolderFavoritesViewTest : public ::testing::Test {
protected:
    // Goes before make() in each test, so the controller starts with the library already in place.
    // The archive must be encodable, since the result is dereferenced unchecked. A failed
    // assertion here leaves this helper but does not stop the calling test.
    void store(const FolderFavoritesArchive& archive) {
        ASSERT_TRUE(m_defaults.setValue(FolderFavoritesController::libraryKey, *archive.encoded()).has_value());
    }
    // Passing false leaves the feature switched off, which is how the test of the "off" body gets
    // its controller.
    std::unique_ptr<FolderFavoritesController> make(bool on = true) {
        auto controller = std::make_unique<FolderFavoritesController>(
            FolderFavoritesController::Dependencies{m_defaults, std::make_shared<NoAccess>(), {}, {}});
        controller->setEnabled(on);
        return controller;
    }
    platform::FakeDefaults m_defaults;
};

TEST_F(FolderFavoritesViewTest, ListsEachSectionSortedByNumberAndSearchesNameAndPath) {
    FolderFavoritesArchive archive;
    archive.remembersRecents = true;
    // The stored order differs from the expected one: 10 comes before 2, and Café is third.
    // Neither storage order nor plain text order, where "10" sorts before "2", can pass.
    archive.folders = {folder(1, QStringLiteral("Project 10"), SavedFolderKind::favorite, QStringLiteral("/home/al/p10")),
                       folder(2, QStringLiteral("Project 2"), SavedFolderKind::favorite, QStringLiteral("/home/al/p2")),
                       folder(3, QStringLiteral("Café"), SavedFolderKind::favorite, QStringLiteral("/srv/menus")),
                       folder(4, QStringLiteral("Engine"), SavedFolderKind::project, QStringLiteral("/home/al/src/engine"))};
    archive.recents = {archive.folders[3]};
    // Only the copy in the recents gets a time. The entry in the folders keeps none, though both
    // share one id.
    archive.recents[0].lastOpened = QDateTime::currentDateTimeUtc();
    store(archive);
    auto controller = make();
    FolderFavoritesView view(FolderFavoritesView::Dependencies{*controller});
    view.resize(640, 720);
    // Asks the view for its folders afresh on each call, so one lambda serves after every change
    // of query or section.
    const auto names = [&] {
        QStringList out;
        for (const SavedFolder& shown : view.visibleFolders())
            out.append(shown.name);
        return out;
    };
    // Digits compare as numbers, so 2 comes before 10, and the project Engine stays out of the
    // favorites.
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Café"), QStringLiteral("Project 2"), QStringLiteral("Project 10")}));
    // Typed in lower case and without the accent, it must still find "Café".
    view.setQuery(QStringLiteral("cafe"));
    EXPECT_EQ(names(), QStringList{QStringLiteral("Café")});
    // "menus" occurs in no name, only in the path /srv/menus.
    view.setQuery(QStringLiteral("menus"));
    EXPECT_EQ(names(), QStringList{QStringLiteral("Café")}) << "the path is searched too";
    // Matched literally, a space would find just "Project 10" and "Project 2". All three folders
    // show that a blank query filters nothing.
    view.setQuery(QStringLiteral(" "));
    EXPECT_EQ(names().size(), 3);
    view.setQuery(QString());
    view.select(archive.folders[1].id);
    EXPECT_TRUE(view.selectedFolder().has_value());
    // The selected folder is not in the projects section, so the selection has to go rather than
    // point at a row that isn't shown.
    view.setSection(FolderListSection::projects);
    EXPECT_EQ(names(), QStringList{QStringLiteral("Engine")});
    EXPECT_FALSE(view.selectedFolder().has_value());
    view.setSection(FolderListSection::favorites);
    EXPECT_FALSE(view.selectedFolder().has_value()) << "switching back does not restore it";
    // Selects a favorite again, so the request further down has to replace both a section and a
    // selection.
    view.select(archive.folders[1].id);
    // Every row has a folder symbol, whether or not the desktop has an icon theme.
    auto* list = view.findChild<QListWidget*>();
    // Fatal, because the loop below dereferences the list.
    ASSERT_NE(list, nullptr);
    for (int row = 0; row < list->count(); ++row)
        EXPECT_FALSE(list->item(row)->icon().isNull()) << "row " << row << " has no symbol";
    testing::writeShot(view, QStringLiteral("favorites-list"));

    // The request goes to the controller, not the view. The view must follow by leaving the
    // favorites, where Engine isn't listed, and selecting it.
    controller->requestFolder(archive.folders[3].id);
    EXPECT_EQ(names(), QStringList{QStringLiteral("Engine")});
    EXPECT_EQ(view.selectedFolder()->id, archive.folders[3].id);
}

TEST_F(FolderFavoritesViewTest, OffAndRecoveryBodiesAndTheRecoveryExport) {
    auto off = make(false);
    FolderFavoritesView offView(FolderFavoritesView::Dependencies{*off});
    offView.resize(640, 420);
    // The view is never shown, so isVisible() would be false for every label. isVisibleTo() asks
    // whether the label would show if the view did, which tells the active body from hidden ones.
    const auto titles = [](QWidget& view) {
        QStringList out;
        for (QLabel* label : view.findChildren<QLabel*>())
            if (label->isVisibleTo(&view))
                out.append(label->text());
        return out;
    };
    EXPECT_TRUE(titles(offView).contains(QStringLiteral("Folder Favorites Is Off")));
    testing::writeShot(offView, QStringLiteral("favorites-off"));

    // Not a readable archive, so the controller made next starts in recovery. It has to be stored
    // before make(), like any library.
    ASSERT_TRUE(m_defaults.setValue(FolderFavoritesController::libraryKey, QByteArray("{broken")).has_value());
    auto broken = make();
    const QString exportPath = testing::temporaryFolder() + QStringLiteral("/TALVORN-Locations-Recovery.data");
    bool confirmed = false;
    // The two callbacks stand in for dialogs: one hands back the export path, the other accepts
    // and records whether the title was the expected one. Both capture locals declared above the
    // view, which therefore outlive it.
    FolderFavoritesView view(FolderFavoritesView::Dependencies{
        *broken, {}, [&] { return std::optional<QString>(exportPath); },
        [&](const QString& title, const QString&, const QString&) {
            confirmed = title == QStringLiteral("Reset saved locations?");
            return true;
        }});
    view.resize(640, 420);
    EXPECT_TRUE(titles(view).contains(QStringLiteral("Saved Locations Need Attention")));
    testing::writeShot(view, QStringLiteral("favorites-recovery"));
    // Exported before the reset, while the unreadable bytes are still the stored value.
    view.exportRecoveryCopy();
    QFile exported(exportPath);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    // The copy is byte for byte what was stored, not a repaired or re-encoded archive.
    EXPECT_EQ(exported.readAll(), QByteArray("{broken"));
    // The confirmation is answered within this call, so its flag and the new state can be checked
    // at once.
    view.resetLibrary();
    EXPECT_TRUE(confirmed);
    EXPECT_FALSE(broken->needsRecovery());
    EXPECT_EQ(view.statusText(), QStringLiteral("Saved locations reset. Original folders are unchanged."));
}

TEST_F(FolderFavoritesViewTest, TheEditorSavesNameAndKindAndRefusesAnOverlongName) {
    FolderFavoritesArchive archive;
    archive.folders = {folder(1, QStringLiteral("Work"), SavedFolderKind::favorite, QStringLiteral("/home/al/Work"))};
    store(archive);
    auto controller = make();
    FolderFavoriteEditor editor(archive.folders[0], *controller);
    // A name of 81 characters is too long. The editor refuses it by disabling Save, before
    // anything reaches the controller.
    editor.nameField()->setText(QString(81, QLatin1Char('x')));
    EXPECT_FALSE(editor.saveButton()->isEnabled());
    // The spaces around the name are deliberate: the check after saving expects them unchanged, so
    // the name is stored as typed.
    editor.nameField()->setText(QStringLiteral("  Day Job "));
    // Index 1 is the project kind, as the saved folder shows below.
    editor.kindPicker()->setCurrentIndex(1);
    ASSERT_TRUE(editor.saveButton()->isEnabled());
    testing::writeShot(editor, QStringLiteral("favorites-editor"));
    editor.saveButton()->click();
    EXPECT_EQ(controller->library().folders[0].name, QStringLiteral("  Day Job "));
    EXPECT_EQ(controller->library().folders[0].kind, SavedFolderKind::project);
    // The sheet's original is now stale.
    FolderFavoriteEditor stale(archive.folders[0], *controller);
    // The local archive still says "Work" and favorite, while the library now holds "  Day Job "
    // and project. The edit starts from data that no longer matches, so saving must report that
    // instead of overwriting the newer entry.
    stale.nameField()->setText(QStringLiteral("Other"));
    stale.saveButton()->click();
    EXPECT_EQ(stale.errorLabel()->text(), errorDescription(FolderFavoritesError::staleEdit));
}

// A section with no folder shows the kit's empty panel: a clock in Recent, a folder elsewhere, and the
// sentence for that section, or for the search.
TEST_F(FolderFavoritesViewTest, TheFolderManagerSaysWhatAnEmptySectionHolds) {
    FolderFavoritesArchive archive;
    // Recents are off here so that the recent section has to explain the setting rather than say
    // nothing was opened.
    archive.remembersRecents = false;
    store(archive);
    auto controller = make();
    FolderManagerView view(FolderFavoritesView::Dependencies{*controller});
    view.resize(760, 620);
    view.show();
    struct Case {
        FolderListSection section;
        QString query;
        QString symbol;
        QString text;
    };
    // The last case has both recents off and a query. The search sentence must win, while the
    // clock still follows the section.
    for (const Case& c : {Case{FolderListSection::favorites, {}, "folder", "No favorites yet. Drop a folder above, or add one."},
                          Case{FolderListSection::projects, {}, "folder",
                               "No projects yet. Edit a folder and mark it as a project to find it here."},
                          Case{FolderListSection::recents, {}, "clock", "Recent folders are off. Turn them on below."},
                          Case{FolderListSection::recents, "Work", "clock", "No folder matches \u201CWork\u201D."}}) {
        SCOPED_TRACE(c.text.toStdString());
        view.setSection(c.section);
        view.setQuery(c.query);
        // Fatal, since the tile and text of a hidden panel would say nothing about this case.
        ASSERT_TRUE(view.emptyPanel()->isVisibleTo(&view));
        EXPECT_EQ(view.emptyPanel()->tile()->symbol(), c.symbol);
        EXPECT_EQ(view.emptyPanel()->textView()->text(), c.text);
    }
    QStringList notes;
    for (const QLabel* label : view.findChildren<QLabel*>())
        notes << label->text();
    EXPECT_TRUE(notes.contains("Saved folders are shortcuts. Removing one never deletes the folder or its contents."));
    // Asked of the static function with recents on, a state the stored archive above does not
    // have.
    EXPECT_EQ(FolderManagerView::emptyMessage(FolderListSection::recents, {}, true),
              "Folders you open from TALVORN show up here.");
    testing::writeShot(view, QStringLiteral("folder-manager-empty"));
}

TEST_F(FolderFavoritesViewTest, TheFolderManagerShowsCardsWithCountsAndTakesTheFirstDroppedFolder) {
    FolderFavoritesArchive archive;
    archive.remembersRecents = true;
    // Built from the running user's real home folder, so the shortened "~/Work" is expected on any
    // machine.
    archive.folders = {folder(1, QStringLiteral("Work"), SavedFolderKind::favorite, QDir::homePath() + QStringLiteral("/Work")),
                       folder(2, QStringLiteral("Engine"), SavedFolderKind::project, QStringLiteral("/srv/engine"))};
    store(archive);
    auto controller = make();
    FolderManagerView view(FolderFavoritesView::Dependencies{*controller});
    view.resize(760, 620);
    // A new manager starts on the favorites, so only Work counts and the project is left out.
    EXPECT_EQ(view.visibleFolders().size(), 1);
    view.setSection(FolderListSection::projects);
    EXPECT_EQ(view.visibleFolders().first().name, QStringLiteral("Engine"));
    view.setSection(FolderListSection::favorites);
    QStringList texts;
    for (QLabel* label : view.findChildren<QLabel*>())
        texts.append(label->text());
    EXPECT_TRUE(texts.contains(QStringLiteral("~/Work"))) << "the home folder shows as ~";
    // Each card leads with a folder symbol that draws, whatever icon theme there is: a project's
    // carries its badge.
    for (const auto& [section, symbol] : {std::pair{FolderListSection::favorites, QStringLiteral("folder")},
                                          std::pair{FolderListSection::projects, QStringLiteral("folder.badge.gearshape")}}) {
        view.setSection(section);
        // Cards of the previous section may still wait for deletion as children of the view.
        // Without this flush findChildren could return them too and the count of one would fail.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QList<QLabel*> symbols = view.findChildren<QLabel*>(QStringLiteral("folderSymbol"));
        ASSERT_EQ(symbols.size(), 1);
        EXPECT_EQ(symbols[0]->property("symbol").toString(), symbol);
        const QImage drawn = symbols[0]->pixmap().toImage();
        ASSERT_FALSE(drawn.isNull());
        // Counts pixels with an alpha above 64 of 255, so faint edges don't count. More than a
        // twentieth must be inked: a 32 by 32 symbol has 1024 pixels, 1024 / 20 gives 51, so 52
        // would do. A blank pixmap fails.
        int inked = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                inked += qAlpha(drawn.pixel(x, y)) > 64;
        EXPECT_GT(inked, drawn.width() * drawn.height() / 20) << symbol.toStdString();
    }
    view.setSection(FolderListSection::favorites);
    testing::writeShot(view, QStringLiteral("folder-manager"));
    // A file first, then a folder: the folder is the one handed on (the stand-in access refuses it).
    const QString dir = testing::temporaryFolder();
    QFile file(dir + QStringLiteral("/note.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // A file alone is turned down at once, and no work is started.
    EXPECT_FALSE(view.dropPaths({file.fileName()}));
    EXPECT_TRUE(view.dropPaths({file.fileName(), dir}));
    // The drop returns before the folder is processed. The status text is final only once the
    // controller is no longer busy.
    ASSERT_TRUE(testing::waitUntil([&] { return !controller->isBusy(); }));
    EXPECT_EQ(view.statusText(), errorDescription(FolderFavoritesError::unavailable));
}

// Each row holds its name, its path and the long warning of a folder that can't be found, wrapped,
// without running into the next row, at the page's width and at a narrow one.
TEST_F(FolderFavoritesViewTest, RowsWithAWarningHoldTheirWholeTextWithoutOverprinting) {
    FolderFavoritesArchive archive;
    archive.folders = {folder(1, QStringLiteral("Archive Disk"), SavedFolderKind::favorite, QStringLiteral("/media/al/archive/2024/photos")),
                       folder(2, QStringLiteral("Backups"), SavedFolderKind::favorite, QStringLiteral("/media/al/backups")),
                       folder(3, QStringLiteral("Clients"), SavedFolderKind::project, QStringLiteral("/srv/clients/current"))};
    store(archive);
    auto controller = make();
    FolderFavoritesView view(FolderFavoritesView::Dependencies{*controller});
    view.resize(640, 720);
    view.show();
    // True only says the check began. The results arrive later, one per saved folder, so the wait
    // counts three although the favorites list has two rows.
    ASSERT_TRUE(controller->checkAvailability());
    ASSERT_TRUE(testing::waitUntil([&] { return controller->availability().size() == 3; }))
        << "the locations were never checked";
    auto* list = view.findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    // Each row holds its wrapped text and starts below the row above; what failed, or nothing.
    const auto misfit = [&]() -> std::optional<QString> {
        const QFontMetrics metrics(list->font());
        QRect previous;
        for (int row = 0; row < list->count(); ++row) {
            QListWidgetItem* item = list->item(row);
            const QRect rect = list->visualItemRect(item);
            // Wraps the text in 8 px less than the row, so a row of 330 px is measured at 322. The
            // height of 1 << 20 is effectively unlimited and leaves width as the only constraint.
            const QRect needed = metrics.boundingRect(QRect(0, 0, rect.width() - 8, 1 << 20),
                                                      Qt::AlignLeft | Qt::TextWordWrap, item->text());
            if (rect.height() < needed.height())
                return QStringLiteral("row %1 is %2 px tall for %3 px of text").arg(row).arg(rect.height()).arg(needed.height());
            // QRect::bottom() is the last line inside the rectangle. A row covering 0 to 39 has
            // bottom 39, so the next may start at 40, but 39 would overlap.
            if (row > 0 && rect.top() <= previous.bottom())
                return QStringLiteral("row %1 starts at %2, inside the row above (to %3)").arg(row).arg(rect.top()).arg(previous.bottom());
            previous = rect;
        }
        return std::nullopt;
    };
    for (const int width : {900, 640, 330}) {
        view.resize(width, 720);
        // The list lays its rows out again on the next turns of the event loop.
        testing::waitUntil([&] { return list->viewport()->width() < width && !misfit(); }, 2000);
        // Measured again because the wait above may end by timing out. Its result isn't asserted;
        // this call decides and supplies the text.
        const auto failed = misfit();
        EXPECT_FALSE(failed) << "at " << width << " px: " << failed.value_or(QString()).toStdString();
        testing::writeShot(view, QStringLiteral("favorites-warnings-%1").arg(width));
    }
}

// A row reads as a name with its path under it: the path's ink is lighter than the name's.
TEST_F(FolderFavoritesViewTest, ARowsPathIsInTheSecondaryStyleUnderItsName) {
    FolderFavoritesArchive archive;
    archive.folders = {folder(1, QStringLiteral("Projects"), SavedFolderKind::favorite, QStringLiteral("/home/al/Projects"))};
    store(archive);
    auto controller = make();
    FolderFavoritesView view(FolderFavoritesView::Dependencies{*controller});
    view.resize(640, 720);
    view.show();
    auto* list = view.findChild<QListWidget*>();
    ASSERT_TRUE(list && list->count() == 1);
    // A selection highlight would change both background and ink colours and spoil the comparison
    // of greys.
    ASSERT_FALSE(list->item(0)->isSelected());
    // Grabs the viewport rather than the list because visualItemRect() is given in viewport
    // coordinates.
    const QImage shot = list->viewport()->grab().toImage();
    const QRect row = list->visualItemRect(list->item(0)) & shot.rect();
    // Taken near the right edge at mid height, clear of icon and text. Any pixel that differs from
    // it counts as ink.
    const QRgb background = shot.pixel(row.right() - 2, row.center().y());
    // Each run of pixel rows holding ink right of the icon is one line of text; its darkest grey.
    QList<int> darkest;
    bool inLine = false;
    for (int y = row.top(); y <= row.bottom(); ++y) {
        // qGray() gives 0 to 255, so 256 means this pixel row held no ink.
        int least = 256;
        for (int x = row.left() + 40; x < row.right() - 40; ++x)
            if (shot.pixel(x, y) != background)
                least = std::min(least, qGray(shot.pixel(x, y)));
        // Ink after a blank row starts a new entry, and further ink only darkens the current one.
        // Row values 256, 90, 30, 256, 140 give the list 30, 140: two lines of text with their
        // darkest greys.
        if (least < 256 && !inLine)
            darkest.append(least);
        else if (least < 256)
            darkest.back() = std::min(darkest.back(), least);
        inLine = least < 256;
    }
    // Fatal, because the next check reads both entries.
    ASSERT_EQ(darkest.size(), 2) << "the name and the path, each on a line of its own";
    // A higher grey is lighter. With name ink at 30 the path must be above 70, a margin that
    // slight antialiasing differences can't reach.
    EXPECT_GT(darkest[1], darkest[0] + 40) << "name ink " << darkest[0] << ", path ink " << darkest[1];
    testing::writeShot(view, QStringLiteral("favorites-path-secondary"));
}

} // namespace
} // namespace talvorn
