#include "TALVORN/launcher/notes/Notes.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/support/StoreFaults.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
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

INSTANTIATE_TEST_SUITE_P(Faults, NotesStoreFault, ::testing::ValuesIn(testing::everyStoreFault),
                         [](const ::testing::TestParamInfo<StoreFault>& info) { return testing::storeFaultName(info.param); });

} // namespace
} // namespace talvorn
