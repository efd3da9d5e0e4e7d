// A drag source that shakes, for the drop box's tests on a real X server: a window at X Y whose drag
// carries the files given (Qt's XDND source, which takes the XdndSelection as a file manager does),
// and the user's hand played through XTest from commands on standard input, one a line:
//   drag         press on the window and move a little, so that the drag of the files begins
//   title        press on the window's title bar and move a little: the window manager moves it
//   shake X Y    shake left and right around X Y with the button held: eight strokes of 80 px
//   move X Y     glide to X Y
//   release      let the button go
//   quit
// Prints "ready" once the window shows, "dragging" once the drag runs, "ended N" with the drop
// action when it is over, and "done WORD" after each command. Gives up by itself after 60 s.
//   talvorn_shelf_drag_shaker X Y FILE...
#include <QApplication>
#include <QDrag>
#include <QMetaObject>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace {

// Set by the window once its drag runs, read by the hand.
std::atomic<bool> dragging{false};

void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

class Source final : public QWidget {
public:
    explicit Source(QList<QUrl> urls)
        : m_urls(std::move(urls)) {}

protected:
    void mousePressEvent(QMouseEvent* event) override { m_pressedAt = event->position().toPoint(); }

    // As a file manager does, the drag begins once the pointer has moved a little with the button held.
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!(event->buttons() & Qt::LeftButton) || m_dragging
            || (event->position().toPoint() - m_pressedAt).manhattanLength() < QApplication::startDragDistance())
            return;
        m_dragging = true;
        dragging = true;
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setUrls(m_urls);
        drag->setMimeData(data);
        // Said from inside the drag's own loop: by then the source holds the drag selection.
        QTimer::singleShot(0, this, [] { say("dragging"); });
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        std::printf("ended %d\n", int(action));
        std::fflush(stdout);
    }

private:
    QList<QUrl> m_urls;
    QPoint m_pressedAt;
    bool m_dragging = false;
};

// The hand: its own connection, on its own thread, so that the drag's loop keeps answering the
// drop target while the pointer moves.
class Hand {
public:
    Hand()
        : m_connection(xcb_connect(nullptr, nullptr)) {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~Hand() { xcb_disconnect(m_connection); }

    void moveTo(int x, int y) {
        xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, qint16(x), qint16(y), 0);
        sync();
        m_x = x;
        m_y = y;
    }
    // Where the window is now on the screen: the window manager may have moved it since.
    QRect frameOf(xcb_window_t window) {
        const auto geometry = xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
        const auto place = xcb_translate_coordinates_reply(
            m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr);
        QRect frame;
        if (geometry && place)
            frame = QRect(place->dst_x, place->dst_y, geometry->width, geometry->height);
        std::free(geometry);
        std::free(place);
        return frame;
    }
    void button(bool press) {
        xcb_test_fake_input(m_connection, press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE,
                            0, 0, 0);
        sync();
    }
    void glide(int x, int y, int steps, int pause = 8) {
        const int fromX = m_x;
        const int fromY = m_y;
        for (int step = 1; step <= steps; ++step) {
            moveTo(fromX + (x - fromX) * step / steps, fromY + (y - fromY) * step / steps);
            std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        }
    }

private:
    void sync() { std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = XCB_NONE;
    int m_x = 0;
    int m_y = 0;
};

void obey(xcb_window_t shown) {
    Hand hand;
    char line[256];
    while (std::fgets(line, sizeof line, stdin)) {
        char word[32] = {};
        int x = 0;
        int y = 0;
        const int read = std::sscanf(line, "%31s %d %d", word, &x, &y);
        const std::string command(word);
        if (read < 1)
            continue;
        const QRect window = hand.frameOf(shown);
        if (command == "drag") {
            // A window manager still ending a move may take the first press for itself: the press is
            // made again on the window where it stands then, until the drag runs.
            for (int attempt = 0; attempt < 10 && !dragging; ++attempt) {
                const QRect now = hand.frameOf(shown);
                hand.moveTo(now.center().x(), now.center().y());
                hand.button(true);
                hand.glide(now.center().x() + 30, now.center().y() + 10, 6);
                for (int wait = 0; wait < 100 && !dragging; ++wait)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                if (!dragging)
                    hand.button(false);
            }
        } else if (command == "title") {
            // Openbox's title bar stands just above the window's own top edge.
            hand.moveTo(window.center().x(), window.top() - 8);
            hand.button(true);
            hand.glide(window.center().x() + 10, window.top() - 4, 3);
        } else if (command == "shake" && read == 3) {
            hand.glide(x, y, 4);
            for (int stroke = 0; stroke < 8; ++stroke)
                hand.glide(x + (stroke % 2 == 0 ? 40 : -40), y, 6, 15);
            hand.glide(x, y, 2);
        } else if (command == "move" && read == 3) {
            hand.glide(x, y, 12);
        } else if (command == "release") {
            hand.button(false);
        } else if (command == "quit") {
            break;
        } else {
            continue;
        }
        std::printf("done %s\n", word);
        std::fflush(stdout);
    }
    QMetaObject::invokeMethod(qApp, &QApplication::quit, Qt::QueuedConnection);
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc < 4)
        return 2;
    QList<QUrl> urls;
    for (int index = 3; index < argc; ++index)
        urls.push_back(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[index])));
    Source source(urls);
    source.setWindowTitle(QStringLiteral("Drag source"));
    const QRect frame(QString::fromLatin1(argv[1]).toInt(), QString::fromLatin1(argv[2]).toInt(), 160, 160);
    source.setGeometry(frame);
    source.show();
    std::thread hand;
    // Ready once the window is on the screen.
    QTimer shown;
    QObject::connect(&shown, &QTimer::timeout, &source, [&source, &hand, &shown] {
        if (!source.windowHandle() || !source.windowHandle()->isExposed())
            return;
        shown.stop();
        hand = std::thread(obey, xcb_window_t(source.winId()));
        say("ready");
    });
    shown.start(50);
    // Never left waiting: the test that started it ends within this.
    QTimer::singleShot(60000, qApp, &QApplication::quit);
    const int status = application.exec();
    if (hand.joinable())
        hand.detach();
    return status;
}
