#include "TALVORN/launcher/notes/Notes.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/support/StoreFaults.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using testing::StoreFault;
using testing::StoreFaultScope;

QStringList textsIn(const QString& folder) {
    QStringList texts;
    QDirIterator it(folder, {QStringLiteral("*.md")}, QDir::Files);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            texts.append(QString::fromUtf8(file.readAll()));
    }
    return texts;
}

class NotesStoreFault : public ::testing::TestWithParam<StoreFault> {};

// An edit typed while the disk refuses it stays in the note, is said to be unsaved on the page, and
// reaches the disk once the fault goes, by the retry alone; nothing says saved that is not.
TEST_P(NotesStoreFault, anEditTheDiskRefusesIsKeptSaidAndSavedWhenTheFaultGoes) {
    QTemporaryDir home;
    const QString folder = home.path() + QStringLiteral("/Notes");
    platform::FakeDefaults defaults;
    NotesController notes(folder, NotesController::Dependencies{defaults, nullptr, nullptr, {}});
    const auto id = notes.addNote(QStringLiteral("Shopping\nmilk"));
    ASSERT_TRUE(id);
    const QString file = folder + u'/' + *id;

    StoreFaultScope fault(GetParam(), folder, file);
    notes.update(*id, QStringLiteral("Shopping\nmilk\neggs"));
    notes.flushSaves();
    const bool onDisk = textsIn(folder).contains(QStringLiteral("Shopping\nmilk\neggs"));
    if (!onDisk) {
        EXPECT_TRUE(notes.unsavedNotes().contains(*id));
        EXPECT_TRUE(notes.hasPendingSaves()) << "quitting writes it once more";
        EXPECT_TRUE(notes.message().value_or(QString()).startsWith(QStringLiteral("Changes to “%1” aren't saved yet: ").arg(*id)))
            << notes.message().value_or(QString()).toStdString();
    } else {
        EXPECT_TRUE(notes.unsavedNotes().isEmpty()) << "saved, so not said to be unsaved";
    }
    EXPECT_EQ(notes.note(*id) ? notes.note(*id)->text : QString(), QStringLiteral("Shopping\nmilk\neggs"))
        << "the edit stays in the note";
    // The full disk and the read-only folder must be refused; anything else may be saved at once.
    if (GetParam() == StoreFault::fullDisk || GetParam() == StoreFault::readOnlyFolder) {
        EXPECT_FALSE(onDisk);
    }

    fault.lift();
    ASSERT_TRUE(testing::waitUntil([&] { return notes.unsavedNotes().isEmpty(); },
                                   int(NotesController::retryDelay.count()) * 4))
        << "the retry writes it";
    EXPECT_FALSE(notes.message().value_or(QString()).contains(QStringLiteral("aren't saved"))) << "the warning goes";
    EXPECT_TRUE(textsIn(folder).contains(QStringLiteral("Shopping\nmilk\neggs")));
}

// A new note the disk refuses keeps its text, is said on the page and to Home, and is created by the
// retry alone once the fault goes; the folder holds it whole then, once.
TEST_P(NotesStoreFault, aNewNoteTheDiskRefusesIsKeptSaidAndCreatedWhenTheFaultGoes) {
    QTemporaryDir home;
    const QString folder = home.path() + QStringLiteral("/Notes");
    platform::FakeDefaults defaults;
    NotesController notes(folder, NotesController::Dependencies{defaults, nullptr, nullptr, {}});
    ASSERT_TRUE(notes.addNote(QStringLiteral("Shopping\nmilk")));
    const QString text = QStringLiteral("Call the plumber\nabout the boiler");
    int told = 0;
    QObject::connect(&notes, &NotesController::unsavedChanged, &notes, [&told] { ++told; });

    StoreFaultScope fault(GetParam(), folder, folder + QStringLiteral("/Shopping.md"));
    const auto id = notes.addNote(text);
    // A folder made read-only is made the user's own again (0700) by the private-folder rule before
    // the note is created, so only the full disk must refuse it.
    if (GetParam() == StoreFault::fullDisk) {
        EXPECT_FALSE(id) << "the fault must refuse the file";
    }
    if (!id) {
        EXPECT_EQ(notes.waitingNotes(), QStringList{text}) << "the text is kept";
        EXPECT_TRUE(notes.hasPendingSaves()) << "quitting tries once more";
        EXPECT_TRUE(notes.unsavedFailure().value_or(QString()).startsWith(QStringLiteral("A new note isn't saved in %1 yet: ").arg(folder)))
            << notes.unsavedFailure().value_or(QString()).toStdString();
        EXPECT_EQ(notes.message(), notes.unsavedFailure()) << "the page says it too";
        EXPECT_EQ(told, 1);
        EXPECT_FALSE(textsIn(folder).contains(text));
    } else {
        EXPECT_FALSE(notes.unsavedFailure()) << "saved, so not said to be unsaved";
    }

    fault.lift();
    ASSERT_TRUE(testing::waitUntil([&] { return notes.waitingNotes().isEmpty() && !notes.unsavedFailure(); },
                                   int(NotesController::retryDelay.count()) * 4))
        << "the retry creates it";
    EXPECT_EQ(textsIn(folder).count(text), 1);
    const auto made = std::find_if(notes.notes().cbegin(), notes.notes().cend(),
                                   [&text](const Note& note) { return note.text == text; });
    EXPECT_NE(made, notes.notes().cend()) << "the page lists it";
    EXPECT_FALSE(notes.message().value_or(QString()).contains(QStringLiteral("isn't saved"))) << "the warning goes";
}

INSTANTIATE_TEST_SUITE_P(Faults, NotesStoreFault, ::testing::ValuesIn(testing::everyStoreFault),
                         [](const ::testing::TestParamInfo<StoreFault>& info) { return testing::storeFaultName(info.param); });

} // namespace
} // namespace talvorn
