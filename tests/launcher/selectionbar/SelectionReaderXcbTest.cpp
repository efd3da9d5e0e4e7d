#include "platform/selection/SelectionReaderXcb.h"

#include "tests/support/OwnXServer.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <gtest/gtest.h>
#include <poll.h>
#include <thread>
#include <xcb/xcb.h>

namespace talvorn {
namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

// Another application on the test's own server: a window the root names as active, holding PRIMARY
// and answering for it on a thread of its own, with the time stamp the test chooses. `silent`
// makes it an application that never answers.
class SelectionOwner {
public:
    SelectionOwner(const QString& display, QByteArray text, quint32 takenAt, bool silent = false,
                   bool offersTimestamp = true)
        : m_text(std::move(text))
        , m_takenAt(takenAt)
        , m_silent(silent)
        , m_offersTimestamp(offersTimestamp) {
        m_c = xcb_connect(display.toLocal8Bit().constData(), nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_window = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, screen->root, atom(m_c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW,
                            32, 1, &m_window);
        xcb_set_selection_owner(m_c, m_window, XCB_ATOM_PRIMARY, XCB_CURRENT_TIME);
        m_utf8 = atom(m_c, "UTF8_STRING");
        m_timestamp = atom(m_c, "TIMESTAMP");
        xcb_flush(m_c);
        m_thread = std::thread([this] { serve(); });
    }
    ~SelectionOwner() {
        m_stop = true;
        m_thread.join();
        xcb_disconnect(m_c);
    }
    std::atomic<int> requests{0};
    // The user selects other text in the same window: the owner keeps PRIMARY and answers anew. An
    // empty text is a cleared selection, which the owner refuses to give.
    void select(QByteArray text) {
        const std::scoped_lock lock(m_textMutex);
        m_text = std::move(text);
    }

private:
    void serve() {
        const int fd = xcb_get_file_descriptor(m_c);
        while (!m_stop) {
            pollfd descriptor{fd, POLLIN, 0};
            poll(&descriptor, 1, 20);
            while (auto* event = xcb_poll_for_event(m_c)) {
                if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
                    ++requests;
                    if (!m_silent)
                        answer(*reinterpret_cast<xcb_selection_request_event_t*>(event));
                }
                std::free(event);
            }
        }
    }
    void answer(const xcb_selection_request_event_t& request) {
        xcb_atom_t property = request.property;
        if (request.target == m_timestamp && !m_offersTimestamp)
            property = XCB_ATOM_NONE;
        else if (request.target == m_timestamp)
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_INTEGER, 32, 1,
                                &m_takenAt);
        else if (const std::scoped_lock lock(m_textMutex); request.target == m_utf8 && !m_text.isEmpty())
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, request.requestor, property, m_utf8, 8,
                                uint32_t(m_text.size()), m_text.constData());
        else
            property = XCB_ATOM_NONE;
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = property;
        xcb_send_event(m_c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
        xcb_flush(m_c);
    }

    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_window = 0;
    xcb_atom_t m_utf8 = 0;
    xcb_atom_t m_timestamp = 0;
    std::mutex m_textMutex;
    QByteArray m_text;
    quint32 m_takenAt;
    bool m_silent;
    bool m_offersTimestamp;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

platform::SelectionReader::Request pressedAt(quint32 time) {
    platform::SelectionReader::Request request;
    request.pressedAt = time;
    // The owner is this test process: pretend to be another program.
    request.ownProcess = 0;
    request.longest = 10;
    return request;
}


TEST(SelectionReaderXcbTest, ReadsOnlyASelectionTheFrontApplicationMadeAfterThePress) {
    testing::OwnXServer server;
    if (server.display().isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    platform::SelectionReaderXcb reader(server.display());
    {
        // The owner answers TIMESTAMP with 0, as Tk does: the server's own time of the change counts.
        const quint32 before = testing::xServerTime(server.display());
        SelectionOwner owner(server.display(), "grüße", 0);
        const auto fresh = reader.read(pressedAt(before));
        ASSERT_TRUE(fresh);
        EXPECT_EQ(fresh->text, QStringLiteral("grüße"));
        EXPECT_EQ(fresh->ownerProcess, QCoreApplication::applicationPid());
        // A selection taken before the gesture began is someone else's old one.
        EXPECT_FALSE(reader.read(pressedAt(testing::xServerTime(server.display()) + 1)));
        // The server's clock wraps after 49 days: a press just before the wrap is still earlier.
        SelectionOwner wrapped(server.display(), "later", 0);
        EXPECT_TRUE(reader.read(pressedAt(0xFFFFFF00u)));
    }
    {
        // Taken before the reader began to watch: the owner's own answer is all there is.
        SelectionOwner owner(server.display(), "early", 5000);
        platform::SelectionReaderXcb late(server.display());
        EXPECT_TRUE(late.read(pressedAt(4000)));
        EXPECT_FALSE(late.read(pressedAt(6000)));
    }
    {
        // Longer than the request allows: nothing, not a cut text.
        SelectionOwner owner(server.display(), QByteArray(200, 'x'), 5000);
        EXPECT_FALSE(reader.read(pressedAt(4000)));
    }
    {
        // Our own process is never read.
        SelectionOwner owner(server.display(), "mine", 5000);
        platform::SelectionReader::Request own = pressedAt(4000);
        own.ownProcess = QCoreApplication::applicationPid();
        EXPECT_FALSE(reader.read(own));
        EXPECT_EQ(owner.requests.load(), 0);
    }
}

TEST(SelectionReaderXcbTest, AnOwnerThatKeepsPrimaryTellsOfEachNewSelectionByWhatItHeldAtThePress) {
    testing::OwnXServer server;
    if (server.display().isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    platform::SelectionReaderXcb reader(server.display());
    // Tk takes PRIMARY at the first drag in a window and keeps it for the next ones.
    SelectionOwner owner(server.display(), "first", 0);
    const auto gesture = [&](bool clearsAtPress, const std::function<void()>& during) {
        platform::SelectionReader::Request request = pressedAt(testing::xServerTime(server.display()) + 1);
        request.seriesPressedAt = request.pressedAt;
        if (clearsAtPress)
            owner.select({});
        reader.notePress(request);
        during();
        return reader.read(request);
    };
    struct Row {
        const char* name;
        bool clearsAtPress;
        std::function<void()> during;
        std::optional<QString> shown;
    };
    const std::vector<Row> rows{
        {"another text selected", false, [&] { owner.select("second"); }, QStringLiteral("second")},
        // A press that selected nothing new (a slider moved, a window dragged) leaves the same text.
        {"nothing selected", false, [] {}, std::nullopt},
        // Tk clears its selection at the press: the same text selected again is this gesture's.
        {"the same text selected again", true, [&] { owner.select("second"); }, QStringLiteral("second")},
        {"a click that only cleared it", true, [] {}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto read = gesture(row.clearsAtPress, row.during);
        ASSERT_EQ(read.has_value(), row.shown.has_value());
        if (read) {
            EXPECT_EQ(read->text, *row.shown);
        }
    }
    // A gesture whose press was not noted cannot tell an old selection from a new one: nothing.
    owner.select("third");
    EXPECT_FALSE(reader.read(pressedAt(testing::xServerTime(server.display()) + 1)));
}

// mlterm, like many owners, offers no TIMESTAMP target: with no time to go by, its selection is read.
TEST(SelectionReaderXcbTest, AnOwnerThatOffersNoTimestampIsStillRead) {
    testing::OwnXServer server;
    if (server.display().isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    // The owner took PRIMARY before the reader watched, so only the owner itself could tell when.
    SelectionOwner owner(server.display(), "mlterm words", 0, false, false);
    platform::SelectionReaderXcb reader(server.display());
    const auto read = reader.read(pressedAt(testing::xServerTime(server.display())));
    ASSERT_TRUE(read) << "an owner without TIMESTAMP was taken for one with nothing selected";
    EXPECT_EQ(read->text, QStringLiteral("mlterm words"));
}

TEST(SelectionReaderXcbTest, AnOwnerThatNeverAnswersGivesNothingWithinTheLimit) {
    testing::OwnXServer server;
    if (server.display().isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    platform::SelectionReaderXcb reader(server.display());
    SelectionOwner owner(server.display(), "stuck", 5000, true);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(reader.read(pressedAt(4000)));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_GE(owner.requests.load(), 1);
}

} // namespace
} // namespace talvorn
