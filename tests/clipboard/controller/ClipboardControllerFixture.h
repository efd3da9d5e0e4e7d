#pragma once

#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "TALVORN/clipboard/controller/ClipboardPasteboard.h"
#include "TALVORN/clipboard/store/ClipboardMemoryStore.h"
#include "TALVORN/clipboard/store/ClipboardProcessor.h"
#include "TALVORN/vocabulary/ShelfFileAccessing.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakePasteboard.h"
#include "tests/clipboard/store/ClipboardFixtures.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace talvorn::testing {

// File references made from the path alone.
class PathFileAccess final : public ShelfFileAccessing {
public:
    std::expected<ShelfFileReference, ShelfError> makeReference(const QString& path) override {
        return fileReference(path, qHash(path) | 1);
    }
    std::expected<QString, ShelfError> resolve(const ShelfFileReference& reference) override {
        return reference.lastKnownPath;
    }
};

// The controller on fakes: an in-memory store and clipboard, a clock the test moves, the application in
// front and the clipboard owner's application set by the test. No timer: ticks are the test's.
class ClipboardControllerFixture : public ::testing::Test {
protected:
    platform::FakeDefaults defaults;
    std::shared_ptr<ClipboardMemoryStore> store = std::make_shared<ClipboardMemoryStore>();
    // When set, the controller saves here instead of `store`.
    std::shared_ptr<ClipboardStoring> storage;
    std::chrono::milliseconds unsavedRetry = ClipboardController::unsavedRetryInterval;
    platform::FakePasteboard board;
    double now = fixtureNow;
    std::optional<ClipboardForeground> front = ClipboardForeground{QStringLiteral("org.gnome.TextEditor"),
                                                                   QStringLiteral("Text Editor"), 500};
    QHash<qint64, QString> processes;
    // What the identity tells of an owner process beyond a bare name: what ran its copier, or that
    // nothing tells who did.
    QHash<qint64, platform::CopierIdentity> copiers;
    QHash<QString, QString> names;
    // Exclusions that may copy through copiers for others (a script, a terminal program).
    QSet<QString> copyingThroughCopiers;
    std::optional<ClipboardHistoryKey> key = ClipboardHistoryKey{QByteArray(32, 'k')};
    // A capture reads `board`, `processes` and `front` on the global pool; a test whose wait for it
    // failed, or that replaced the controller meanwhile, leaves that read running.
    PooledWorkWait readsEnd;
    ClipboardPasteboard* reader = nullptr;
    std::unique_ptr<ClipboardController> controller;

    void makeController() {
        auto made = std::make_unique<ClipboardPasteboard>(
            board, [this] { return front; },
            [this](std::optional<qint64> pid, quint32) -> std::optional<platform::CopierIdentity> {
                if (pid && copiers.contains(*pid))
                    return copiers.value(*pid);
                if (pid && processes.contains(*pid))
                    return platform::CopierIdentity(processes.value(*pid));
                return std::nullopt;
            },
            [this](const QString& id) { return names.contains(id) ? std::optional(names.value(id)) : std::nullopt; },
            [this](const QString& id) { return copyingThroughCopiers.contains(id); });
        reader = made.get();
        controller = std::make_unique<ClipboardController>(ClipboardController::Dependencies{
            defaults, storage ? storage : store, std::make_shared<ClipboardProcessor>(std::make_shared<PathFileAccess>()),
            std::move(made), board, false, [this] { return now; },
            [this](bool) {
                using Result = ClipboardController::KeyResult;
                return QtFuture::makeReadyFuture(key ? Result(*key) : Result(std::unexpected(ClipboardError::of(ClipboardError::Kind::library))));
            },
            unsavedRetry});
    }

public:
    static bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000) {
        return testing::waitUntil(condition, timeoutMs);
    }
protected:
    static void wait(const ClipboardController::Job& job) {
        if (job) {
            ASSERT_TRUE(waitUntil([&] { return job->isFinished(); }));
        }
    }
    // History on and loaded, watching the clipboard.
    void startWatching() {
        if (!controller)
            makeController();
        controller->setEnabled(true);
        wait(controller->task());
        ASSERT_TRUE(controller->isReady()) << controller->message().value_or(QString()).toStdString();
        controller->startMonitoring(true);
        ASSERT_TRUE(controller->isMonitoring());
    }
    // One tick and the capture it starts.
    void tick() { wait(controller->pollPasteboard()); }
    void copyText(const QString& text, std::optional<qint64> owner = std::nullopt) {
        board.copyElsewhere(platform::Pasteboard::Item{{{QStringLiteral("UTF8_STRING"), text.toUtf8()}}}, 0, owner);
    }
    QStringList texts() const {
        QStringList list;
        for (const ClipboardEntry& entry : controller->library().entries)
            list.append(entry.payload.asText() ? *entry.payload.asText() : entry.title);
        return list;
    }
    QString message() const { return controller->message().value_or(QString()); }
};

} // namespace talvorn::testing
