/*
 * Types abbreviations into real programs on a real X server and compares the text they end up
 * with. `Editor` gives xterm, a Tk box and a Qt line edit one shape, so the same checks run on all
 * three; `xdotool` and `typeHeld` produce the keys, and `MainThreadSelection` and `selectionNow`
 * set up and read the selections. The expander runs on the test's own event loop, so whatever
 * waits for another process has to keep that loop turning. Besides the text, the tests check that
 * the clipboard and PRIMARY are given back.
 */
#include "TALVORN/clipboard/snippets/SnippetExpander.h"
#include "XtermTyping.h"
#include "platform/input/InjectionLedger.h"
#include "platform/input/KeyListenerXcb.h"
#include "platform/input/KeySenderXtest.h"
#include "platform/pasteboard/PasteboardXcb.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <xcb/xcb.h>

namespace talvorn {
namespace {

TEST(SnippetExpansionXTest, AnAbbreviationTypedIntoXtermExpandsAndTheClipboardComesBack) {
    TALVORN_REQUIRE_X_SERVER();
    testing::XtermTyping xterm;
    if (!xterm.start())
        TALVORN_SKIP_UNLESS_REQUIRED("xterm is not installed or its window did not appear (scripts/install-deps installs it).");

    // Another client holds the user's clipboard.
    auto user = platform::PasteboardXcb::open();
    ASSERT_TRUE(user);
    ASSERT_TRUE(user->write({{{QStringLiteral("UTF8_STRING"), QByteArrayLiteral("the user's copy")}}}));

    // Shared by listener and sender, so the keys the expander injects are known to the side that
    // reads keys.
    auto ledger = std::make_shared<platform::InjectionLedger>();
    platform::KeyListenerXcb listener(ledger);
    auto keys = platform::KeySenderXtest::open(ledger);
    auto pasteboard = platform::PasteboardXcb::open();
    ASSERT_TRUE(keys && pasteboard);
    SnippetExpander expander({listener, *keys, *pasteboard});
    expander.update({TextSnippet{QUuid::createUuid(), QStringLiteral("Sig"), {}, QStringLiteral("Best regards, Ada"), QStringLiteral(";sig")}},
                    {true, SnippetExpansionTrigger::immediately}, true);
    ASSERT_EQ(expander.status(), SnippetExpander::Status::running);

    // And text the user selected elsewhere, which a middle-click pastes: xterm's paste key reads PRIMARY.
    const bool selecting = !QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty();
    QProcess selected;
    if (selecting) {
        // `-quiet` keeps xclip in the foreground, so this process stays the selection's owner and
        // can be killed at the end.
        selected.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("primary"), QStringLiteral("-i"),
                                                 QStringLiteral("-quiet")});
        ASSERT_TRUE(selected.waitForStarted(5000));
        selected.write("the user's selection");
        selected.closeWriteChannel();
        // Time for xclip to read its input and take the selection; being started does not mean
        // that it owns it yet.
        QTest::qWait(200);
    }

    // Created before typing, as the expansion may finish while `type` is still at work; the count
    // then stands in for the signal.
    QSignalSpy finished(&expander, &SnippetExpander::expansionFinished);
    xterm.type(QStringLiteral("hi ;sig"));
    ASSERT_TRUE(finished.wait(8000) || finished.count() == 1);
    // Typed after the expansion, so the line also shows that ordinary keys get through again and
    // land behind the text.
    xterm.type(QStringLiteral("!"));
    xterm.key(QStringLiteral("Return"));
    EXPECT_EQ(xterm.line(), QStringLiteral("hi Best regards, Ada!"));
    // Asked through the user's own connection, which shows what that client finds on the clipboard
    // afterwards.
    EXPECT_EQ(user->string(), QStringLiteral("the user's copy"));
    if (selecting) {
        QProcess primary;
        primary.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("primary")});
        ASSERT_TRUE(primary.waitForFinished(5000));
        EXPECT_EQ(primary.readAllStandardOutput(), QByteArrayLiteral("the user's selection")) << "PRIMARY was not given back";
        selected.kill();
        selected.waitForFinished(2000);
    }
}

// Runs xdotool to its end, the event loop turning meanwhile (the expansion runs on it).
bool xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    // A blocking `waitForFinished` would stop the expander while the keys arrive. Running longer
    // than 15 seconds or a non-zero exit code counts as failure.
    return QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 15000) && process.exitCode() == 0;
}

// One application to type into: started, focused and empty; `text` reads what it holds now (for
// xterm, the line its shell read once Return is pressed).
struct Editor {
    // The functions share the program's state through captured pointers, so an `Editor` may be
    // copied and moved freely. Callers call `stop` even when `start` returned false. `text` is
    // asked once per run, since for xterm it presses Return.
    QString name;
    std::function<bool()> start;
    std::function<std::optional<QString>()> text;
    std::function<void()> stop;
};

Editor xtermEditor() {
    auto xterm = std::make_shared<testing::XtermTyping>();
    return {QStringLiteral("xterm"), [xterm] { return xterm->start(); },
            [xterm]() -> std::optional<QString> {
                xterm->key(QStringLiteral("Return"));
                return xterm->line();
            },
            // The xterm ends with the last copy of the editor.
            [] {}};
}

// A Tk text box that writes its text out every 50 ms.
Editor tkEditor() {
    // Only `start` captures the folder, so the directory lives as long as that function does; the
    // dump file read by `text` lies inside it.
    auto folder = std::make_shared<QTemporaryDir>();
    auto wish = std::make_shared<QProcess>();
    const QString dump = folder->filePath(QStringLiteral("text"));
    return {QStringLiteral("Tk"),
            [folder, wish, dump] {
                if (QStandardPaths::findExecutable(QStringLiteral("wish")).isEmpty())
                    return false;
                const QString script = folder->filePath(QStringLiteral("box.tcl"));
                QFile file(script);
                if (!file.open(QIODevice::WriteOnly))
                    return false;
                // Each dump goes to a second file that is then renamed over the first, so a reader
                // finds a whole text and never half of one. `end-1c` leaves out the newline that
                // Tk keeps at the end of a text widget.
                file.write(QStringLiteral("wm title . talvorn-typing-box\ntext .t -width 40 -height 3\npack .t\nfocus -force .t\n"
                                          "proc dump {} { set f [open {%1.tmp} w]; puts -nonewline $f [.t get 1.0 end-1c];"
                                          " close $f; file rename -force {%1.tmp} {%1}; after 50 dump }\nafter 50 dump\n")
                               .arg(dump)
                               .toUtf8());
                file.close();
                wish->start(QStringLiteral("wish"), {script});
                // The first dump file proves that the script runs. Only then is the window looked
                // up by its title and activated, with 200 ms more for the focus to settle; the
                // comma expression lets that wait stand in the condition.
                return wish->waitForStarted(5000) && QTest::qWaitFor([&] { return QFile::exists(dump); }, 10000)
                       && xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
                                   QStringLiteral("talvorn-typing-box"), QStringLiteral("windowactivate"), QStringLiteral("--sync")})
                       && (QTest::qWait(200), true);
            },
            [dump]() -> std::optional<QString> {
                // Three dump periods, so the file holds what was typed last.
                QTest::qWait(150);
                QFile file(dump);
                if (!file.open(QIODevice::ReadOnly))
                    return std::nullopt;
                return QString::fromUtf8(file.readAll());
            },
            [wish] {
                wish->kill();
                wish->waitForFinished(2000);
            }};
}

// A Qt line edit (the selection tests' small application), emptied and focused.
Editor qtEditor() {
    auto program = std::make_shared<QProcess>();
    // Reads the program's output until a line has the prefix and returns the rest of that line.
    // Lines before it are consumed and lost, so replies must be asked for in the order they come;
    // after 10 seconds the result is empty.
    const auto lineStartingWith = [program](const QString& prefix) -> std::optional<QString> {
        QByteArray seen;
        const bool found = QTest::qWaitFor([&] {
            while (program->canReadLine()) {
                const QString line = QString::fromUtf8(program->readLine()).trimmed();
                if (line.startsWith(prefix)) {
                    seen = line.mid(prefix.size()).toUtf8();
                    return true;
                }
            }
            return false;
        }, 10000);
        return found ? std::optional(QString::fromUtf8(seen)) : std::nullopt;
    };
    return {QStringLiteral("Qt"),
            [program, lineStartingWith] {
                // The test's own offscreen platform would leave the editor without a window.
                QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
                environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
                program->setProcessEnvironment(environment);
                program->start(QStringLiteral(TALVORN_SELECTION_TEXT_PROGRAM), {});
                if (!program->waitForStarted(10000))
                    return false;
                // The program announces itself with its process id, which the window search below
                // uses to find this instance.
                const std::optional<QString> pid = lineStartingWith(QStringLiteral("ready:"));
                if (!pid)
                    return false;
                // Clears the field before the window gets the focus, so the comparison starts from
                // an empty text.
                program->write("empty\n");
                return xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--pid"), *pid,
                                QStringLiteral("--name"), QStringLiteral("Selection text"), QStringLiteral("windowactivate"),
                                QStringLiteral("--sync")})
                       && (QTest::qWait(200), true);
            },
            [program, lineStartingWith]() -> std::optional<QString> {
                QTest::qWait(150);
                // The field's contents are asked for over the program's input and come back on its
                // output, so reading them touches neither the keyboard nor a selection.
                program->write("report\n");
                return lineStartingWith(QStringLiteral("text:"));
            },
            [program] {
                program->closeWriteChannel();
                program->kill();
                program->waitForFinished(2000);
            }};
}

TEST(SnippetExpansionXTest, KeysTypedDuringAnExpansionComeAfterItInOrderAtAnySpeed) {
    TALVORN_REQUIRE_X_SERVER();
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("xdotool is not installed (scripts/install-deps installs it).");
    auto ledger = std::make_shared<platform::InjectionLedger>();
    platform::KeyListenerXcb listener(ledger);
    auto keys = platform::KeySenderXtest::open(ledger);
    auto pasteboard = platform::PasteboardXcb::open();
    ASSERT_TRUE(keys && pasteboard);
    SnippetExpander expander({listener, *keys, *pasteboard});
    expander.update({TextSnippet{QUuid::createUuid(), QStringLiteral("Day"), {}, QStringLiteral("Today is fine ok"), QStringLiteral(";dd")}},
                    {true, SnippetExpansionTrigger::immediately}, true);
    ASSERT_EQ(expander.status(), SnippetExpander::Status::running);

    // Three editors at three speeds: nine runs, each with a new editor but all with one expander,
    // so a run also shows that the one before left nothing held.
    for (const std::function<Editor()>& make : {std::function<Editor()>(qtEditor), std::function<Editor()>(tkEditor),
                                                 std::function<Editor()>(xtermEditor)}) {
        for (const int delay : {20, 40, 60}) {
            Editor editor = make();
            SCOPED_TRACE(editor.name.toStdString() + " at " + std::to_string(delay) + " ms a key");
            if (!editor.start()) {
                // Called on failure too, because the program may be running although its window
                // was not found.
                editor.stop();
                TALVORN_SKIP_UNLESS_REQUIRED(editor.name.toStdString() + " could not be started (scripts/install-deps installs xterm and tk).");
            }
            // New for every run, so its count starts at zero and 1 means this run's expansion.
            QSignalSpy finished(&expander, &SnippetExpander::expansionFinished);
            // The keys after the abbreviation come while the expansion's paste is on its way.
            EXPECT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QString::number(delay), QStringLiteral("A ;dd Bc")}));
            EXPECT_TRUE(finished.count() == 1 || finished.wait(5000)) << "the abbreviation was not expanded";
            // Only ";dd" is replaced. " Bc" must follow the text complete and in order, although
            // some of it may have been typed before the paste arrived.
            EXPECT_EQ(editor.text(), QStringLiteral("A Today is fine ok Bc"));
            editor.stop();
        }
    }
}

// Types `text` with xdotool as a person does: each key pressed `intervalMs` after the one before and
// held 80–100 ms (so keys overlap at a quick pace); `lastHeldMs` holds the last key longer.
bool typeHeld(const QString& text, int intervalMs, int lastHeldMs = 0) {
    // A press or a release at `at` milliseconds from the start. All events are collected first
    // because the releases of overlapping keys fall between later presses.
    struct Event {
        int at;
        bool press;
        QString key;
    };
    QList<Event> events;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const QString key = c == u' ' ? QStringLiteral("space") : c == u';' ? QStringLiteral("semicolon") : QString(c);
        const int at = int(i) * intervalMs;
        // Without a given time, 7 * i modulo 21 varies the hold between 80, 87 and 94 ms. A
        // repeated key is cut short below: in ";dd" at 20 ms the second "d" comes 20 ms after the
        // first, so the first is held 15 ms.
        int held = i + 1 == text.size() && lastHeldMs > 0 ? lastHeldMs : 80 + int(i * 7 % 21);
        // A finger lifts a key before it presses it again.
        if (const qsizetype again = text.indexOf(c, i + 1); again > 0)
            held = std::min(held, int(again - i) * intervalMs - 5);
        events.append({at, true, key});
        events.append({at + held, false, key});
    }
    // Stable, so events of the same moment keep the order of the text. At 40 ms a key, the first
    // key goes up at 80 ms just as the third goes down, and the release stays first.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.at < b.at; });
    QStringList arguments;
    int now = 0;
    for (const Event& event : events) {
        // Everything becomes one xdotool command with sleeps between, so starting processes adds
        // nothing to the gaps. xdotool takes seconds: 15 ms is written as 0.015.
        if (event.at > now)
            arguments << QStringLiteral("sleep") << QString::number((event.at - now) / 1000.0, 'f', 3);
        now = event.at;
        arguments << (event.press ? QStringLiteral("keydown") : QStringLiteral("keyup")) << event.key;
    }
    return xdotool(arguments);
}

// A selection owner that answers only from the main thread's event loop, as the program's own Qt
// fields do when one of them holds PRIMARY (or the clipboard, after a copy).
class MainThreadSelection final {
public:
    explicit MainThreadSelection(const QByteArray& text, const char* selection = "PRIMARY") : m_text(text) {
        m_c = xcb_connect(nullptr, nullptr);
        // Without a connection no window is made and no notifier set up; the destructor still
        // disconnects, as xcb asks even for a failed connection.
        if (xcb_connection_has_error(m_c))
            return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_window = xcb_generate_id(m_c);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        // The atoms must be known before ownership is taken, since requests may come from then on
        // and `serve` compares them with these.
        m_utf8 = atom("UTF8_STRING");
        m_targets = atom("TARGETS");
        m_selection = atom(selection);
        xcb_set_selection_owner(m_c, m_window, m_selection, testing::xServerTime());
        // Read back, so the server has taken it before another client may ask: it orders two clients'
        // requests its own way.
        std::free(xcb_get_selection_owner_reply(m_c, xcb_get_selection_owner(m_c, m_selection), nullptr));
        m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_c), QSocketNotifier::Read);
        // The notifier is also the connection's context object, so no call to `serve` can come
        // once it is destroyed.
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { serve(); });
    }
    ~MainThreadSelection() {
        // The notifier goes first, because it watches the connection's descriptor, which
        // `xcb_disconnect` closes. The server then destroys the window and the selection has no
        // owner, unless another client has taken it.
        m_notifier.reset();
        xcb_disconnect(m_c);
    }
    bool owns() const {
        const auto reply = std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)>(
            xcb_get_selection_owner_reply(m_c, xcb_get_selection_owner(m_c, m_selection), nullptr), &std::free);
        // Asks the server and not a flag of its own, so it turns false as soon as another client
        // takes the selection. A failed request counts as not owning.
        return reply && reply->owner == m_window;
    }

private:
    xcb_atom_t atom(const char* name) {
        const auto reply = std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)>(
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(std::strlen(name)), name), nullptr), &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    void serve() {
        // One activation may stand for several events, so the queue is drained; each event is
        // allocated by xcb and freed below.
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_c)) {
            // The top bit marks events sent by another client and is masked out before the type is
            // compared.
            if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
                const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(event);
                xcb_selection_notify_event_t notify{};
                notify.response_type = XCB_SELECTION_NOTIFY;
                notify.time = request->time;
                notify.requestor = request->requestor;
                notify.selection = request->selection;
                notify.target = request->target;
                // Older requestors may leave the property out; the convention is then to store the
                // answer under the target's name.
                notify.property = request->property == XCB_ATOM_NONE ? request->target : request->property;
                if (request->target == m_targets) {
                    // A requestor asks for TARGETS first to learn the formats. The list is made of
                    // atoms, hence format 32 and a count of 3, while the text below goes out in
                    // format 8.
                    const xcb_atom_t offered[] = {m_targets, m_utf8, XCB_ATOM_STRING};
                    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, request->requestor, notify.property, XCB_ATOM_ATOM, 32, 3, offered);
                } else if (request->target == m_utf8 || request->target == XCB_ATOM_STRING) {
                    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, request->requestor, notify.property, request->target, 8,
                                        uint32_t(m_text.size()), m_text.constData());
                } else {
                    // A property of None in the reply is how X tells the requestor that this
                    // format is refused; without a reply it would wait until its own timeout.
                    notify.property = XCB_ATOM_NONE;
                }
                // Sent after the property is written, because the requestor reads the property on
                // this event. The flush is needed as xcb only queues requests.
                xcb_send_event(m_c, 0, request->requestor, 0, reinterpret_cast<const char*>(&notify));
                xcb_flush(m_c);
            }
            std::free(event);
        }
    }

    QByteArray m_text;
    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_window = 0;
    xcb_atom_t m_utf8 = 0, m_targets = 0, m_selection = XCB_ATOM_PRIMARY;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

// What a selection holds, read by xclip with the event loop turning (a main-thread owner answers through it).
QByteArray selectionNow(const char* selection) {
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QString::fromLatin1(selection)});
    // The owner may be a `MainThreadSelection` in this very process; blocking here would keep it
    // from answering and xclip would wait for it in vain.
    if (!QTest::qWaitFor([&] { return xclip.state() == QProcess::NotRunning; }, 5000))
        return QByteArrayLiteral("(xclip did not finish)");
    // xclip fails when the selection has no owner. The words in brackets stand for that and for a
    // timeout, so a comparison fails with a readable message.
    return xclip.exitCode() == 0 ? xclip.readAllStandardOutput() : QByteArrayLiteral("(empty)");
}

// Typing as a person does, keys held and overlapping, into xterm, a Tk box and a Qt editor: every key lands
// once, in order, after and between the expansions; the text expanded is the saved text's whoever holds
// PRIMARY; PRIMARY and the clipboard are as they were.
TEST(SnippetExpansionXTest, HeldKeysAndAbbreviationsInARowLandInOrderWhoeverHoldsPrimary) {
    TALVORN_REQUIRE_X_SERVER();
    for (const char* tool : {"xdotool", "xclip"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            TALVORN_SKIP_UNLESS_REQUIRED(std::string(tool) + " is not installed (scripts/install-deps installs it).");
    auto ledger = std::make_shared<platform::InjectionLedger>();
    platform::KeyListenerXcb listener(ledger);
    auto keys = platform::KeySenderXtest::open(ledger);
    auto pasteboard = platform::PasteboardXcb::open();
    // A connection of its own, so the user's copy belongs to another client than the one the
    // expander writes with.
    auto user = platform::PasteboardXcb::open();
    ASSERT_TRUE(keys && pasteboard && user);
    ASSERT_TRUE(user->write({{{QStringLiteral("UTF8_STRING"), QByteArrayLiteral("the user's copy")}}}));
    SnippetExpander expander({listener, *keys, *pasteboard});
    expander.update({TextSnippet{QUuid::createUuid(), QStringLiteral("Day"), {}, QStringLiteral("Today is fine ok"), QStringLiteral(";dd")}},
                    {true, SnippetExpansionTrigger::immediately}, true);
    ASSERT_EQ(expander.status(), SnippetExpander::Status::running);

    // Who owns PRIMARY while the keys are typed. `ownField` is the hard case: the owner answers
    // only while this process's event loop turns.
    enum class Primary { nobody, anotherProgram, ownField };
    struct Case {
        QString typed;
        int intervalMs;
        Primary primary;
        int lastHeldMs = 0;
        // The user's copy was made in one of the program's own fields.
        bool ownCopy = false;
    };
    // The rows cross speed, owner and number of abbreviations. At 20 ms several keys are down at
    // once, at 300 ms each is up before the next, 450 keeps the last key down long after the
    // others, and rows with two or three ";dd" start an expansion while another may be running.
    const QList<Case> cases{
        {QStringLiteral("a ;dd bxyz"), 20, Primary::nobody},
        {QStringLiteral("a ;dd bxyz"), 40, Primary::anotherProgram},
        {QStringLiteral("a ;dd bxyz"), 60, Primary::ownField},
        {QStringLiteral("a ;dd bxyz"), 80, Primary::nobody, 0, true},
        {QStringLiteral("a ;dd bxyz"), 100, Primary::anotherProgram},
        {QStringLiteral("a ;dd b"), 60, Primary::ownField, 450},
        {QStringLiteral("g ;dd ;dd z"), 40, Primary::nobody},
        {QStringLiteral("g ;dd ;dd z"), 150, Primary::ownField, 0, true},
        {QStringLiteral("g ;dd ;dd ;dd z"), 80, Primary::anotherProgram},
        {QStringLiteral("g ;dd ;dd z"), 300, Primary::nobody},
    };
    for (const std::function<Editor()>& make : {std::function<Editor()>(qtEditor), std::function<Editor()>(tkEditor),
                                                 std::function<Editor()>(xtermEditor)}) {
        for (const Case& item : cases) {
            // Three editors and ten rows make 30 runs, all on the one expander made above.
            Editor editor = make();
            SCOPED_TRACE(editor.name.toStdString() + ": \"" + item.typed.toStdString() + "\" at " + std::to_string(item.intervalMs)
                         + " ms a key, PRIMARY held by " + std::to_string(int(item.primary)) + (item.ownCopy ? ", copied in our own field" : ""));
            if (!editor.start()) {
                editor.stop();
                TALVORN_SKIP_UNLESS_REQUIRED(editor.name.toStdString() + " could not be started (scripts/install-deps installs xterm and tk).");
            }
            QProcess selecting;
            std::unique_ptr<MainThreadSelection> ownField;
            std::unique_ptr<MainThreadSelection> ownCopy;
            // Set up again for every run: the clipboard belongs either to an owner on the main
            // thread or to the separate client, but the text is the same, so one check at the end
            // serves both.
            if (item.ownCopy) {
                ownCopy = std::make_unique<MainThreadSelection>(QByteArrayLiteral("the user's copy"), "CLIPBOARD");
                ASSERT_TRUE(ownCopy->owns());
            } else {
                ASSERT_TRUE(user->write({{{QStringLiteral("UTF8_STRING"), QByteArrayLiteral("the user's copy")}}}));
            }
            // The same word `selectionNow` gives when there is no owner, so the run with nobody
            // holding PRIMARY needs no check of its own.
            QByteArray primaryBefore = QByteArrayLiteral("(empty)");
            if (item.primary == Primary::anotherProgram) {
                selecting.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("primary"), QStringLiteral("-i"),
                                                          QStringLiteral("-quiet")});
                ASSERT_TRUE(selecting.waitForStarted(5000));
                selecting.write("another program's words");
                selecting.closeWriteChannel();
                primaryBefore = QByteArrayLiteral("another program's words");
            } else if (item.primary == Primary::ownField) {
                ownField = std::make_unique<MainThreadSelection>(QByteArrayLiteral("Zed"));
                ASSERT_TRUE(ownField->owns());
                primaryBefore = QByteArrayLiteral("Zed");
            } else {
                // Nobody's: a fresh owner that leaves at once.
                MainThreadSelection leaving(QByteArrayLiteral("gone"));
                // Taking PRIMARY pushes out whoever held it, and at the end of this block the
                // owner's connection closes, which leaves the selection without one.
                ASSERT_TRUE(leaving.owns()) << "PRIMARY could not be taken";
            }
            // Polled before typing, as xclip needs a moment to take the selection and the server
            // one to drop an owner that left. Otherwise the comparison after the run would start
            // from an unknown state.
            ASSERT_TRUE(QTest::qWaitFor([&] { return selectionNow("primary") == primaryBefore; }, 5000))
                << "PRIMARY was not set up; it holds " << selectionNow("primary").toStdString();

            // The number of signals to wait for: "g ;dd ;dd z" needs two. Reading the editor after
            // the first would miss the second.
            const int expansions = int(item.typed.count(QStringLiteral(";dd")));
            QSignalSpy finished(&expander, &SnippetExpander::expansionFinished);
            EXPECT_TRUE(typeHeld(item.typed, item.intervalMs, item.lastHeldMs));
            EXPECT_TRUE(QTest::qWaitFor([&] { return finished.count() >= expansions; }, 8000))
                << finished.count() << " of " << expansions << " expansions finished";
            QString expected = item.typed;
            // Replaces every occurrence, so "g ;dd ;dd z" becomes "g Today is fine ok Today is
            // fine ok z"; the spaces between are typed keys and must be there exactly once.
            expected.replace(QStringLiteral(";dd"), QStringLiteral("Today is fine ok"));
            EXPECT_EQ(editor.text().value_or(QStringLiteral("(nothing)")).toStdString(), expected.toStdString());
            // The selections are read while `ownField`, `ownCopy` and xclip still exist; they go
            // only at the end of the run.
            EXPECT_EQ(selectionNow("primary").toStdString(), primaryBefore.toStdString());
            EXPECT_EQ(selectionNow("clipboard").toStdString(), "the user's copy");
            editor.stop();
            // xclip normally stays until it loses the selection, so it is ended here before its
            // `QProcess` is destroyed.
            if (selecting.state() != QProcess::NotRunning) {
                selecting.kill();
                selecting.waitForFinished(2000);
            }
        }
    }
}

} // namespace
} // namespace talvorn
