/*
 * Exercises a snippet library against fake settings, keyboard and clipboard objects, so that
 * storage, refusals and typing shortcuts can be checked without a real system. The fixture owns
 * the fakes and each test builds its library on them, which lets a second library in the same test
 * read back what the first one stored. Tests that expect a refusal also check that the library,
 * the stored bytes or the clipboard kept their earlier state. Removal and import are followed
 * through to the recovery copy, which holds the bytes they replaced.
 */
#include "TALVORN/clipboard/snippets/SnippetLibrary.h"

#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeKeyListener.h"
#include "platform/testing/FakeKeySender.h"
#include "platform/testing/FakePasteboard.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Each call makes a new id, so two snippets with the same title are still different snippets. The
// text is derived from the title: "Sig" gives "Text of Sig".
TextSnippet snippet(const QString& title, std::optional<QString> abbreviation = std::nullopt) {
    return TextSnippet{QUuid::createUuid(), title, {}, QStringLiteral("Text of ") + title, std::move(abbreviation)};
}

class SnippetLibraryTest : public ::testing::Test {
protected:
    // A later call in the same test acts like a restart, because the new library reads the same
    // defaults.
    std::unique_ptr<SnippetLibrary> make(bool enabled = true) {
        auto library = std::make_unique<SnippetLibrary>(defaults, SnippetExpander::Dependencies{listener, keys, pasteboard});
        library->setEnabled(enabled);
        return library;
    }
    // A key that was never written reads as an empty array here, the same as an empty value.
    QByteArray stored() const { return defaults.data(QString::fromLatin1(SnippetLibrary::key)).value_or(QByteArray()); }

    // The libraries are locals of the test bodies, so they are destroyed before these fakes.
    platform::FakeDefaults defaults;
    platform::FakeKeyListener listener;
    platform::FakeKeySender keys;
    platform::FakePasteboard pasteboard;
};

TEST_F(SnippetLibraryTest, StartsEmptyAndReadyAndStoresEveryChange) {
    auto library = make();
    EXPECT_TRUE(library->snippets().isEmpty());
    EXPECT_EQ(library->runtimeState(), ModuleRuntimeState::ready);
    const TextSnippet first = snippet(QStringLiteral("First"));
    // With std::nullopt as its second argument, save adds a new snippet; an edit passes the
    // version it started from instead.
    ASSERT_TRUE(library->save(first, std::nullopt));
    auto reread = make();
    EXPECT_EQ(reread->snippets(), QList<TextSnippet>{first});
}

TEST_F(SnippetLibraryTest, AnUnreadableStoreIsPreservedAndRefusesSavesUntilAnImportReplacesIt) {
    // The broken bytes have to be in place before make(), since the library is already in recovery
    // when make() returns.
    defaults.setValue(QString::fromLatin1(SnippetLibrary::key), QByteArrayLiteral("{broken"));
    int stateChanges = 0;
    auto library = make();
    // Set after make(), so the count leaves out the failure found while loading.
    library->setOnStateChanged([&] { ++stateChanges; });
    EXPECT_TRUE(library->needsRecovery());
    EXPECT_EQ(library->runtimeState(), ModuleRuntimeState::failed);
    EXPECT_EQ(library->message(), SnippetError::recoveryRequired().message);
    EXPECT_EQ(library->save(snippet(QStringLiteral("A")), std::nullopt).error(), SnippetError::recoveryRequired());
    // The export hands out the unreadable bytes unchanged, so the user can still get at them while
    // saving is refused.
    EXPECT_EQ(*library->exportData(), QByteArrayLiteral("{broken"));
    EXPECT_EQ(stored(), QByteArrayLiteral("{broken"));

    const TextSnippet imported = snippet(QStringLiteral("Imported"));
    ASSERT_TRUE(library->importArchive(SnippetArchive{1, {imported}}));
    EXPECT_FALSE(library->needsRecovery());
    EXPECT_EQ(library->recoveryCopy(), QByteArrayLiteral("{broken"));
    ASSERT_EQ(library->snippets().size(), 1);
    EXPECT_EQ(library->snippets().first().title, imported.title);
    // An import gives the snippet a new id, so title and id are compared separately and not the
    // whole snippet.
    EXPECT_NE(library->snippets().first().id, imported.id);
    // One notification in total: the refused save and the export add none, and the import that
    // ends recovery adds one.
    EXPECT_EQ(stateChanges, 1);
}

TEST_F(SnippetLibraryTest, ASecondEditorOfTheSameSnippetIsToldItChanged) {
    auto library = make();
    const TextSnippet original = snippet(QStringLiteral("Sig"));
    ASSERT_TRUE(library->save(original, std::nullopt));
    TextSnippet first = original;
    first.title = QStringLiteral("First edit");
    TextSnippet second = original;
    second.title = QStringLiteral("Second edit");
    ASSERT_TRUE(library->save(first, original));
    // The first save replaced the stored snippet, so "original" no longer matches it. Saving or
    // removing on that outdated base is refused, which keeps the first edit from being lost.
    EXPECT_EQ(library->save(second, original).error(), SnippetError::changed());
    EXPECT_EQ(library->remove(original).error(), SnippetError::changed());
    // Here the base is current, but the snippet to save has a different id, so it isn't an edit of
    // that base.
    EXPECT_EQ(library->save(snippet(QStringLiteral("dup")), first).error(), SnippetError::changed());
}

TEST_F(SnippetLibraryTest, RefusesWhatWouldBreakTheLibraryAndStoresNothing) {
    auto library = make();
    ASSERT_TRUE(library->save(snippet(QStringLiteral("A"), QStringLiteral(";a")), std::nullopt));
    const QByteArray before = stored();
    EXPECT_EQ(library->save(snippet(QStringLiteral("B"), QStringLiteral(";a")), std::nullopt).error(), SnippetError::invalidArchive());
    // One snippet is already saved, so 199 more bring the library to exactly 200, the most it
    // accepts.
    for (int i = 1; i < 200; ++i)
        ASSERT_TRUE(library->save(snippet(QStringLiteral("S%1").arg(i)), std::nullopt));
    EXPECT_EQ(library->save(snippet(QStringLiteral("201st")), std::nullopt).error(), SnippetError::invalidArchive());
    EXPECT_EQ(library->snippets().size(), 200);
    EXPECT_NE(stored(), before);
}

TEST_F(SnippetLibraryTest, RemovingKeepsTheLibraryBeforeTheRemovalAsRecoveryCopy) {
    auto library = make();
    const TextSnippet a = snippet(QStringLiteral("A"));
    const TextSnippet b = snippet(QStringLiteral("B"));
    ASSERT_TRUE(library->save(a, std::nullopt));
    ASSERT_TRUE(library->save(b, std::nullopt));
    // Taken after both saves and right before the removal, so these are the exact bytes the
    // recovery copy must hold.
    const QByteArray beforeRemoval = stored();
    ASSERT_TRUE(library->remove(a));
    EXPECT_EQ(library->recoveryCopy(), beforeRemoval);
    EXPECT_EQ(library->snippets(), QList<TextSnippet>{b});
}

TEST_F(SnippetLibraryTest, AnImportThatWouldOverflowChangesNothing) {
    auto library = make();
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(library->save(snippet(QStringLiteral("S%1").arg(i)), std::nullopt));
    // The removal leaves 59 snippets and fills the recovery copy, so the refused import has
    // something it could overwrite.
    ASSERT_TRUE(library->remove(library->snippets().first()));
    const auto recovery = library->recoveryCopy();
    SnippetArchive big;
    for (int i = 0; i < 150; ++i)
        big.snippets.append(snippet(QStringLiteral("I%1").arg(i)));
    // 59 saved and 150 imported would make 209, over the limit of 200. The import is refused whole
    // and not filled up to the limit.
    EXPECT_EQ(library->importArchive(big).error(), SnippetError::invalidArchive());
    EXPECT_EQ(library->snippets().size(), 59);
    EXPECT_EQ(library->recoveryCopy(), recovery);
}

// A backup of this very library holds the abbreviations it already has: the import changes nothing
// and says which abbreviation clashes, not that the file is invalid.
TEST_F(SnippetLibraryTest, AnImportWhoseAbbreviationIsTakenChangesNothingAndNamesTheClash) {
    auto library = make();
    ASSERT_TRUE(library->save(snippet(QStringLiteral("Day"), QStringLiteral(";dd")), std::nullopt));
    ASSERT_TRUE(library->save(snippet(QStringLiteral("Sig")), std::nullopt));
    const auto before = library->snippets();
    const QByteArray kept = stored();
    const auto recovery = library->recoveryCopy();
    // Only "Date line" clashes. "Thanks" comes first and would fit, yet it must not be added
    // either.
    const auto refused = library->importArchive(
        SnippetArchive{1, {snippet(QStringLiteral("Thanks")), snippet(QStringLiteral("Date line"), QStringLiteral(";dd"))}});
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message,
              QStringLiteral("\u201CDate line\u201D in this file uses the abbreviation ;dd, which the saved text \u201CDay\u201D "
                             "already has. Nothing was imported; change one of the two abbreviations and import again."));
    EXPECT_EQ(library->snippets(), before);
    EXPECT_EQ(stored(), kept);
    EXPECT_EQ(library->recoveryCopy(), recovery);
    // Without the clash the same file goes in whole.
    ASSERT_TRUE(library->importArchive(SnippetArchive{1, {snippet(QStringLiteral("Thanks")), snippet(QStringLiteral("Date line"), QStringLiteral(";dl"))}}));
    EXPECT_EQ(library->snippets().size(), 4);
}

TEST_F(SnippetLibraryTest, CopiesWithinTheLimitAndAFailedCopyLeavesTheClipboardAsItWas) {
    auto library = make();
    // Gives the clipboard content from outside the library, so that a failed copy has something to
    // destroy.
    pasteboard.copyTextElsewhere(QStringLiteral("user's"));
    EXPECT_EQ(library->copy(QString(), pasteboard).error(), SnippetError::invalidTemplate());
    // One character over the limit; the copy of 262144 characters further down is accepted.
    EXPECT_EQ(library->copy(QString(262145, u'a'), pasteboard).error(), SnippetError::invalidTemplate());
    pasteboard.refuseWrites(true);
    EXPECT_EQ(library->copy(QStringLiteral("hi"), pasteboard).error(), SnippetError::copyFailed());
    EXPECT_EQ(pasteboard.string(), QStringLiteral("user's"));
    pasteboard.refuseWrites(false);
    ASSERT_TRUE(library->copy(QString(262144, u'a'), pasteboard));
    EXPECT_EQ(pasteboard.string()->size(), 262144);
    // "hi" is a valid text and the clipboard accepts writes again, so the refusal can come only
    // from the module being off.
    library->setEnabled(false);
    EXPECT_EQ(library->copy(QStringLiteral("hi"), pasteboard).error(), SnippetError::disabled());
}

TEST_F(SnippetLibraryTest, RequestsChangeTheGenerationEachTimeAndAreClearedWhenSwitchedOff) {
    auto library = make();
    const TextSnippet a = snippet(QStringLiteral("A"));
    ASSERT_TRUE(library->save(a, std::nullopt));
    library->requestSnippet(a.id);
    const QUuid first = library->requestGeneration();
    // Asking for the same snippet again leaves the id as it was, so only the new generation tells
    // the second request from the first.
    library->requestSnippet(a.id);
    EXPECT_NE(library->requestGeneration(), first);
    EXPECT_EQ(library->requestedSnippetID(), a.id);
    const QUuid second = library->requestGeneration();
    // An id that isn't in the library is ignored and doesn't use up a generation.
    library->requestSnippet(QUuid::createUuid());
    EXPECT_EQ(library->requestGeneration(), second);
    library->setEnabled(false);
    EXPECT_FALSE(library->requestedSnippetID());
    library->requestSnippet(a.id);
    EXPECT_FALSE(library->requestedSnippetID());
}

TEST_F(SnippetLibraryTest, ADuplicateOfASnippetWithAnAbbreviationGetsAFreeOneAndSaves) {
    auto library = make();
    const TextSnippet sig = snippet(QStringLiteral("Sig"), QStringLiteral(";sig"));
    ASSERT_TRUE(library->save(sig, std::nullopt));
    ASSERT_TRUE(library->save(snippet(QStringLiteral("Other"), QStringLiteral(";sig2")), std::nullopt));
    // ";sig" belongs to the source and ";sig2" to "Other", so the first free number is 3.
    const TextSnippet copy = SnippetLibrary::duplicateOf(sig, library->snippets());
    EXPECT_EQ(copy.title, QStringLiteral("Sig Copy"));
    EXPECT_EQ(copy.abbreviation, QStringLiteral(";sig3"));
    EXPECT_TRUE(library->save(copy, std::nullopt));

    // At 80 characters the title has no room for " Copy" and stays as it is. The abbreviation has
    // 1 + 31 = 32 characters and no room for a number, so the copy goes without one.
    const TextSnippet longest = snippet(QString(80, u'T'), QStringLiteral(";") + QString(31, u'a'));
    const TextSnippet longCopy = SnippetLibrary::duplicateOf(longest, {longest});
    EXPECT_EQ(longCopy.title, QString(80, u'T'));
    EXPECT_FALSE(longCopy.abbreviation);
}

TEST_F(SnippetLibraryTest, TypingShortcutsFollowTheModuleTheSettingsAndTheRecoveryState) {
    auto library = make();
    // Switching expansion on isn't enough: without an abbreviation there is nothing to listen for.
    // The save below starts it with no further call.
    library->setExpansion({true, SnippetExpansionTrigger::immediately});
    EXPECT_EQ(library->expansionStatus(), SnippetExpander::Status::noAbbreviations);
    ASSERT_TRUE(library->save(snippet(QStringLiteral("Sig"), QStringLiteral(";sig")), std::nullopt));
    EXPECT_EQ(library->expansionStatus(), SnippetExpander::Status::running);
    EXPECT_EQ(listener.liveHandles(), 1);
    library->setEnabled(false);
    EXPECT_EQ(library->expansionStatus(), SnippetExpander::Status::off);
    // Switching off must also give the keyboard listener back, not just report a different status.
    EXPECT_EQ(listener.liveHandles(), 0);

    // The value is replaced behind the library's back, so load() is needed to make it read the
    // store again. The module is on, but the unreadable store keeps expansion off until the
    // import.
    defaults.setValue(QString::fromLatin1(SnippetLibrary::key), QStringLiteral("not data"));
    library->setEnabled(true);
    library->load();
    EXPECT_EQ(library->expansionStatus(), SnippetExpander::Status::off);
    ASSERT_TRUE(library->importArchive(SnippetArchive{1, {snippet(QStringLiteral("S"), QStringLiteral(";s1"))}}));
    EXPECT_EQ(library->expansionStatus(), SnippetExpander::Status::running);

    auto reread = make();
    // The new library gets no setExpansion call, so its preferences come from the store. The extra
    // parentheses keep the macro from splitting the braced value at its comma.
    EXPECT_EQ(reread->expansion(), (SnippetExpansionPreferences{true, SnippetExpansionTrigger::immediately}));
}

} // namespace
} // namespace talvorn
