/*
 * Checks what a snippet library does when its settings store can't write. The parameterised test
 * runs a real SQLite store under each listed fault: the store holds on to the refused change, the
 * library reports it, and after the fault is lifted a retry puts it on disk for a fresh store to
 * read. The plain test uses a fake store that drops the write, where the save itself has to fail.
 */
#include "TALVORN/clipboard/snippets/SnippetLibrary.h"
#include "platform/defaults/DefaultsSqlite.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeKeyListener.h"
#include "platform/testing/FakeKeySender.h"
#include "platform/testing/FakePasteboard.h"
#include "tests/support/StoreFaults.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using testing::StoreFault;
using testing::StoreFaultScope;

class SnippetStoreFault : public ::testing::TestWithParam<StoreFault> {
protected:
    // Takes the store as an argument because the test opens the same folder twice, once under the
    // fault and once afterwards.
    std::unique_ptr<SnippetLibrary> make(platform::Defaults& defaults) {
        auto library = std::make_unique<SnippetLibrary>(defaults, SnippetExpander::Dependencies{listener, keys, pasteboard});
        library->setEnabled(true);
        return library;
    }

    platform::FakeKeyListener listener;
    platform::FakeKeySender keys;
    platform::FakePasteboard pasteboard;
};

// Saved texts live in the settings database: one saved while the disk refuses it stays listed, the
// page says it is not on disk yet (never that it is saved), and it is on disk once the fault goes.
TEST_P(SnippetStoreFault, aSavedTextTheDiskRefusedStaysListedSaidAndIsSavedWhenTheFaultGoes) {
    const QString folder = testing::temporaryFolder() + QStringLiteral("/TALVORN");
    // A short-lived store writes an unrelated value first, so the settings are already in use when
    // the fault begins.
    const QString database = folder + QStringLiteral("/settings.sqlite3");
    { platform::DefaultsSqlite(folder).setValue(QStringLiteral("talvorn.unrelated"), true); }
    const TextSnippet text{QUuid::createUuid(), QStringLiteral("Address"), {}, QStringLiteral("1 Main Street"), std::nullopt};
    // Declared before the store, so the store is opened with the fault already in force.
    StoreFaultScope fault(GetParam(), folder, database);
    auto defaults = std::make_unique<platform::DefaultsSqlite>(folder);
    {
        // The inner block destroys the library before the store it uses is reset.
        auto library = make(*defaults);
        // The save succeeds although the disk refused it, because the store keeps the change and
        // reports it through unsavedChanges().
        ASSERT_OK(library->save(text, std::nullopt));
        EXPECT_EQ(library->snippets(), QList<TextSnippet>{text});
        const auto unsaved = defaults->unsavedChanges();
        ASSERT_TRUE(unsaved.has_value()) << "the refusal is said";
        EXPECT_EQ(library->message(), SnippetError::unsavedMessage(unsaved->message));

        // A notification alone must not clear the message; the library has to find that the store
        // has nothing unsaved left.
        library->settingsSaveChanged();
        EXPECT_TRUE(library->message().has_value()) << "still unsaved, still said";
        fault.lift();
        ASSERT_OK(defaults->saveUnsavedChanges());
        EXPECT_FALSE(defaults->unsavedChanges().has_value());
        // The retry went straight to the store, so the library is told to look again.
        library->settingsSaveChanged();
        EXPECT_FALSE(library->message().has_value()) << "once on disk, no longer said to be unsaved";
    }
    // Closing the first store means the text read below can come only from disk, not from memory.
    defaults.reset();
    platform::DefaultsSqlite later(folder);
    EXPECT_EQ(make(later)->snippets(), QList<TextSnippet>{text});
}

// Runs the test once per fault and puts the fault's name in the test name, so a failure shows
// which one caused it.
INSTANTIATE_TEST_SUITE_P(Faults, SnippetStoreFault, ::testing::ValuesIn(testing::everyStoreFault),
                         [](const ::testing::TestParamInfo<StoreFault>& info) { return testing::storeFaultName(info.param); });

// A store that drops what it refuses leaves the library as it was, and the save says why.
TEST(SnippetStoreDropped, aSaveTheStoreDroppedIsRefusedWithItsSentenceAndChangesNothing) {
    platform::FakeDefaults defaults;
    platform::FakeKeyListener listener;
    platform::FakeKeySender keys;
    platform::FakePasteboard pasteboard;
    SnippetLibrary library(defaults, SnippetExpander::Dependencies{listener, keys, pasteboard});
    library.setEnabled(true);
    // Set after the library is enabled, so the save is what meets the refusal.
    defaults.failWrites(platform::PlatformError{QStringLiteral("The disk is full.")});
    const auto saved =
        library.save(TextSnippet{QUuid::createUuid(), QStringLiteral("A"), {}, QStringLiteral("B"), std::nullopt}, std::nullopt);
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().kind, SnippetError::Kind::notSaved);
    // Only the start is compared, as the library may add its own words after the store's reason.
    EXPECT_TRUE(saved.error().message.startsWith(QStringLiteral("The disk is full."))) << saved.error().message.toStdString();
    EXPECT_TRUE(library.snippets().isEmpty());
}

} // namespace
} // namespace talvorn
