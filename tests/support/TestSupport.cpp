/*
 * Gives tests their waits, scratch folders, screenshots and X server helpers. waitUntil() turns
 * the event loop while it polls, whereas waitForPooledWork() blocks the calling thread. xDisplay()
 * and xServerTime() open a short-lived xcb connection of their own instead of asking Qt, so they
 * work on the offscreen platform too. Settings are read from the environment, where an unset
 * variable and an empty one count alike.
 */
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

namespace talvorn::testing {

std::optional<QString> xDisplay()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return std::nullopt;
    // Probed once per process: the first non-empty DISPLAY decides, and later calls reuse that
    // answer even if the variable has changed since.
    static const bool reachable = [display] {
        xcb_connection_t* connection = xcb_connect(display, nullptr);
        const bool ok = connection && xcb_connection_has_error(connection) == 0;
        if (connection)
            xcb_disconnect(connection);
        return ok;
    }();
    if (!reachable)
        return std::nullopt;
    return QString::fromLocal8Bit(display);
}

bool waitUntil(const std::function<bool()>& condition, int milliseconds, std::source_location where)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds) {
            // The process may have been held up between the loop's check and the reading of the
            // clock, so the condition gets a last chance before the wait gives up.
            if (condition())
                return true;
            // A short wait is often a check that something does not happen; only a real wait is named.
            if (milliseconds >= 500)
                std::fprintf(stderr, "waitUntil: the condition waited for at %s:%u still did not hold after %lld ms\n",
                             where.file_name(), unsigned(where.line()), qint64(timer.elapsed()));
            return false;
        }
        // A turn of a real loop, not processEvents: deferred deletes and zero-time timers need one.
        QEventLoop loop;
        // Ends the turn after about 2 ms, so the condition is called again and again and must bear
        // repeated calls. With the loop as its context, the timer cannot fire once the loop is
        // gone.
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

bool waitForPooledWork(int milliseconds, std::source_location where)
{
    // No events are handled on this thread meanwhile, so a task that waits for this thread's event
    // loop cannot end here and runs into the time limit.
    if (QThreadPool::globalInstance()->waitForDone(milliseconds))
        return true;
    ADD_FAILURE_AT(where.file_name(), int(where.line()))
        << "work on the global thread pool was still running after " << milliseconds << " ms";
    return false;
}

bool integrationRequired()
{
    const char* value = std::getenv("TALVORN_INTEGRATION");
    return value && std::string_view(value) == "required";
}

QString temporaryFolder()
{
    // Static, so each folder outlives the test that asked for it and goes with the vector at
    // process exit. Nothing locks the vector: call this from one thread at a time.
    static std::vector<std::unique_ptr<QTemporaryDir>> folders;
    folders.push_back(std::make_unique<QTemporaryDir>());
    return folders.back()->path();
}

QString writeShot(QWidget& widget, const QString& name)
{
    const char* configured = std::getenv("TALVORN_SHOTS_DIR");
    // ctest names build/shots; a test program run by hand writes beside itself, in the build tree.
    const QString folder = configured && *configured
                               ? QString::fromLocal8Bit(configured)
                               : QCoreApplication::applicationDirPath() + QStringLiteral("/../shots");
    widget.ensurePolished();
    // A widget already on show keeps the size the test gave it; only a hidden one is fitted to its
    // contents.
    if (!widget.isVisible())
        widget.adjustSize();
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    // A name may hold a folder of its own ("tiles/…").
    QDir().mkpath(QFileInfo(path).absolutePath());
    widget.grab().save(path);
    return path;
}

void runOnXcbInAChild(const char* marker, const QString& filter) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QString::fromLatin1(marker), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // The exit code alone is not enough: it is also 0 when the filter matches nothing or the test
    // skips itself. Two passes print "2 tests", which does not match either.
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

quint32 xServerTime(const QString& display) {
    xcb_connection_t* c = xcb_connect(display.isEmpty() ? nullptr : display.toLocal8Bit().constData(), nullptr);
    quint32 time = 0;
    if (!xcb_connection_has_error(c)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const xcb_window_t window = xcb_generate_id(c);
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
        // Writing even one byte makes the server send a PropertyNotify event stamped with its own
        // clock. The window asked for such events when it was created and never needs to be
        // mapped.
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 1, "t");
        // Requests wait in a buffer on this side; unsent, they would bring no event and the loop
        // below would block.
        xcb_flush(c);
        // The change is always reported; a broken connection ends the wait with no event.
        while (auto* event = xcb_wait_for_event(c)) {
            // The top bit marks an event sent by another client, so it is masked off before
            // comparing: 156 & 0x7f = 28, PropertyNotify.
            const bool property = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
            if (property)
                time = reinterpret_cast<xcb_property_notify_event_t*>(event)->time;
            std::free(event);
            if (property)
                break;
        }
    }
    xcb_disconnect(c);
    return time;
}

WindowsShown::WindowsShown() {
    // A filter on the application object sees the events of the main thread's objects, so no
    // widget has to be known beforehand. The application must exist by now.
    QCoreApplication::instance()->installEventFilter(this);
}

WindowsShown::~WindowsShown() {
    QCoreApplication::instance()->removeEventFilter(this);
}

bool WindowsShown::eventFilter(QObject* watched, QEvent* event) {
    // The widget check comes first because the cast is unchecked. A window shown, hidden and shown
    // again is listed twice.
    if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
        classes.append(QString::fromLatin1(watched->metaObject()->className()));
    // The event goes on to its receiver; this only watches.
    return false;
}

} // namespace talvorn::testing
