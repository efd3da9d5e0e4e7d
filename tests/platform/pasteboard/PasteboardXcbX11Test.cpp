#include "platform/pasteboard/PasteboardXcb.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <xcb/xcb.h>

namespace talvorn::platform {
namespace {

using Item = Pasteboard::Item;

// Another X client: its own connection, with windows and atoms of its own.
struct OtherClient {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    OtherClient(const OtherClient&) = delete;
    OtherClient() = default;
    ~OtherClient() { xcb_disconnect(connection); }
    bool connected() const { return xcb_connection_has_error(connection) == 0; }
    xcb_window_t window() const {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        const xcb_window_t made = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, made, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        return made;
    }
    xcb_atom_t atom(const char* name) const {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return found;
    }
};

// Contents larger than one X request (a big screenshot) go out in increments; before, such a copy
// listed its type and then gave nothing, so no program could paste it.
QByteArray patterned(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + i / 4099) & 0xff);
    return bytes;
}

TEST(PasteboardXcbX11Test, ContentsLargerThanOneRequestArriveWholeInIncrements) {
    TALVORN_REQUIRE_X_SERVER();
    auto board = PasteboardXcb::open();
    auto reader = PasteboardXcb::open();
    ASSERT_TRUE(board && reader);
    const QString type = QStringLiteral("image/png");
    // Larger than the 16 MiB a request can carry with big requests, and not a whole number of pieces.
    const QByteArray big = patterned(24 * 1024 * 1024 + 12345);
    const QByteArray small = patterned(1000);
    ASSERT_TRUE(board->write(Item{{{type, big}, {QStringLiteral("text/plain"), small}}}));

    const auto read = reader->largeData(type, 64 * 1024 * 1024);
    ASSERT_TRUE(read.has_value()) << "nothing arrived";
    EXPECT_EQ(read->size(), big.size());
    EXPECT_TRUE(*read == big) << "the pieces arrived out of order or damaged";
    // Small types of the same contents still come in one piece.
    EXPECT_EQ(reader->data(QStringLiteral("text/plain")), small);

    // Another program, through Xlib: xclip reads the same bytes.
    const QString xclip = QStandardPaths::findExecutable(QStringLiteral("xclip"));
    if (xclip.isEmpty()) {
        if (::talvorn::testing::integrationRequired())
            FAIL() << "xclip is installed for make test";
        return;
    }
    QProcess process;
    process.start(xclip, {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                          QStringLiteral("-t"), type});
    ASSERT_TRUE(process.waitForStarted(5000));
    QByteArray out;
    ASSERT_TRUE(::talvorn::testing::waitUntil([&] {
        out += process.readAllStandardOutput();
        return process.state() == QProcess::NotRunning;
    }, 30000)) << "xclip did not finish";
    out += process.readAllStandardOutput();
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_EQ(out.size(), big.size());
    EXPECT_TRUE(out == big);
}

// Who copied is read from the window the latest change named, without asking the server again; a
// window kept from an earlier change would credit a copy to whoever copied before it.
TEST(PasteboardXcbX11Test, TheOwnersWindowIsTheOneTheLatestChangeNamed) {
    TALVORN_REQUIRE_X_SERVER();
    auto reader = PasteboardXcb::open();
    ASSERT_TRUE(reader);
    const OtherClient client;
    ASSERT_TRUE(client.connected());
    xcb_connection_t* other = client.connection;
    const xcb_window_t first = client.window(), second = client.window();
    const xcb_atom_t clipboard = client.atom("CLIPBOARD");
    ASSERT_NE(clipboard, xcb_atom_t(XCB_ATOM_NONE));
    const auto take = [&](xcb_window_t owner) {
        xcb_set_selection_owner(other, owner, clipboard, XCB_CURRENT_TIME);
        xcb_flush(other);
    };
    const auto ownerBecomes = [&](quint32 expected) {
        return ::talvorn::testing::waitUntil([&] { return reader->ownerWindow() == expected; }, 5000);
    };

    take(first);
    EXPECT_TRUE(ownerBecomes(first));
    take(second);
    EXPECT_TRUE(ownerBecomes(second)) << "the window of the copy before was kept";
    xcb_destroy_window(other, second);
    xcb_flush(other);
    EXPECT_TRUE(ownerBecomes(0)) << "the clipboard's owner went away, yet its window is still named";
    take(first);
    EXPECT_TRUE(ownerBecomes(first));
    // Our own copy is ours as soon as the write returns.
    ASSERT_TRUE(reader->write(Item{{{QStringLiteral("text/plain"), QByteArray("ours")}}}));
    EXPECT_EQ(reader->ownerWindow(), 0u);
    take(first);
    EXPECT_TRUE(ownerBecomes(first)) << "a copy after our own was not credited to its window";
}

TEST(PasteboardXcbX11Test, AReaderThatStopsHalfwayDoesNotHoldUpTheNextOne) {
    TALVORN_REQUIRE_X_SERVER();
    auto board = PasteboardXcb::open();
    auto reader = PasteboardXcb::open();
    ASSERT_TRUE(board && reader);
    const QString type = QStringLiteral("image/png");
    const QByteArray big = patterned(20 * 1024 * 1024);
    ASSERT_TRUE(board->write(Item{{{type, big}}}));
    // A limit below the size: the reader gives up after the announcement, telling why; and so it does
    // for contents that fit one request but not the limit.
    const auto over = reader->largeData(type, 1024 * 1024);
    ASSERT_FALSE(over.has_value());
    EXPECT_EQ(over.error(), Pasteboard::DataFailure::tooLarge);
    const QByteArray text = patterned(100 * 1024);
    ASSERT_TRUE(board->write(Item{{{QStringLiteral("text/plain"), text}, {type, big}}}));
    const auto overText = reader->largeData(QStringLiteral("text/plain"), 64 * 1024);
    ASSERT_FALSE(overText.has_value());
    EXPECT_EQ(overText.error(), Pasteboard::DataFailure::tooLarge);
    const auto again = reader->largeData(type, 64 * 1024 * 1024);
    ASSERT_TRUE(again.has_value());
    EXPECT_TRUE(*again == big);
}

// The paste key goes out right after the wait for the fetch is asked for, while the clipboard thread
// may still be busy reading another selection (PRIMARY, before lending it). A fetch it serves in that
// time still counts: missed, the text would stay on the clipboard until the limit, and a paste meanwhile
// would give it instead of the user's copy.
TEST(PasteboardXcbX11Test, AFetchServedWhileTheWaitWasStillQueuedCounts) {
    TALVORN_REQUIRE_X_SERVER();
    auto board = PasteboardXcb::open();
    ASSERT_TRUE(board);
    ASSERT_TRUE(board->write(Item{{{QStringLiteral("UTF8_STRING"), QByteArray("expanded")}}}));
    const qint64 ours = board->changeCount();

    const OtherClient client;
    ASSERT_TRUE(client.connected());
    xcb_connection_t* other = client.connection;
    const xcb_window_t selector = client.window(), terminal = client.window();
    const xcb_atom_t clipboard = client.atom("CLIPBOARD"), utf8 = client.atom("UTF8_STRING"),
                     into = client.atom("TALVORN_TEST_FETCH");
    // A program that selected text and is slow to say what it offers. The server takes requests of two
    // clients in its own order, so the selection is read back before the board may ask for it: a
    // flush alone let a busy server see the board's question first, when PRIMARY had no owner yet.
    xcb_set_selection_owner(other, selector, XCB_ATOM_PRIMARY, XCB_CURRENT_TIME);
    {
        const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
            xcb_get_selection_owner_reply(other, xcb_get_selection_owner(other, XCB_ATOM_PRIMARY), nullptr), &std::free);
        ASSERT_TRUE(owner && owner->owner == selector) << "the selecting program did not get PRIMARY";
    }
    const auto nextEvent = [&](uint8_t type) {
        std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> found(nullptr, &std::free);
        ::talvorn::testing::waitUntil([&] {
            while (xcb_generic_event_t* event = xcb_poll_for_event(other)) {
                if ((event->response_type & 0x7f) == type) {
                    found.reset(event);
                    return true;
                }
                std::free(event);
            }
            return false;
        }, 5000);
        return found;
    };

    bool lendDone = false;
    board->offerClipboardAsPrimary([&](bool) { lendDone = true; });
    // The clipboard thread now waits for the selecting program's answer.
    const auto asked = nextEvent(XCB_SELECTION_REQUEST);
    ASSERT_TRUE(asked) << "PRIMARY's owner was never asked what it offers";
    std::optional<bool> fetched;
    QElapsedTimer sincePaste;
    sincePaste.start();
    board->whenFetched(ours, terminal, std::chrono::milliseconds(4000), [&](bool result) { fetched = result; });
    // The terminal fetches the text before the clipboard thread got to the wait.
    xcb_convert_selection(other, terminal, clipboard, utf8, into, XCB_CURRENT_TIME);
    xcb_flush(other);
    const auto served = nextEvent(XCB_SELECTION_NOTIFY);
    ASSERT_TRUE(served) << "the text was not served while the clipboard thread read PRIMARY";
    EXPECT_EQ(reinterpret_cast<const xcb_selection_notify_event_t*>(served.get())->property, into);
    // Only now does the selecting program answer (it refuses).
    const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(asked.get());
    xcb_selection_notify_event_t refusal{};
    refusal.response_type = XCB_SELECTION_NOTIFY;
    refusal.time = request->time;
    refusal.requestor = request->requestor;
    refusal.selection = request->selection;
    refusal.target = request->target;
    refusal.property = XCB_ATOM_NONE;
    xcb_send_event(other, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&refusal));
    xcb_flush(other);

    ASSERT_TRUE(::talvorn::testing::waitUntil([&] { return fetched.has_value() && lendDone; }, 10000));
    EXPECT_TRUE(*fetched) << "the fetch served before the wait was in place went unseen";
    EXPECT_LT(sincePaste.elapsed(), 3000) << "the wait ran to its limit instead of ending at the fetch";
}

} // namespace
} // namespace talvorn::platform
