// Files brought in through the coordinator. "Edit an Image File": a PNG copy named after the picture
// joins the captures and opens in the screenshot editor; what isn't a usable picture is dropped without
// a word. Importing: copies in the order chosen, each failure told, one capture alone opened.
#include "TALVORN/capture/coordinator/CaptureCoordinator.h"
#include "TALVORN/capture/editor/CaptureEditors.h"
#include "TALVORN/capture/motion/CaptureMotionEditorWindow.h"
#include "TALVORN/output/ScreenshotError.h"
#include "tests/capture/coordinator/CaptureCoordinatorInFolder.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

TEST(CaptureCoordinatorImportTest, EditImageFileStoresAPngCopyNamedAfterThePictureAndOpensIt) {
    testing::CaptureCoordinatorInFolder fixture;
    CaptureCoordinator& coordinator = fixture.coordinator;
    const QDir folder(coordinator.library().folder());
    const QDir elsewhere(testing::temporaryFolder());

    QImage picture(90, 60, QImage::Format_RGB32);
    // The source is a JPEG of 90 by 60, so the checks below can show both that the copy was
    // re-encoded as PNG and that its size was kept.
    picture.fill(QColor(30, 120, 200));
    const QString holiday = elsewhere.filePath(QStringLiteral("Holiday.jpg"));
    ASSERT_TRUE(picture.save(holiday, "JPEG"));
    QStringList problems;
    // Shared by all the calls in this test, so the one emptiness check at the end covers the
    // refused files as well.
    const auto failed = [&problems](const QString& problem) { problems.append(problem); };
    // Opened twice: the second copy takes the next free name, the first is never written over.
    for (const QString& expected : {QStringLiteral("Holiday.png"), QStringLiteral("Holiday 2.png")}) {
        // With an empty opener the coordinator shows the copy in its own editor, and that window
        // is the sign that the background work is done.
        coordinator.editImageFile(holiday, {}, failed);
        const QString copy = folder.filePath(expected);
        ASSERT_TRUE(testing::waitUntil([&] { return coordinator.editors().window(copy) != nullptr; }))
            << "waited for " << expected.toStdString() << " to open in the screenshot editor";
        // The reader checks the file's contents, so a JPEG merely renamed to .png would not pass.
        EXPECT_EQ(QImageReader(copy).format(), QByteArray("png"));
        EXPECT_EQ(QImageReader(copy).size(), QSize(90, 60));
    }

    // Not a picture, gone: nothing stored, nothing opened, nothing said. A picture asked for last
    // proves the refused ones had their turn first.
    const QString notes = elsewhere.filePath(QStringLiteral("Notes.png"));
    {
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The name ends in .png but the bytes are text, so the refusal has to come from decoding
        // and not from the extension.
        file.write("not a picture");
    }
    // Written by whichever call hands over a capture. An opener run for a refused file would leave
    // its path here or add a copy, and the checks on the path and the file count guard against
    // both.
    std::optional<CaptureItem> handed;
    for (const QString& path : {notes, QStringLiteral("/nonexistent/Gone.png")})
        coordinator.editImageFile(path, [&handed](const CaptureItem& item) { handed = item; }, failed);
    const QString last = elsewhere.filePath(QStringLiteral("Last.png"));
    ASSERT_TRUE(picture.save(last, "PNG"));
    coordinator.editImageFile(last, [&handed](const CaptureItem& item) { handed = item; }, failed);
    ASSERT_TRUE(testing::waitUntil([&] { return handed.has_value(); }));
    EXPECT_EQ(handed->path, folder.filePath(QStringLiteral("Last.png"))) << "a caller's own opener gets the copy";
    EXPECT_EQ(coordinator.editors().window(handed->path), nullptr) << "and the coordinator opens nothing itself";
    // Three copies: Holiday.png, Holiday 2.png and Last.png. A stored Notes.png would make it
    // four.
    EXPECT_EQ(folder.entryList({QStringLiteral("*.png")}, QDir::Files).size(), 3);
    EXPECT_TRUE(problems.isEmpty());
    coordinator.editors().closeAll();
}

// Runs a table of imports through one coordinator and one captures folder. Files from earlier
// cases stay there, so each case uses names of its own; a reused name would come back numbered and
// fail the comparison.
TEST(CaptureCoordinatorImportTest, ImportFilesCopiesInOrderTellsEachFailureAndOpensAnOnlyCapture) {
    testing::CaptureCoordinatorInFolder fixture;
    CaptureCoordinator& coordinator = fixture.coordinator;
    const QDir folder(coordinator.library().folder());
    const QDir elsewhere(testing::temporaryFolder() + QStringLiteral("/elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere.path()));
    // Makes a source file and returns its path: a 40 by 30 picture in the given format, or plain
    // text when the format is null.
    const auto made = [&elsewhere](const QString& name, const char* format) {
        const QString path = elsewhere.filePath(name);
        if (format) {
            QImage picture(40, 30, QImage::Format_RGB32);
            picture.fill(QColor(200, 60, 20));
            picture.save(path, format);
        } else {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write("not a capture");
        }
        return path;
    };
    const QString recording = elsewhere.filePath(QStringLiteral("Talk.mp4"));
    {
        QFile file(recording);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Sixty-four filler bytes, not a playable video; the recording case expects the import and
        // the motion editor window all the same.
        file.write(QByteArray(64, 'm'));
    }
    QStringList messages;
    // Each change is recorded, and a cleared message counts as an empty string, so an unexpected
    // clearing also shows up in the size check below.
    QObject::connect(&coordinator, &CaptureCoordinator::messageChanged,
                     [&] { messages.append(coordinator.message().value_or(QString())); });
    // Taken from the error itself, so the expected text follows any change in its wording.
    const QString notPicture = ScreenshotError::make(ScreenshotError::Kind::decode).message;

    struct Case {
        const char* what;
        QStringList chosen;
        QStringList imported;  // names in the captures folder, in the order they came in
        // Compared as beginnings, which lets a case stop at "Couldn't import Gone.png: " and leave
        // the reason after it open.
        QStringList messages;  // as published, in order
        QString opened;        // the capture whose editor opens; empty: none
    };
    // The `made` calls run while this list is built, so the sources exist before the first import.
    // In the last case the second path names the file the first entry has just made, and its copy
    // becomes "D 2.png".
    const QList<Case> cases{
        {"three, one not a picture", {made("A.png", "PNG"), made("notes.txt", nullptr), made("B.jpg", "JPEG")},
         {"A.png", "B.jpg"}, {"Couldn't import notes.txt: " + notPicture, "Imported 2 files"}, {}},
        {"two, one gone: the other opens and the failure stays", {"/nonexistent/Gone.png", made("C.png", "PNG")},
         {"C.png"}, {"Couldn't import Gone.png: "}, "C.png"},
        {"a recording alone opens in the motion editor", {recording}, {"Talk.mp4"}, {}, "Talk.mp4"},
        {"the same picture twice is two captures", {made("D.png", "PNG"), elsewhere.filePath("D.png")},
         {"D.png", "D 2.png"}, {"Imported 2 files"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        // Stays empty until the callback runs, which tells an import that has not ended from one
        // that ended with no captures.
        std::optional<QList<CaptureItem>> imported;
        QStringList failures;
        coordinator.importFiles(c.chosen, [&](const QList<CaptureItem>& items, const QStringList& failed) {
            imported = items;
            failures = failed;
        });
        ASSERT_TRUE(testing::waitUntil([&] { return imported.has_value(); })) << "waited for the import to end";
        // The running count must be back at zero once the callback has been seen.
        EXPECT_EQ(coordinator.importsRunning(), 0);
        QStringList names;
        for (const CaptureItem& item : *imported)
            names.append(QFileInfo(item.path).fileName());
        EXPECT_EQ(names, c.imported);
        for (const QString& name : c.imported)
            EXPECT_TRUE(QFile::exists(folder.filePath(name))) << name.toStdString();
        // The sizes have to match before the loop below, which uses the same index into both
        // lists.
        ASSERT_EQ(messages.size(), c.messages.size()) << messages.join(QLatin1Char('|')).toStdString();
        for (qsizetype i = 0; i < messages.size(); ++i)
            EXPECT_TRUE(messages[i].startsWith(c.messages[i])) << messages[i].toStdString();
        // Each chosen file ends up either imported or failed: the first case has 3 chosen and 2
        // imported, so 1 failure.
        EXPECT_EQ(failures.size(), c.chosen.size() - c.imported.size());
        // Checks what is still shown after the import, so in the second case the failure must
        // outlast C.png opening. A case with no messages skips this, as text from an earlier case
        // may remain.
        if (!c.messages.isEmpty()) {
            EXPECT_TRUE(coordinator.message()->startsWith(c.messages.last()));
        }
        for (const QString& name : c.imported) {
            const QString path = folder.filePath(name);
            // Accepts either kind of editor, and with `opened` empty it requires that none of the
            // case's captures has a window.
            const bool open = coordinator.editors().window(path) || coordinator.motionEditors().window(path);
            EXPECT_EQ(open, name == c.opened) << name.toStdString();
        }
        // The check above would pass with either editor, so a recording is tied to the motion
        // editor here.
        if (c.opened.endsWith(QStringLiteral(".mp4"))) {
            EXPECT_NE(coordinator.motionEditors().window(folder.filePath(c.opened)), nullptr);
        }
        // Both sets of windows are closed so that the next case starts with no editor open.
        coordinator.editors().closeAll();
        coordinator.motionEditors().closeAll();
    }
    // An empty choice, given without a callback, must leave no import counted as running; the
    // count is read straight away with no wait.
    coordinator.importFiles({});
    EXPECT_EQ(coordinator.importsRunning(), 0);
}

} // namespace
} // namespace talvorn
