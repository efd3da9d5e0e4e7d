/*
 * Runs clipboard history against a live X server, with copies made by other X clients and pastes
 * that land in real windows. The base fixture joins an XCB pasteboard, an in-memory store and a
 * controller; a test changes the clipboard, waits until the pasteboard's change count moves, then
 * polls once and waits for the capture to finish. The derived fixture adds key sending, lookup of
 * the front process and the picker, so a chosen record travels from the library to the clipboard
 * and on into the focused window. The order matters throughout: a poll made before the change has
 * been noticed has nothing to capture, and a key sent before the copy job ends would paste the
 * earlier text. Without an X display the fixtures stay unbuilt, so each test checks for the server
 * before it touches them.
 */
#include "tests/clipboard/controller/ClipboardControllerFixture.h"

#include "TALVORN/clipboard/controller/ClipboardCopy.h"
#include "TALVORN/clipboard/controller/ClipboardPasteSequence.h"
#include "TALVORN/shortcuts/GlobalShortcutRegistry.h"
#include "TALVORN/clipboard/picker/ClipboardPickerController.h"
#include "platform/input/InjectionLedger.h"
#include "platform/input/KeySenderXtest.h"
#include "platform/instances/RunningApplicationsProc.h"
#include "platform/x11/XcbEventDispatcher.h"
#include "platform/pasteboard/PasteboardXcb.h"
#include "platform/testing/FakeHotKeys.h"
#include "tests/clipboard/snippets/XtermTyping.h"
#include "tests/support/TestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace talvorn {
namespace {

using namespace talvorn::testing;

// Clipboard history on the real X server: other clients copy with xclip (or their own connection),
// history reads on its own connection; pasting goes into an xterm.
class ClipboardHistoryX11Test : public ::testing::Test {
protected:
    platform::FakeDefaults defaults;
    std::shared_ptr<ClipboardMemoryStore> store = std::make_shared<ClipboardMemoryStore>();
    std::unique_ptr<platform::PasteboardXcb> board;
    // A capture reads `board` on the global pool, and may still be reading when the controller goes.
    PooledWorkWait readsEnd;
    // Members are destroyed in reverse order, so the controller goes first, then `readsEnd`, and
    // `board` last. Keep this declaration order, since captures read the board.
    std::unique_ptr<ClipboardController> controller;
    QTemporaryDir folder;
    QList<QProcess*> owners;

    void SetUp() override {
        // Leaves `board` and `controller` null. The X server check at the top of each test has to
        // come before any use of them.
        if (!xDisplay())
            return;
        board = platform::PasteboardXcb::open();
        ASSERT_TRUE(board);
        // The source application is a fixed one, so what history sees as the origin of a copy does
        // not depend on which window is in front.
        auto reader = std::make_unique<ClipboardPasteboard>(*board, [] {
            return std::optional(ClipboardForeground{QStringLiteral("org.test.Editor"), QStringLiteral("Editor"), 1});
        });
        controller = std::make_unique<ClipboardController>(ClipboardController::Dependencies{
            defaults, store, std::make_shared<ClipboardProcessor>(std::make_shared<PathFileAccess>()), std::move(reader),
            *board, false, [] { return ClipboardDate::now(); }, {}});
        controller->setEnabled(true);
        // Enabling does not make the controller ready at once. Monitoring starts only after the
        // store has had its turn.
        ASSERT_TRUE(ClipboardControllerFixture::waitUntil([&] { return controller->isReady(); }));
        controller->startMonitoring(false);
    }
    void TearDown() override {
        // The processes have no Qt parent, so this loop is what frees them. The two-second limit
        // keeps a stuck process from holding up the run.
        for (QProcess* owner : owners) {
            owner->kill();
            owner->waitForFinished(2000);
            delete owner;
        }
    }

    // xclip owns the clipboard with `bytes` under `type` until another copy replaces it.
    void xclip(const QString& type, const QByteArray& bytes) {
        // Read before the process starts. Taken later, the count could already include the new
        // copy, and the wait below would run out although the copy had arrived.
        const qint64 before = board->changeCount();
        auto* process = new QProcess;
        // Listed before the start is checked, so TearDown also frees a process that failed to
        // start.
        owners.append(process);
        process->start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                                 QStringLiteral("-t"), type, QStringLiteral("-i")});
        ASSERT_TRUE(process->waitForStarted(5000));
        process->write(bytes);
        // xclip reads its input to the end before it takes the selection, so without this the
        // change count would not move.
        process->closeWriteChannel();
        ASSERT_TRUE(ClipboardControllerFixture::waitUntil([&] { return board->changeCount() != before; }));
    }
    // One tick, and the capture until it ends.
    void capture() {
        // Call this once for each change already seen on `board`. The poll must return a job,
        // which also holds for a copy that history then declines: the concealed copies below get a
        // job but no record.
        const auto job = controller->pollPasteboard();
        ASSERT_TRUE(job);
        ASSERT_TRUE(ClipboardControllerFixture::waitUntil([&] { return job->isFinished(); }));
    }
};

TEST_F(ClipboardHistoryX11Test, copiesByAnotherClientAreRecordedWithTheirKinds) {
    TALVORN_REQUIRE_X_SERVER();
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("xclip is not installed (scripts/install-deps installs it).");
    // Large enough that xclip sends it in increments.
    QImage picture(800, 600, QImage::Format_RGB32);
    // Random pixels hardly compress, so the PNG stays near the raw 800 × 600 × 3 = 1,440,000
    // bytes. A plain picture would shrink to a few kilobytes and miss the size checked below. The
    // mask sets the top byte, which is opaque alpha.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, QRandomGenerator::global()->generate() | 0xff000000u);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    ASSERT_GT(png.size(), 300'000);

    // The order of the rows matters: each copy is appended to the library, so row n becomes entry
    // n, and the image is looked up by its index afterwards.
    const struct {
        QString type;
        QByteArray bytes;
        ClipboardKind kind;
    } copies[] = {
        {QStringLiteral("UTF8_STRING"), QByteArrayLiteral("words from xclip"), ClipboardKind::text},
        {QStringLiteral("UTF8_STRING"), QByteArrayLiteral("https://example.org/from/xclip"), ClipboardKind::link},
        {QStringLiteral("image/png"), png, ClipboardKind::image},
        {QStringLiteral("text/uri-list"), QByteArrayLiteral("file:///etc/hostname\r\nfile:///etc/passwd\r\n"),
         ClipboardKind::files},
    };
    for (const auto& [type, bytes, kind] : copies) {
        xclip(type, bytes);
        capture();
        // Stops before `last()` is called on an empty list, and prints the controller's message as
        // the likely reason.
        ASSERT_FALSE(controller->library().entries.isEmpty()) << controller->message().value_or(QString()).toStdString();
        EXPECT_EQ(controller->library().entries.last().payload.kind(), kind)
            << type.toStdString() << ": " << controller->message().value_or(QString()).toStdString();
    }
    EXPECT_EQ(controller->library().entries.size(), 4);
    // Index 2 is the third row, after the text and the link. The width shows that the picture was
    // read whole enough to know its size.
    const ClipboardImage* image = controller->library().entries[2].payload.asImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 800);
}

TEST_F(ClipboardHistoryX11Test, aCopyMarkedConcealedByAnotherClientIsNotRecorded) {
    TALVORN_REQUIRE_X_SERVER();
    // Another client on a connection of its own, offering the text with the password manager's hint.
    auto other = platform::PasteboardXcb::open();
    ASSERT_TRUE(other);
    const qint64 before = board->changeCount();
    // One item offered under two types: the text itself and the mark beside it. Both belong to the
    // same copy, so the capture can see the mark when it meets the text.
    ASSERT_TRUE(other->write({{{QStringLiteral("UTF8_STRING"), QByteArrayLiteral("hunter2")},
                               {QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret")}}}));
    ASSERT_TRUE(ClipboardControllerFixture::waitUntil([&] { return board->changeCount() != before; }));
    capture();
    EXPECT_TRUE(controller->library().entries.isEmpty());
    ASSERT_TRUE(other->write({{{QStringLiteral("UTF8_STRING"), QByteArrayLiteral("public")},
                               {QStringLiteral("org.nspasteboard.ConcealedType"), QByteArray()}}}));
    // The first write is taken to have raised the count by one. If `before` was 7, the count
    // stands at 8 now, and the wait ends when it leaves 8.
    ASSERT_TRUE(ClipboardControllerFixture::waitUntil([&] { return board->changeCount() != before + 1; }));
    capture();
    EXPECT_TRUE(controller->library().entries.isEmpty());
}

TEST_F(ClipboardHistoryX11Test, aRecordCopiedBackIsPastedIntoAFocusedXterm) {
    TALVORN_REQUIRE_X_SERVER();
    XtermTyping xterm;
    // The test pastes by hand, as a user of a terminal with a clipboard key would.
    if (!xterm.start(XtermTyping::Keys::clipboardKey))
        TALVORN_SKIP_UNLESS_REQUIRED("xterm did not start");
    auto other = platform::PasteboardXcb::open();
    const qint64 before = board->changeCount();
    ASSERT_TRUE(other->write({{{QStringLiteral("UTF8_STRING"), QByteArrayLiteral("echo picked")}}}));
    ASSERT_TRUE(ClipboardControllerFixture::waitUntil([&] { return board->changeCount() != before; }));
    capture();
    ASSERT_EQ(controller->library().entries.size(), 1);
    // Something else is on the clipboard now; the record goes back and is pasted.
    ASSERT_TRUE(other->write({{{QStringLiteral("UTF8_STRING"), QByteArrayLiteral("other")}}}));
    // Waits for the content and not just for a changed count, so that the count taken on the next
    // line belongs to this copy.
    ASSERT_TRUE(ClipboardControllerFixture::waitUntil([&] { return board->string() == QStringLiteral("other"); }));
    // "other" is passed over without a capture. The library keeps its single record, and `first()`
    // below is still "echo picked".
    controller->takeChangeAsSeen(board->changeCount());
    const auto job = controller->copyEntries({controller->library().entries.first().id}, ClipboardCopyFormat::original,
                                             QStringLiteral("\n"), controller->revision(), true);
    ASSERT_TRUE(job);
    // The clipboard may hold "other" until the job ends, so the paste key has to wait for it.
    ASSERT_TRUE(ClipboardControllerFixture::waitUntil([&] { return job->isFinished(); }));
    xterm.key(QStringLiteral("ctrl+shift+v"));
    xterm.key(QStringLiteral("Return"));
    EXPECT_EQ(xterm.line(), QStringLiteral("echo picked"));
}

// The picker as the application wires it: the target is the active window and the process X-Resource
// names for it, keys go through XTest, and the record is pasted with the key the window binds.
class ClipboardPickerX11Test : public ClipboardHistoryX11Test {
protected:
    std::unique_ptr<platform::KeySenderXtest> keys;
    std::shared_ptr<platform::XcbEventDispatcher> dispatcher;
    std::unique_ptr<platform::RunningApplicationsProc> running;
    platform::FakeHotKeys hotKeys;
    std::unique_ptr<ClipboardPickerController> picker;

    void SetUp() override {
        ClipboardHistoryX11Test::SetUp();
        // The return in the base SetUp leaves only that function, so the display is checked again
        // before anything here is opened.
        if (!xDisplay())
            return;
        keys = platform::KeySenderXtest::open(std::make_shared<platform::InjectionLedger>());
        ASSERT_TRUE(keys);
        auto opened = platform::XcbEventDispatcher::open();
        ASSERT_TRUE(opened);
        dispatcher = *opened;
        running = std::make_unique<platform::RunningApplicationsProc>(folder.path(), QStringLiteral("/proc"), dispatcher);
        picker = std::make_unique<ClipboardPickerController>(ClipboardPickerController::Dependencies{
            *controller, defaults, std::make_unique<GlobalShortcutRegistry>(hotKeys, GlobalShortcutRegistry::signatureFrom("TVCL")),
            *keys, *board,
            [this]() -> std::optional<ClipboardPickerController::Target> {
                // The window and the process come from two separate lookups, and a target needs
                // both. The test's own process is refused, so the picker can't paste into the
                // program that runs it.
                const quint32 window = keys->focusedWindow();
                const auto front = running->frontmost();
                if (!window || !front || front->pid == QCoreApplication::applicationPid())
                    return std::nullopt;
                return ClipboardPickerController::Target{window, front->pid};
            },
            {}, [](qint64 pid) { return QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)); }, {}, {}, {}});
        picker->setEnabled(true);
    }
    void TearDown() override {
        // The picker refers to the controller, the keys and the board, and its target lambda reads
        // `running`. It goes before any of them.
        picker.reset();
        other.reset();
        ClipboardHistoryX11Test::TearDown();
    }

    // Another client copies each text; it keeps the last one on the clipboard.
    std::unique_ptr<platform::PasteboardXcb> other;
    // Expects an empty history and texts that differ from each other, since the final check wants
    // one record for each text. Every text is captured before the next is written, because a new
    // write replaces the old one on the clipboard.
    void copyElsewhere(const QList<QByteArray>& texts) {
        other = platform::PasteboardXcb::open();
        for (const QByteArray& text : texts) {
            const qint64 before = board->changeCount();
            ASSERT_TRUE(other->write({{{QStringLiteral("UTF8_STRING"), text}}}));
            ASSERT_TRUE(ClipboardControllerFixture::waitUntil([&] { return board->changeCount() != before; }));
            capture();
        }
        ASSERT_EQ(controller->library().entries.size(), texts.size());
    }
    // Opens the picker over the window in front and pastes the second record of the list.
    void pasteSecondRecord() {
        // The list runs newest first while the library runs oldest first. After copying "echo
        // first" and "echo second", the selection starts on "echo second", and one step down
        // reaches "echo first".
        picker->showPicker();
        ASSERT_TRUE(picker->target()) << "The window in front was not found.";
        picker->moveSelection(1);
        const auto entry = picker->selectedEntry();
        ASSERT_TRUE(entry);
        const auto delivery = picker->choose(*entry, ClipboardPickerController::Choice::paste);
        ASSERT_TRUE(ClipboardControllerFixture::waitUntil([&] { return delivery->isFinished(); }));
        EXPECT_FALSE(picker->message()) << picker->message().value_or(QString()).toStdString();
        // The delivery ends on the sender's side. The target still has to handle the key and fetch
        // the text, so callers get this pause before they press Return.
        QTest::qWait(200);
    }
};

TEST_F(ClipboardPickerX11Test, thePickerPastesIntoAStockXtermThroughItsShiftInsert) {
    TALVORN_REQUIRE_X_SERVER();
    XtermTyping xterm;
    if (!xterm.start())
        TALVORN_SKIP_UNLESS_REQUIRED("xterm did not start");
    copyElsewhere({QByteArrayLiteral("echo first"), QByteArrayLiteral("echo second")});
    pasteSecondRecord();
    // The target outlives the paste, so it can still be compared with the process that received
    // the text.
    ASSERT_TRUE(picker->target());
    EXPECT_EQ(picker->target()->pid, xterm.processId());
    xterm.key(QStringLiteral("Return"));
    EXPECT_EQ(xterm.line(), QStringLiteral("echo first"));
    // The clipboard holds the record as well, for a paste by hand elsewhere.
    EXPECT_EQ(board->string(), QStringLiteral("echo first"));
}

TEST_F(ClipboardPickerX11Test, thePickerPastesIntoATkWindowThatNamesNoProcess) {
    TALVORN_REQUIRE_X_SERVER();
    if (QStandardPaths::findExecutable(QStringLiteral("wish")).isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("wish (tk) is not installed; scripts/install-deps installs it");
    QTemporaryDir tk;
    // The script's Return binding writes "line.tmp", closes it and renames it to this path. The
    // wait for the file further down therefore can't meet a half-written line.
    const QString out = tk.filePath(QStringLiteral("line"));
    QFile script(tk.filePath(QStringLiteral("entry.tcl")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Tk sets no _NET_WM_PID: only X-Resource can tell whose window this is.
    script.write(R"(wm title . "Tk paste target"
entry .e -width 40
pack .e
focus .e
bind .e <Return> {
    set f [open "[lindex $argv 0].tmp" w]
    puts -nonewline $f [.e get]
    close $f
    file rename -force "[lindex $argv 0].tmp" [lindex $argv 0]
}
)");
    // Closing flushes the script to disk before wish reads it.
    script.close();
    QProcess wish;
    wish.start(QStringLiteral("wish"), {script.fileName(), out});
    ASSERT_TRUE(wish.waitForStarted(5000));
    // Also runs when an ASSERT returns early, so the window doesn't stay open in front of later
    // tests.
    const auto stop = qScopeGuard([&] {
        wish.kill();
        wish.waitForFinished(2000);
    });
    // The first `--sync` waits until a visible window has the title, the second until that window
    // is active. Without them the picker could take another window as its target.
    QProcess activate;
    activate.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                               QStringLiteral("--name"), QStringLiteral("Tk paste target"),
                                               QStringLiteral("windowactivate"), QStringLiteral("--sync")});
    ASSERT_TRUE(activate.waitForFinished(10000) && activate.exitCode() == 0) << "The Tk window did not come up.";
    QTest::qWait(300);
    // The wanted text is copied first, which makes it the second record in the picker's list.
    copyElsewhere({QByteArrayLiteral("from the picker"), QByteArrayLiteral("not this one")});
    pasteSecondRecord();
    ASSERT_TRUE(picker->target());
    EXPECT_EQ(picker->target()->pid, wish.processId());
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    ASSERT_TRUE(ClipboardControllerFixture::waitUntil([&] { return QFile::exists(out); }));
    QFile line(out);
    ASSERT_TRUE(line.open(QIODevice::ReadOnly));
    // The script writes the line without a newline, so the comparison is exact.
    EXPECT_EQ(QString::fromUtf8(line.readAll()), QStringLiteral("from the picker"));
}

TEST_F(ClipboardHistoryX11Test, aPasteSequenceOfThreeTextsPastesThemInOrder) {
    TALVORN_REQUIRE_X_SERVER();
    XtermTyping xterm;
    if (!xterm.start(XtermTyping::Keys::clipboardKey))
        TALVORN_SKIP_UNLESS_REQUIRED("xterm did not start");
    ClipboardPasteSequence sequence(*board, std::chrono::milliseconds(150));
    // The spaces are part of the texts. "one two three" at the end shows both the order and that
    // nothing was inserted between the pastes.
    ASSERT_TRUE(sequence.start({QStringLiteral("one "), QStringLiteral("two "), QStringLiteral("three")}));
    // Each round waits 400 ms against the sequence's 150 ms, so the next text is in place before
    // the next key. After the third paste the same pause lets the sequence reach `finished`.
    for (int item = 1; item <= 3; ++item) {
        xterm.key(QStringLiteral("ctrl+shift+v"));
        // The next text takes the place 150 ms after the fetch.
        QTest::qWait(400);
    }
    xterm.key(QStringLiteral("Return"));
    EXPECT_EQ(xterm.line(), QStringLiteral("one two three"));
    EXPECT_EQ(sequence.outcome(), ClipboardPasteSequence::Outcome::finished);
}

} // namespace
} // namespace talvorn
