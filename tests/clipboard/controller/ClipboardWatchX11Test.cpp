#include "tests/clipboard/controller/ClipboardControllerFixture.h"

#include "TALVORN/clipboard/cleanpaste/CleanPasteController.h"
#include "TALVORN/clipboard/cleanpaste/CleanPasteOptions.h"
#include "TALVORN/files/shelf/ShelfFileAccess.h"
#include "TALVORN/kit/TypedReplacement.h"
#include "platform/pasteboard/PasteboardXcb.h"
#include "platform/testing/FakeApplicationIdentity.h"
#include "platform/testing/FakeKeySender.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>

namespace talvorn {
namespace {

using namespace talvorn::testing;
using Item = platform::Pasteboard::Item;

Item text(const QByteArray& bytes) {
    return Item{{{QStringLiteral("UTF8_STRING"), bytes}}};
}

// Clipboard history as the application runs it on the real X server: its own timer and the
// clipboard's announcements (no hand-made ticks), the real file identities, and the copying
// application learnt from the selection owner's client. Other clients copy on connections of their
// own, from this process: X-Resource names this process as their owner.
class ClipboardWatchX11Test : public ::testing::Test {
protected:
    platform::FakeDefaults defaults;
    std::shared_ptr<ClipboardMemoryStore> store = std::make_shared<ClipboardMemoryStore>();
    std::unique_ptr<platform::PasteboardXcb> board;
    std::unique_ptr<platform::PasteboardXcb> other;
    std::optional<ClipboardForeground> front;
    // The application each process belongs to, as the identity facility would say.
    QHash<qint64, QString> processes;
    // A capture reads `board`, `front` and `processes` on the global pool, and may still be reading
    // when the controller goes: all three stay until it ended.
    PooledWorkWait readsEnd;
    std::unique_ptr<ClipboardController> controller;

    void SetUp() override {
        if (!xDisplay())
            return;
        board = platform::PasteboardXcb::open();
        other = platform::PasteboardXcb::open();
        ASSERT_TRUE(board && other);
    }

    void start(ClipboardPreferences preferences = {}) {
        defaults.setValue(ClipboardPreferences::defaultsKey, preferences.toJson());
        auto reader = std::make_unique<ClipboardPasteboard>(
            *board, [this] { return front; },
            [this](std::optional<qint64> pid, quint32) -> std::optional<QString> {
                if (const auto found = processes.constFind(pid.value_or(0)); found != processes.constEnd())
                    return *found;
                return std::nullopt;
            });
        controller = std::make_unique<ClipboardController>(ClipboardController::Dependencies{
            defaults, store, std::make_shared<ClipboardProcessor>(std::make_shared<ShelfFileAccess>()),
            std::move(reader), *board, true, [] { return ClipboardDate::now(); }, {}});
        controller->setEnabled(true);
        ASSERT_TRUE(waitUntil([&] { return controller->isReady(); }));
        controller->startMonitoring(false);
    }

    QStringList recordedTexts() const {
        QStringList texts;
        for (const ClipboardEntry& entry : controller->library().entries)
            if (const auto* text = entry.payload.asText())
                texts.append(*text);
        return texts;
    }
    // Lets announcements and captures that are on their way settle.
    void settle(int ms = 400) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
};

TEST_F(ClipboardWatchX11Test, copiesFasterThanThePollAreEachTakenWhenAnnounced) {
    TALVORN_REQUIRE_X_SERVER();
    front = ClipboardForeground{QStringLiteral("org.test.Editor"), QStringLiteral("Editor"), 1};
    // The other client is this process: named, as the identity facility names every live process.
    processes.insert(QCoreApplication::applicationPid(), QStringLiteral("org.test.Editor"));
    start();
    // Five copies 120 ms apart, all within one poll interval: a poll would see only the last.
    QStringList copied;
    for (int i = 1; i <= 5; ++i) {
        copied.append(QStringLiteral("quick copy %1").arg(i));
        ASSERT_TRUE(other->write(text(copied.last().toUtf8())));
        settle(120);
    }
    ASSERT_TRUE(waitUntil([&] { return recordedTexts().size() == 5; }, 3000)) << recordedTexts().join(u',').toStdString();
    EXPECT_EQ(recordedTexts(), copied);
}

TEST_F(ClipboardWatchX11Test, anUnreadableCopySkipsThatCopyAndHistoryGoesOnWatching) {
    TALVORN_REQUIRE_X_SERVER();
    front = ClipboardForeground{QStringLiteral("org.test.Editor"), QStringLiteral("Editor"), 1};
    // The other client is this process: named, as the identity facility names every live process.
    processes.insert(QCoreApplication::applicationPid(), QStringLiteral("org.test.Editor"));
    start();
    QImage deep(40, 30, QImage::Format_RGBA64);
    deep.fill(QColor(10, 200, 30));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(deep.save(&buffer, "PNG"));
    const QTemporaryDir folder;
    const struct {
        const char* what;
        Item item;
    } unreadable[] = {
        {"a 16-bit PNG", Item{{{QStringLiteral("image/png"), png}}}},
        {"a list naming a missing file",
         Item{{{QStringLiteral("text/uri-list"), ("file://" + folder.path() + "/gone.txt\r\n").toUtf8()}}}},
    };
    int expected = 0;
    for (const auto& [what, item] : unreadable) {
        ASSERT_TRUE(other->write(item));
        ASSERT_TRUE(waitUntil([&] { return controller->message().has_value() && !controller->isBusy(); }, 3000)) << what;
        EXPECT_TRUE(controller->isMonitoring()) << what << ": " << controller->message()->toStdString();
        const QByteArray next = QByteArray("after ") + what;
        ASSERT_TRUE(other->write(text(next)));
        ++expected;
        ASSERT_TRUE(waitUntil([&] { return recordedTexts().size() == expected; }, 3000)) << what;
        EXPECT_EQ(recordedTexts().last(), QString::fromUtf8(next));
    }
}

TEST_F(ClipboardWatchX11Test, aCopyWithNoWindowInFrontIsCreditedToTheOwnersApplicationOrToAnUnknownOne) {
    TALVORN_REQUIRE_X_SERVER();
    // All windows minimised, or a front window that names no process; no application is left out (an
    // owner that cannot be told is otherwise never kept).
    front.reset();
    ClipboardPreferences nothingLeftOut;
    nothingLeftOut.excludedBundleIDs.clear();
    start(nothingLeftOut);
    processes.insert(QCoreApplication::applicationPid(), QStringLiteral("org.test.Notes"));
    ASSERT_TRUE(other->write(text("from notes")));
    ASSERT_TRUE(waitUntil([&] { return recordedTexts().size() == 1; }, 3000));
    EXPECT_EQ(controller->library().entries.last().context->frontmostBundleID, QStringLiteral("org.test.Notes"));

    // A program no installed application names is shown by its own name, never its identifier.
    processes.insert(QCoreApplication::applicationPid(), QStringLiteral("xclip"));
    ASSERT_TRUE(other->write(text("from a copier")));
    ASSERT_TRUE(waitUntil([&] { return recordedTexts().size() == 2; }, 3000));
    EXPECT_EQ(controller->library().entries.last().context->frontmostBundleID, QStringLiteral("local.xclip"));
    EXPECT_EQ(controller->library().entries.last().context->frontmostName, QStringLiteral("xclip"));

    processes.clear();
    ASSERT_TRUE(other->write(text("from nobody known")));
    ASSERT_TRUE(waitUntil([&] { return recordedTexts().size() == 3; }, 3000));
    const ClipboardEntry& unknown = controller->library().entries.last();
    EXPECT_EQ(unknown.context->frontmostBundleID, QString::fromLatin1(ClipboardPasteboard::unknownApplicationID));
    EXPECT_EQ(unknown.context->frontmostName, QStringLiteral("Unknown Application"));
}

TEST_F(ClipboardWatchX11Test, anExcludedCopyStaysOutThroughTheRestoreAfterAnExpansionAndThroughCleanPaste) {
    TALVORN_REQUIRE_X_SERVER();
    front = ClipboardForeground{QStringLiteral("org.test.Editor"), QStringLiteral("Editor"), 1};
    ClipboardPreferences preferences;
    preferences.excludedBundleIDs.insert(QStringLiteral("org.test.Vault"));
    start(preferences);
    const qint64 self = QCoreApplication::applicationPid();

    // A copy from an allowed application, then the restore after an expansion: not recorded again.
    processes.insert(self, QStringLiteral("org.test.Notes"));
    ASSERT_TRUE(other->write(text("the user's copy")));
    ASSERT_TRUE(waitUntil([&] { return recordedTexts().size() == 1; }, 3000));
    const double copiedAt = controller->library().entries.last().createdAt;
    platform::FakeKeySender keys;
    keys.setFocusedWindow(7);
    TypedReplacement replacement(keys, *board);
    replacement.setTiming({std::chrono::milliseconds(1), std::chrono::milliseconds(1), 3, std::chrono::milliseconds(50)});
    std::optional<TypedReplacement::Outcome> outcome;
    replacement.start({7, 3, QStringLiteral("expanded"), platform::InjectionMark::typingShortcut},
                      [&](TypedReplacement::Outcome done) { outcome = done; });
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }, 3000));
    EXPECT_EQ(board->string(), QStringLiteral("the user's copy"));
    settle();
    EXPECT_EQ(recordedTexts(), QStringList{QStringLiteral("the user's copy")});
    EXPECT_EQ(controller->library().entries.last().createdAt, copiedAt);

    // The same for a copy of the excluded application: the restored copy is still the vault's.
    processes.insert(self, QStringLiteral("org.test.Vault"));
    ASSERT_TRUE(other->write(text("vault secret")));
    settle();
    outcome.reset();
    replacement.start({7, 3, QStringLiteral("expanded"), platform::InjectionMark::typingShortcut},
                      [&](TypedReplacement::Outcome done) { outcome = done; });
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }, 3000));
    EXPECT_EQ(board->string(), QStringLiteral("vault secret"));
    settle();
    EXPECT_FALSE(recordedTexts().contains(QStringLiteral("vault secret")));

    // Clean paste on every copy leaves the vault's copy alone, so nothing of it reaches history as ours.
    platform::FakeApplicationIdentity identity;
    identity.setProcess(self, QStringLiteral("org.test.Vault"));
    CleanPasteController cleaner({defaults, *board, keys, &identity});
    controller->beforeCapture = [&cleaner] { return cleaner.beforeCaptureHook()(); };
    cleaner.setEnabled(true);
    CleanPasteOptions options;
    options.automatic = true;
    cleaner.setOptions(options);
    ASSERT_TRUE(other->write(text("https://example.org/vault?utm_source=mail")));
    settle(800);
    EXPECT_EQ(board->string(), QStringLiteral("https://example.org/vault?utm_source=mail"));
    EXPECT_EQ(recordedTexts(), QStringList{QStringLiteral("the user's copy")});

    // A cleaned copy carries its origin: even written by us, history credits it to the vault.
    ASSERT_TRUE(board->writeCarrying(text("cleaned vault text"), self));
    settle();
    EXPECT_EQ(recordedTexts(), QStringList{QStringLiteral("the user's copy")});
}

} // namespace
} // namespace talvorn
