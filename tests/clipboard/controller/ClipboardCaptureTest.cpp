/*
 * Drives clipboard history through whole captures and checks what is recorded, what is skipped and
 * which sentence says so. A test changes the fake board, calls tick(), which polls once and waits
 * for the capture job, then looks at the library and the message. Preferences go into `defaults`
 * before the controller is built, because it reads them then, so changed preferences need a new
 * controller. The application in front, the owner processes and the clock are fixture members
 * shared with the capture, so a test changes them between ticks and not during one.
 */
#include "tests/clipboard/controller/ClipboardControllerFixture.h"

#include "TALVORN/clipboard/cleanpaste/CleanPasteController.h"
#include "TALVORN/clipboard/cleanpaste/CleanPasteOptions.h"
#include "TALVORN/clipboard/store/ClipboardProcessor.h"
#include "platform/apps/ApplicationIdentity.h"
#include "platform/testing/FakeKeySender.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace talvorn {
namespace {

using namespace talvorn::testing;
using Item = platform::Pasteboard::Item;

class ClipboardCaptureTest : public ClipboardControllerFixture {};

// Names every copier after it is let go, as a lookup that waits for a forked copier's processes does,
// and tells on which thread it was asked.
class HeldIdentity final : public platform::ApplicationIdentity {
public:
    // Mutable because identifyCopier is const, and atomic because a pool worker writes them while
    // the test thread reads.
    mutable std::atomic<bool> askedOnMainThread = false;
    mutable std::atomic<int> asked = 0;
    void letGo() {
        // The flag changes under the same mutex the waiter tests it with, so a lookup about to
        // wait cannot miss the wake-up. It stays set, so later lookups do not wait.
        const std::lock_guard lock(m_mutex);
        m_letGo = true;
        m_changed.notify_all();
    }
    std::optional<QString> identifyCopier(std::optional<qint64>, quint32) const override {
        // Sticky: a single question on the main thread keeps it true through later ones on
        // workers. It is written before `asked` is counted, so a test that has seen `asked` above
        // zero reads a flag that already covers that lookup.
        askedOnMainThread = askedOnMainThread || QThread::currentThread() == QCoreApplication::instance()->thread();
        ++asked;
        std::unique_lock lock(m_mutex);
        // The wait is bounded: after three seconds the copier is named even if letGo() was never
        // called, so a failed test cannot hang here. The predicate also covers spurious wake-ups
        // and a letGo() that came first.
        m_changed.wait_for(lock, std::chrono::seconds(3), [this] { return m_letGo; });
        return QStringLiteral("org.test.Copier");
    }
    bool canIdentifyWindows() const override { return true; }
    std::optional<QString> identifyProcess(qint64) const override { return std::nullopt; }
    std::optional<QString> identifyWindow(quint32) const override { return std::nullopt; }
    std::optional<QString> applicationName(const QString&) const override { return std::nullopt; }
    std::optional<QString> applicationIcon(const QString&) const override { return std::nullopt; }
    std::optional<QStringList> launchCommand(const QString&) const override { return std::nullopt; }
    std::optional<QString> launchFolder(const QString&) const override { return std::nullopt; }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_letGo = false;
};

// Clean paste on every copy asks who copied off the main thread, however long that takes, and history
// reads the copy only once clean paste is done with it: it records the cleaned copy, once.
TEST_F(ClipboardCaptureTest, withCleanPasteOnEveryCopyWhoCopiedIsAskedOffTheMainThreadAndOnlyTheCleanedCopyIsRecorded) {
    startWatching();
    HeldIdentity identity;
    // The look holds a pooled worker inside `identity` until it is let go or three seconds passed; a
    // test cut short by a failed assertion must not take `identity` away from under it.
    PooledWorkWait looksEnd;
    platform::FakeKeySender keys;
    CleanPasteController cleaner({defaults, board, keys, &identity});
    cleaner.setEnabled(true);
    CleanPasteOptions options;
    options.automatic = true;
    cleaner.setOptions(options);
    // The hook is fetched and called anew whenever the controller asks, and its answer goes
    // straight back, which gives clean paste its turn before history reads.
    controller->beforeCapture = [&cleaner] { return cleaner.beforeCaptureHook()(); };
    // History names the copier through the fixture's `processes`, clean paste through `identity`.
    // Both give the same application, but only the second is held.
    processes.insert(42, QStringLiteral("org.test.Copier"));

    copyText(QStringLiteral("Sign in at https://example.org/login?utm_source=mail today"), 42);
    const auto started = std::chrono::steady_clock::now();
    tick();
    // One second lies well below the three that `identity` holds a lookup, so a lookup made on
    // this thread would break the limit, while a slow machine still has room.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1000))
        << "the check waited for who copied on the main thread";
    ASSERT_TRUE(waitUntil([&] { return identity.asked > 0; }, 3000)) << "clean paste never asked who copied";
    EXPECT_FALSE(identity.askedOnMainThread);
    EXPECT_TRUE(cleaner.isCleaning());
    // A second poll while the lookup is still held must not slip past clean paste and record the
    // raw copy with its utm_source.
    tick();
    EXPECT_TRUE(texts().isEmpty()) << "history read the copy before clean paste was done with it";

    identity.letGo();
    ASSERT_TRUE(waitUntil([&] { return !texts().isEmpty() && !controller->isBusy(); }, 3000))
        << "history did not read the copy once clean paste was done: " << message().toStdString();
    // Clean paste has changed the clipboard by now, so one more poll would add a second entry if
    // its own write counted as a new copy. The exact list below rules that out, and also a
    // leftover of the uncleaned text.
    tick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("Sign in at https://example.org/login today")});
    EXPECT_FALSE(identity.askedOnMainThread);
}

TEST_F(ClipboardCaptureTest, switchingOnWithNothingSavedPublishesAnEmptyLibraryAndWritesNothing) {
    makeController();
    EXPECT_EQ(controller->runtimeState(), ModuleRuntimeState::disabled);
    controller->setEnabled(true);
    // Switching on starts a load job, so readiness can be judged only once that job has finished.
    wait(controller->task());
    EXPECT_TRUE(controller->isReady());
    EXPECT_EQ(controller->runtimeState(), ModuleRuntimeState::ready);
    // An empty library still has one collection. The store stays without contents, so loading
    // alone must not cause a save.
    EXPECT_EQ(controller->library().collections.size(), 1);
    EXPECT_TRUE(controller->library().entries.isEmpty());
    EXPECT_FALSE(store->current().has_value());
    EXPECT_EQ(message(), QStringLiteral("History is off. Nothing already on the clipboard has been read."));
}

TEST_F(ClipboardCaptureTest, aCopyIsRecordedWithItsSourceButWhatWasCopiedBeforeWatchingIsNot) {
    // This copy is on the board before the controller exists. Watching takes the present contents
    // as already seen, so the first tick finds nothing new.
    copyText(QStringLiteral("before"));
    startWatching();
    tick();
    EXPECT_TRUE(controller->library().entries.isEmpty());

    copyText(QStringLiteral("hello"));
    tick();
    ASSERT_EQ(texts(), QStringList{QStringLiteral("hello")});
    const ClipboardEntry& entry = controller->library().entries.first();
    ASSERT_TRUE(entry.context);
    // The copy was given no owner process, so its context comes from `front`, which the fixture
    // sets to the text editor.
    EXPECT_EQ(entry.context->frontmostBundleID, QStringLiteral("org.gnome.TextEditor"));
    EXPECT_EQ(message(), QStringLiteral("New copy added to history."));
    EXPECT_EQ(controller->runtimeState(), ModuleRuntimeState::active);

    // The same text again is still a change of the clipboard, but it moves the existing entry
    // instead of adding one, so the list stays at one item and the message tells the difference.
    copyText(QStringLiteral("hello"));
    tick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("hello")});
    EXPECT_EQ(message(), QStringLiteral("Copied again. Moved to the top."));
}

TEST_F(ClipboardCaptureTest, twoCopiesWithinOneTickRecordOnlyTheSecond) {
    startWatching();
    copyText(QStringLiteral("first"));
    copyText(QStringLiteral("second"));
    // A poll reads what the clipboard holds at that moment. `first` was already replaced, so
    // nothing is left to record for it.
    tick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("second")});
}

TEST_F(ClipboardCaptureTest, eachKindIsRecordedAsItsKind) {
    startWatching();
    const QByteArray png = pngBytes(4, 3);
    // The text/x-moz-url bytes are UTF-16: the address has 21 characters, the line break and the
    // title add two, and 23 times 2 gives the 46 bytes passed. The image case also offers text and
    // must still count as an image. The list of two files makes a single entry, so five cases give
    // five entries.
    const struct {
        Item item;
        ClipboardKind kind;
    } cases[] = {
        {Item{{{QStringLiteral("UTF8_STRING"), QByteArrayLiteral("plain words")}}}, ClipboardKind::text},
        {Item{{{QStringLiteral("UTF8_STRING"), QByteArrayLiteral("https://example.org/page")}}}, ClipboardKind::link},
        {Item{{{QStringLiteral("text/x-moz-url"), QByteArray(reinterpret_cast<const char*>(u"https://example.com/a\nA"), 46)}}},
         ClipboardKind::link},
        {Item{{{QStringLiteral("image/png"), png}, {QStringLiteral("UTF8_STRING"), QByteArrayLiteral("alt")}}},
         ClipboardKind::image},
        {Item{{{QStringLiteral("text/uri-list"), QByteArrayLiteral("file:///tmp/a.txt\r\nfile:///tmp/b.txt\r\n")}}},
         ClipboardKind::files},
    };
    for (const auto& [item, kind] : cases) {
        board.copyElsewhere(item);
        tick();
        // last() needs a list that is not empty, hence the assertion first. New entries go to the
        // end, so last() is the one this tick recorded.
        ASSERT_FALSE(controller->library().entries.isEmpty()) << message().toStdString();
        EXPECT_EQ(controller->library().entries.last().payload.kind(), kind) << message().toStdString();
    }
    EXPECT_EQ(controller->library().entries.size(), 5);
    // The image's bytes are in a file of the store, not in the published library.
    const ClipboardImage* image = controller->library().entries[3].payload.asImage();
    ASSERT_TRUE(image);
    EXPECT_FALSE(image->png);
    const auto bytes = controller->imageData(*image);
    // The bytes come through a future whose result may itself be empty, so the test waits, checks
    // that there is a value and only then compares it.
    ASSERT_TRUE(waitUntil([&] { return bytes.isFinished(); }));
    ASSERT_TRUE(bytes.result());
    EXPECT_EQ(*bytes.result(), png);
}

// Each skipped copy says which kind of skip it was and, where it helps, what it concerns.
TEST_F(ClipboardCaptureTest, concealedTransientAndExcludedCopiesAreSkippedEachSayingWhy) {
    processes.insert(77, QStringLiteral("org.keepassxc.KeePassXC"));
    ClipboardPreferences preferences;
    preferences.allowedKinds.remove(ClipboardKind::image);
    // Must be stored before startWatching() builds the controller. Images are left out so that the
    // last case is refused for its kind.
    defaults.setValue(ClipboardPreferences::defaultsKey, preferences.toJson());
    startWatching();
    const auto text = [](const char* words) { return std::pair{QStringLiteral("UTF8_STRING"), QByteArray(words)}; };
    const QString privately = QStringLiteral("Skipped a copy marked private by the application that made it.");
    // An `item` without a value means that the clipboard was emptied. `owner` is the process that
    // made the copy; without one, only the contents and `front` tell where it came from.
    const struct {
        const char* why;
        std::optional<Item> item;
        std::optional<qint64> owner;
        QString sentence;
    } cases[] = {
        {"concealed marker", Item{{text("secret 1"), {QStringLiteral("org.nspasteboard.ConcealedType"), {}}}}, std::nullopt,
         privately},
        {"transient marker", Item{{text("secret 2"), {QStringLiteral("org.nspasteboard.TransientType"), {}}}}, std::nullopt,
         privately},
        {"password manager hint", Item{{text("secret 3"), {QStringLiteral("x-kde-passwordManagerHint"), "secret"}}},
         std::nullopt, privately},
        {"excluded declared source",
         Item{{text("secret 4"), {QStringLiteral("org.nspasteboard.source"), "com.bitwarden.desktop"}}}, std::nullopt,
         QStringLiteral("Skipped a copy from com.bitwarden.desktop, which history leaves out.")},
        // Copied in the password manager, read while another application is in front.
        {"excluded owner at copy time", Item{{text("secret 5")}}, 77,
         QStringLiteral("Skipped a copy from org.keepassxc.KeePassXC, which history leaves out.")},
        {"remote copy", Item{{text("far"), {QStringLiteral("com.apple.is-remote-clipboard"), {}}}}, std::nullopt,
         QStringLiteral("Skipped a copy from another device.")},
        {"emptied clipboard", std::nullopt, std::nullopt, QStringLiteral("Skipped an empty copy.")},
        {"unsupported type", Item{{{QStringLiteral("application/x-foo"), "?"}}}, std::nullopt,
         QStringLiteral("Skipped a copy history does not keep: only application/x-foo offered.")},
        {"kind left out", Item{{{QStringLiteral("image/png"), "png"}}}, std::nullopt,
         QStringLiteral("Skipped a copy history does not keep: images, which the options leave out.")},
    };
    for (const auto& [why, item, owner, sentence] : cases) {
        board.copyElsewhere(item, 0, owner);
        tick();
        // Nothing is cleared between the cases, so an empty library after each one shows that none
        // of the copies before it got in either.
        EXPECT_TRUE(controller->library().entries.isEmpty()) << why;
        EXPECT_EQ(message(), sentence) << why;
    }
    // A process that names no application, while applications are left out: nothing found to have
    // made it is left out, so the copy is kept, under the application in front.
    board.copyElsewhere(Item{{text("told by nothing")}}, 0, 78);
    // Process 78 is in neither `processes` nor `copiers`, so the lookup gives nothing.
    // `copyingThroughCopiers` is empty in this test, so no exclusion counts as a possible maker
    // and the copy passes.
    tick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("told by nothing")}) << message().toStdString();
    board.setUnreadable(true);
    copyText(QStringLiteral("never read"));
    tick();
    EXPECT_EQ(message(), QStringLiteral("Skipped a copy: the application that made it did not answer in time."));
    board.setUnreadable(false);
    // A hint that says something else does not conceal.
    board.copyElsewhere(Item{{text("visible"), {QStringLiteral("x-kde-passwordManagerHint"), "other"}}});
    tick();
    // The exact list also shows that the unreadable copy left no entry.
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("told by nothing"), QStringLiteral("visible")}));
}

// A copy is kept when its maker is identified and not excluded, or when no excluded application could
// have made it: a copier whose starters nothing tells may be any script's, so it is held out while a
// script (or another program that copies through copiers) is excluded, and kept while every exclusion
// copies through windows of its own.
TEST_F(ClipboardCaptureTest, aCopyWhoseMakerIsNotIdentifiedIsHeldOutOnlyWhileAnExclusionMayHaveMadeIt) {
    names.insert(QStringLiteral("org.example.PassTool"), QStringLiteral("Pass Tool"));
    copyingThroughCopiers = {QStringLiteral("org.example.PassTool"), QStringLiteral("local.pass")};
    // A CopierIdentity takes the name, then the programs found in the chain that ran it, then
    // whether nothing told who did. Process 10 has a chain up to xterm and no such mark, so it is
    // kept under each of the lists.
    copiers.insert(10, platform::CopierIdentity(QStringLiteral("xclip"), {QStringLiteral("xclip"), QStringLiteral("bash"), QStringLiteral("xterm")}));
    copiers.insert(11, platform::CopierIdentity(QStringLiteral("xclip"), {QStringLiteral("xclip"), QStringLiteral("bash")}, true));
    copiers.insert(12, platform::CopierIdentity(QStringLiteral("xsel"), {QStringLiteral("xsel")}, true));
    // Marked as not traced, yet the chain names the excluded tool. The known exclusion must win,
    // so this shape expects the plain sentence and not the one about untraced copies.
    copiers.insert(13, platform::CopierIdentity(QStringLiteral("xclip"), {QStringLiteral("xclip"), QStringLiteral("org.example.PassTool")}, true));
    copiers.insert(14, platform::CopierIdentity(QStringLiteral("org.gnome.TextEditor"), {QStringLiteral("org.gnome.TextEditor")}));
    // Holders of a gone client's connection that name no one program.
    copiers.insert(15, platform::CopierIdentity(QString(), {QStringLiteral("xclip"), QStringLiteral("bash")}, true));
    const QString excludedTool = QStringLiteral("Skipped a copy from Pass Tool, which history leaves out.");
    const auto untraced = [](const char* from, const char* cause) {
        return QStringLiteral("Skipped a copy %1 that nothing ties to the program that ran it: while %2 is left out of "
                              "history, such copies are not kept.").arg(QString::fromLatin1(from), QString::fromLatin1(cause));
    };
    // Process 16 stands in neither `copiers` nor `processes`, so it has no identity at all, and is
    // expected to fare like process 15, whose identity has an empty name.
    const struct {
        const char* shape;
        std::optional<qint64> owner;
        // Kept with the built-in exclusions, with a windowed application added, with a script added;
        // empty where kept.
        QString builtIn, windowed, script;
    } shapes[] = {
        {"a copier whose starters were found", 10, {}, {}, {}},
        {"a copier whose job ended before anything told who ran it", 11, {}, {}, untraced("from xclip", "Pass Tool")},
        {"xsel out of its session, nothing left", 12, {}, {}, untraced("from xsel", "Pass Tool")},
        {"a copier the excluded tool was found to have run", 13, {}, {}, excludedTool},
        {"a windowed application", 14, {}, {}, {}},
        {"holders that name no one program", 15, {}, {}, untraced("from a program that could not be told", "Pass Tool")},
        {"an owner process nothing names", 16, {}, {}, untraced("from a program that could not be told", "Pass Tool")},
        {"our own contents (no other owner)", std::nullopt, {}, {}, {}},
    };
    // Each set is added to the exclusions a fresh ClipboardPreferences already has. Notes is
    // absent from `copyingThroughCopiers`, so adding it changes no outcome; PassTool is in it and
    // brings in the rule for untraced copies.
    const std::pair<const char*, QSet<QString>> lists[] = {
        {"built-in exclusions", {}},
        {"and a windowed application", {QStringLiteral("org.example.Notes")}},
        {"and a script", {QStringLiteral("org.example.Notes"), QStringLiteral("org.example.PassTool")}},
    };
    // Runs on across the lists so that each text is new and a copy cannot be mistaken for an
    // earlier one. With eight shapes the third list starts at `copy 17`, and `copy 18`, the xclip
    // copy with no traced starter, is the first to be held out.
    int n = 0;
    for (int list = 0; list < 3; ++list) {
        ClipboardPreferences preferences;
        preferences.excludedBundleIDs += lists[list].second;
        defaults.setValue(ClipboardPreferences::defaultsKey, preferences.toJson());
        // Each list needs a new controller to be read. startWatching() alone would keep the
        // existing one.
        controller.reset();
        makeController();
        startWatching();
        for (const auto& shape : shapes) {
            SCOPED_TRACE(std::string(shape.shape) + ", " + lists[list].first);
            const QString expected = list == 0 ? shape.builtIn : list == 1 ? shape.windowed : shape.script;
            const QString text = QStringLiteral("copy %1").arg(++n);
            copyText(text, shape.owner);
            tick();
            if (expected.isEmpty()) {
                EXPECT_TRUE(texts().contains(text)) << message().toStdString();
            } else {
                EXPECT_FALSE(texts().contains(text));
                EXPECT_EQ(message(), expected);
            }
        }
    }
    // Notes does not copy through copiers and is passed over. Of the two that remain, `local.pass`
    // sorts before `org.example.PassTool`.
    EXPECT_EQ(ClipboardPasteboard::untracedCause({QStringLiteral("org.example.Notes"), QStringLiteral("local.pass"),
                                                   QStringLiteral("org.example.PassTool")},
                                                  [this](const QString& id) { return copyingThroughCopiers.contains(id); }),
              QStringLiteral("local.pass"))
        << "named once, the first in identifier order";
}

TEST_F(ClipboardCaptureTest, anExcludedApplicationInFrontOrAKindNotAllowedKeepsTheCopyOut) {
    startWatching();
    // The copy below has no owner process, so the exclusion can match only the application in
    // front.
    front = ClipboardForeground{QStringLiteral("org.keepassxc.KeePassXC"), QStringLiteral("KeePassXC"), 9};
    copyText(QStringLiteral("pw"));
    tick();
    EXPECT_TRUE(controller->library().entries.isEmpty());
    // An application known only by its executable is named in the form history keeps.
    front = ClipboardForeground{*ClipboardPasteboard::applicationID(QStringLiteral("xterm")), QStringLiteral("xterm"), 9};
    // A bare executable name gets the `local.` prefix. xterm is not excluded, so the next copy is
    // recorded, which also shows that the skip did not stop the watching.
    EXPECT_EQ(front->bundleID, QStringLiteral("local.xterm"));
    copyText(QStringLiteral("ls -l"));
    tick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("ls -l")});
}

TEST_F(ClipboardCaptureTest, limitsOfTheReadAreEnforced) {
    startWatching();
    // One past the limit: 64 times 1024 is 65,536, and each `a` is one byte in UTF-8. A text of
    // exactly 65,536 is accepted further down, so the limit itself still fits.
    copyText(QString(65'537, QLatin1Char('a')));
    tick();
    EXPECT_EQ(message(), QStringLiteral("Skipped a copy too large for history, which keeps texts of up to 64 KB."));
    // Again a single byte over. The bytes are no real image, and the copy is refused for its size.
    board.copyElsewhere(Item{{{QStringLiteral("image/png"), QByteArray(16 * 1024 * 1024 + 1, 'p')}}});
    tick();
    EXPECT_EQ(message(), QStringLiteral("Skipped a copy too large for history, which keeps images of up to 16 MB."));
    EXPECT_TRUE(controller->library().entries.isEmpty());
    copyText(QString(65'536, QLatin1Char('a')));
    tick();
    EXPECT_EQ(controller->library().entries.size(), 1);
    // 21 files are more items than a copy may have.
    QByteArray list;
    for (int i = 0; i < 21; ++i)
        list += "file:///tmp/f" + QByteArray::number(i) + "\r\n";
    board.copyElsewhere(Item{{{QStringLiteral("text/uri-list"), list}}});
    tick();
    // Still the one text from before: a list that is too long is refused whole, not cut down to
    // the files that would fit.
    EXPECT_EQ(controller->library().entries.size(), 1);
    // A file on another host fails the whole read.
    board.copyElsewhere(Item{{{QStringLiteral("text/uri-list"), QByteArrayLiteral("file://server/tmp/x\r\n")}}});
    tick();
    EXPECT_EQ(message(), ClipboardError::of(ClipboardError::Kind::item).message);
    // A failed read ends that capture only; watching goes on.
    EXPECT_TRUE(controller->isMonitoring());
}

TEST_F(ClipboardCaptureTest, historyKeepsAtMostMaximumItemsAndExpiresOldRecords) {
    ClipboardPreferences preferences;
    preferences.maximumItems = 2;
    defaults.setValue(ClipboardPreferences::defaultsKey, preferences.toJson());
    startWatching();
    for (const QString& text : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}) {
        // Moves the clock so that the three copies have distinct times. With room for two,
        // recording `c` pushes out `a`, the oldest.
        now += 1;
        copyText(text);
        tick();
    }
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
    now += 25 * 3600;
    // No new copy is made here: the poll itself removes what has grown too old. The clock moved by
    // 25 times 3600, or 90,000 seconds, past the default retention, since this test sets only the
    // item count.
    tick();
    EXPECT_TRUE(controller->library().entries.isEmpty());
    EXPECT_EQ(message(), QStringLiteral("Expired history removed. Favorites were kept."));
}

TEST_F(ClipboardCaptureTest, historyIsSavedOnlyWhenKeptAfterRestartAndSealedForLongRetention) {
    ClipboardPreferences preferences;
    preferences.keepsHistoryAfterRestart = true;
    // One hour more than seven days of 24, long enough that the saved history must be sealed.
    preferences.retentionHours = 169;
    defaults.setValue(ClipboardPreferences::defaultsKey, preferences.toJson());
    startWatching();
    copyText(QStringLiteral("kept"));
    tick();
    ASSERT_TRUE(store->current());
    EXPECT_TRUE(ClipboardProcessor::isSealed(store->current()->data));

    // A new controller over the same store loads it back.
    controller.reset();
    makeController();
    controller->setEnabled(true);
    wait(controller->task());
    EXPECT_EQ(texts(), QStringList{QStringLiteral("kept")});

    // Without the key the sealed file is not readable and is never overwritten.
    const QByteArray saved = store->current()->data;
    controller.reset();
    // The fixture's key function looks at `key` when it is called, so from here on the controller
    // gets a library error in place of a key.
    key.reset();
    makeController();
    controller->setEnabled(true);
    wait(controller->task());
    EXPECT_FALSE(controller->isReady());
    EXPECT_TRUE(controller->needsRecovery());
    EXPECT_EQ(controller->runtimeState(), ModuleRuntimeState::failed);
    // Writing an empty library over the sealed bytes would lose the history for good, even if the
    // key came back.
    EXPECT_EQ(store->current()->data, saved);
}

TEST_F(ClipboardCaptureTest, unusableStoredPreferencesSetTheSettingsIssueAndAreLeftAsTheyAre) {
    const struct {
        QVariant stored;
        bool issue;
    } cases[] = {
        {QByteArray(), true},
        {QByteArrayLiteral("not json"), true},
        {QByteArray(65'537, ' '), true},
        {ClipboardPreferences().toJson(), false},
    };
    for (const auto& [stored, issue] : cases) {
        defaults.setValue(ClipboardPreferences::defaultsKey, stored);
        // Builds the controller without switching it on, so the issue has to be found during
        // construction.
        makeController();
        EXPECT_EQ(controller->settingsIssue(), issue);
        // Starting the controller must neither repair nor replace the stored value, whether or not
        // it could be used.
        EXPECT_EQ(defaults.value(ClipboardPreferences::defaultsKey), stored);
    }
}

TEST_F(ClipboardCaptureTest, ownCopiesAreNotRecorded) {
    startWatching();
    copyText(QStringLiteral("one"));
    tick();
    const QUuid copy = controller->lastCopy();
    // Puts the recorded entry back on the clipboard through the controller. The job is awaited so
    // that the board has been written before it is compared.
    wait(controller->copyEntries({controller->library().entries.first().id}, ClipboardCopyFormat::original,
                                 QStringLiteral("\n"), controller->revision(), false));
    EXPECT_NE(controller->lastCopy(), copy);
    EXPECT_EQ(board.string(), QStringLiteral("one"));
    tick();
    // A count of one would also hold if the copy had been recorded, as equal text only moves its
    // entry. The message settles it: it still speaks of the controller's own copy and not of one
    // copied again.
    EXPECT_EQ(controller->library().entries.size(), 1);
    EXPECT_EQ(message(), QStringLiteral("Copied. Use Paste in the destination app; TALVORN has not inserted anything there."));
}

TEST_F(ClipboardCaptureTest, switchingOffWhileLoadingDiscardsTheLoad) {
    makeController();
    controller->setEnabled(true);
    // The load's job is taken before switching off, since task() may give something else
    // afterwards. Waiting for it lets the load run out, and its late result must not bring the
    // library back.
    const auto job = controller->task();
    controller->setEnabled(false);
    wait(job);
    EXPECT_FALSE(controller->isLoaded());
    EXPECT_FALSE(controller->isBusy());
    EXPECT_EQ(controller->runtimeState(), ModuleRuntimeState::disabled);
}

// A copy another application made while TALVORN's own window is in front is that application's.
TEST_F(ClipboardCaptureTest, aCopyMadeWhileTalvornIsInFrontIsCreditedToTheApplicationThatMadeIt) {
    processes.insert(61, QStringLiteral("org.gnome.TextEditor"));
    startWatching();
    front = ClipboardForeground{QStringLiteral("app.talvorn.mac"), QStringLiteral("TALVORN"), 60};
    copyText(QStringLiteral("from the editor"), 61);
    tick();
    ASSERT_EQ(texts(), QStringList{QStringLiteral("from the editor")});
    // Process 61 names the editor, and that wins over the window in front.
    EXPECT_EQ(controller->library().entries.last().context->frontmostBundleID, QStringLiteral("org.gnome.TextEditor"));
    // Our own write with no origin stays credited to the window in front.
    copyText(QStringLiteral("nobody named"));
    tick();
    EXPECT_EQ(controller->library().entries.last().context->frontmostBundleID, QStringLiteral("app.talvorn.mac"));
    // A copier run from a shell while a terminal has the focus is the copier's, by its own name: a
    // "Never remember from" made from the label leaves out the program that copied.
    processes.insert(62, QStringLiteral("xclip"));
    front = ClipboardForeground{QStringLiteral("local.xterm"), QStringLiteral("XTerm"), 63};
    copyText(QStringLiteral("from a shell"), 62);
    tick();
    ASSERT_EQ(texts().last(), QStringLiteral("from a shell"));
    // Only a bare name is known for process 62, so the entry gets `local.xclip` as its identifier
    // and plain `xclip` as the name shown.
    EXPECT_EQ(controller->library().entries.last().context->frontmostBundleID, QStringLiteral("local.xclip"));
    EXPECT_EQ(controller->library().entries.last().context->shownName(), QStringLiteral("xclip"));
    // An excluded application in front keeps a copy out whoever made it.
    front = ClipboardForeground{QStringLiteral("org.keepassxc.KeePassXC"), QStringLiteral("KeePassXC"), 9};
    // The owner is xclip, which is not excluded, so judging the copy by its maker alone would let
    // it in. Exclusions are held against both the maker and the application in front.
    copyText(QStringLiteral("typed beside the password manager"), 62);
    tick();
    EXPECT_NE(texts().last(), QStringLiteral("typed beside the password manager"));
    EXPECT_EQ(message(), QStringLiteral("Skipped a copy from org.keepassxc.KeePassXC, which history leaves out."));
}

} // namespace
} // namespace talvorn
