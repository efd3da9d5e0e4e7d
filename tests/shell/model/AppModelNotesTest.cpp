/*
 * Builds the application model on a test platform, checks that its notes and timer objects stay
 * the same from call to call, and follows one note from its last edit to its file on disk when the
 * notes part is ended for quitting.
 */
#include "TALVORN/launcher/notes/Notes.h"
#include "TALVORN/launcher/timer/Timer.h"
#include "TALVORN/shell/mainwindow/DestinationPageRow.h"
#include "TALVORN/shell/tools/ToolRegistration.h"
#include "tests/shell/model/AppModelTestSupport.h"

#include <QDir>
#include <QFile>

namespace talvorn::testing {
namespace {

using AppModelNotesTest = AppModelTest;

TEST_F(AppModelNotesTest, NotesAndTimerAreMadeOnceWithPagesAndQuittingWritesTheLastEdit) {
    auto model = makeModel();
    settle();
    NotesController& notes = model->notes();
    EXPECT_EQ(&model->notes(), &notes);
    EXPECT_EQ(&model->timer(), &model->timer());
    EXPECT_EQ(notes.folder(), QDir(platform.paths.applicationSupport).filePath(QStringLiteral("Notes")));
    EXPECT_TRUE(hasDestinationPage(TalvornDestination::notes));
    EXPECT_TRUE(hasDestinationPage(TalvornDestination::timer));

    const auto id = notes.addNote(QStringLiteral("before"));
    ASSERT_TRUE(id);
    notes.update(*id, QStringLiteral("typed just before quitting"));
    std::optional<QuitComponent> component = quitComponentFor(*model, QuitSlot::notes);
    ASSERT_TRUE(component && component->endForQuit);
    bool done = false;
    component->endForQuit([&done] { done = true; });
    // Nothing is waited for here, so the callback has to run before endForQuit() returns, with the
    // edit already in the file read next.
    EXPECT_TRUE(done);
    // The id from addNote() is also the note's file name in the notes folder.
    QFile file(notes.folder() + QLatin1Char('/') + *id);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("typed just before quitting"));
}

} // namespace
} // namespace talvorn::testing
