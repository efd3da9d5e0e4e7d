// A pin on the X server of DISPLAY, dragged by the pointer as a user drags it (xdotool presses, moves
// and releases the button): the pin must stay where it was let go, stop following the pointer, and
// leave the pointer and the keyboard free, so that a capture key works at once. Prints one line; exits
// 0 when all held.
#include "TALVORN/capture/pins/CapturePins.h"
#include "TALVORN/capture/pins/PinPanel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>
#include <QThread>
#include <X11/keysym.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

using namespace talvorn;

namespace {

int finish(int code, const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
    return code;
}

template <typename Predicate> bool pumpUntil(Predicate done, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return done();
}

bool xdotool(const QStringList& arguments) {
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    return tool.waitForFinished(10000) && tool.exitCode() == 0;
}

// Each step a move of the pointer as a hand makes it, with time for the events to arrive.
void moveThrough(const QPoint& from, const QPoint& to, int steps) {
    for (int step = 1; step <= steps; ++step) {
        const QPoint at = from + (to - from) * step / steps;
        xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
        pumpUntil([] { return false; }, 30);
    }
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    QTemporaryDir folder;
    QImage sample(400, 300, QImage::Format_RGB32);
    sample.fill(QColor(200, 60, 60));
    const QString path = QDir(folder.path()).filePath(QStringLiteral("Pinned.png"));
    if (!sample.save(path))
        return finish(2, QStringLiteral("the sample picture could not be written"));

    CapturePins pins(nullptr);
    pins.pin(CaptureItem{path, CaptureItem::Kind::image, QDateTime::currentDateTime(), 0, std::nullopt});
    if (!pumpUntil([&pins] { return pins.panels().size() == 1; }, 5000))
        return finish(2, QStringLiteral("no pin opened"));
    PinPanel* pin = pins.panels().front();
    if (!pumpUntil([pin] { return pin->isVisible() && pin->windowHandle() && pin->windowHandle()->isExposed(); },
                   5000))
        return finish(2, QStringLiteral("the pin was never shown"));
    pumpUntil([] { return false; }, 300);

    const QPoint start = pin->frameGeometry().topLeft();
    const QPoint grabbedAt = pin->mapToGlobal(QPoint(pin->width() / 3, pin->height() / 2));
    const QPoint delta(-150, 90);
    xdotool({QStringLiteral("mousemove"), QString::number(grabbedAt.x()), QString::number(grabbedAt.y())});
    pumpUntil([] { return false; }, 100);
    xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    pumpUntil([] { return false; }, 100);
    moveThrough(grabbedAt, grabbedAt + delta, 10);
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    // A busy machine delivers the last moves and the release late: wait for the pin to arrive and
    // settle, bounded, rather than for a fixed time.
    pumpUntil([&] {
        return !pin->isMoving() && ((pin->frameGeometry().topLeft() - start) - delta).manhattanLength() <= 6;
    }, 10000);
    pumpUntil([] { return false; }, 100);

    const QPoint released = pin->frameGeometry().topLeft();
    const QPoint moved = released - start;
    if ((moved - delta).manhattanLength() > 6)
        return finish(1, QStringLiteral("the pin moved by %1,%2 instead of %3,%4")
                             .arg(moved.x()).arg(moved.y()).arg(delta.x()).arg(delta.y()));
    if (pin->isMoving())
        return finish(1, QStringLiteral("the pin still moves after the release"));

    // The bare pointer moves on; the pin stays where it was let go.
    moveThrough(grabbedAt + delta, grabbedAt + delta + QPoint(200, -120), 6);
    pumpUntil([] { return false; }, 300);
    if ((pin->frameGeometry().topLeft() - released).manhattanLength() > 2)
        return finish(1, QStringLiteral("the pin followed the pointer after the release to %1,%2")
                             .arg(pin->frameGeometry().x()).arg(pin->frameGeometry().y()));

    // Nobody holds the pointer or the keyboard, and a key grabbed on the root (as a capture key is) is
    // delivered at the first press.
    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> c(xcb_connect(nullptr, nullptr), xcb_disconnect);
    if (xcb_connection_has_error(c.get()))
        return finish(2, QStringLiteral("no second X connection"));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c.get())).data->root;
    auto* keyboard = xcb_grab_keyboard_reply(
        c.get(), xcb_grab_keyboard(c.get(), 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr);
    const bool keyboardFree = keyboard && keyboard->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(keyboard);
    xcb_ungrab_keyboard(c.get(), XCB_CURRENT_TIME);
    auto* pointer = xcb_grab_pointer_reply(
        c.get(), xcb_grab_pointer(c.get(), 0, root, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                                  XCB_CURRENT_TIME),
        nullptr);
    const bool pointerFree = pointer && pointer->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(pointer);
    xcb_ungrab_pointer(c.get(), XCB_CURRENT_TIME);
    if (!keyboardFree || !pointerFree)
        return finish(1, QStringLiteral("after the release the %1 is still grabbed")
                             .arg(!keyboardFree ? QStringLiteral("keyboard") : QStringLiteral("pointer")));

    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c.get());
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, XK_p);
    const xcb_keycode_t key = codes ? codes[0] : 0;
    std::free(codes);
    xcb_key_symbols_free(symbols);
    constexpr uint16_t chord = XCB_MOD_MASK_4 | XCB_MOD_MASK_1 | XCB_MOD_MASK_CONTROL;
    auto* grabbed = xcb_request_check(
        c.get(), xcb_grab_key_checked(c.get(), 1, root, chord, key, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    if (!key || grabbed) {
        std::free(grabbed);
        return finish(2, QStringLiteral("the test key could not be grabbed"));
    }
    xcb_flush(c.get());
    xdotool({QStringLiteral("key"), QStringLiteral("super+alt+ctrl+p")});
    bool pressed = false;
    QElapsedTimer timer;
    timer.start();
    while (!pressed && timer.elapsed() < 3000) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c.get())) {
            pressed = pressed || (event->response_type & 0x7f) == XCB_KEY_PRESS;
            std::free(event);
        }
        QThread::msleep(5);
    }
    xcb_ungrab_key(c.get(), key, root, chord);
    xcb_flush(c.get());
    if (!pressed)
        return finish(1, QStringLiteral("the first press of the capture key after the release never arrived"));
    return finish(0, QStringLiteral("released at %1,%2; keys free").arg(released.x()).arg(released.y()));
}
