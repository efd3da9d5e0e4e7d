// The coordinator on the X server of DISPLAY, for the tests that our own windows are in no shot: over a
// plain window filling the screen it shows the after-capture card, checks that the screen shows it, then
// takes a screenshot of the screen, or with the argument "area" drags an area over the card's place on
// the selection overlay as a user does (xdotool), and checks that the picture holds only the window
// beneath: neither the card nor the overlay. With the argument "marked" it shows, instead of the card,
// a window of another tool marked to be left out of captures (as the teleprompter's strip is), takes a
// screenshot of the screen, and checks that the window is in no shot and shows again after it; the
// backdrop then repaints what the window uncovered three tenths of a second late, as a busy application
// does, so a shot that only waits for the window to leave the server still holds it. Prints
// one line ("area" also says how long the picture took from the release to its file); exits 0 when
// all held.
#include "TALVORN/capture/coordinator/CaptureCoordinator.h"
#include "TALVORN/capture/coordinator/CaptureOverlay.h"
#include "TALVORN/capture/library/CaptureLibrary.h"
#include "TALVORN/kit/CaptureExclusion.h"
#include "platform/capture/ScreenCaptureXcb.h"
#include "platform/testing/FakeDefaults.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QScreen>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <thread>
#include <xcb/xcb.h>

using namespace talvorn;

namespace {

const QColor ground(10, 120, 10);

// How many pixels of `rect` in `picture` are not the ground colour.
int foreign(const QImage& picture, const QRect& rect) {
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (picture.pixelColor(x, y) != ground)
                ++count;
    return count;
}

bool xdotool(const QStringList& arguments) {
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    return tool.waitForFinished(5000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// Holds this process back a moment on each exposure once armed, before the toolkit can draw over it.
class LateRepaint : public QAbstractNativeEventFilter {
public:
    bool armed = false;
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (armed && type == "xcb_generic_event_t" &&
            (static_cast<xcb_generic_event_t*>(message)->response_type & 0x7f) == XCB_EXPOSE)
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return false;
    }
};

int finish(int code, const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
    QCoreApplication::exit(code);
    return code;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    const bool area = argc > 1 && QByteArray(argv[1]) == "area";
    const bool marked = argc > 1 && QByteArray(argv[1]) == "marked";
    QElapsedTimer released;
    QTemporaryDir folder;
    platform::FakeDefaults defaults;
    CapturePreferences preferences;
    preferences.folderPath = folder.path();
    preferences.hidesDesktopIcons = false;
    CapturePreferences::save(preferences, defaults);
    platform::ScreenCaptureXcb screen;
    CaptureCoordinator coordinator(CaptureCoordinator::Dependencies{defaults, screen});

    QWidget backdrop;
    backdrop.setWindowFlags(Qt::FramelessWindowHint);
    backdrop.setAutoFillBackground(true);
    QPalette palette = backdrop.palette();
    palette.setColor(QPalette::Window, ground);
    backdrop.setPalette(palette);
    // Not the whole screen: a window manager raises a screen-sized undecorated window as full screen,
    // above every panel.
    const QRect whole = QGuiApplication::primaryScreen()->geometry();
    backdrop.setGeometry(whole.adjusted(0, 0, 0, -20));
    backdrop.show();

    QImage sample(320, 200, QImage::Format_RGB32);
    sample.fill(Qt::white);
    const QString samplePath = QDir(folder.path()).filePath(QStringLiteral("Sample.png"));
    sample.save(samplePath);

    // A bright strip near the top of the screen, as the teleprompter's is, marked to be left out.
    QWidget strip(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    strip.setAutoFillBackground(true);
    QPalette stripColours = strip.palette();
    stripColours.setColor(QPalette::Window, QColor(230, 30, 30));
    strip.setPalette(stripColours);
    strip.setGeometry(QRect(whole.center().x() - 160, whole.top() + 40, 320, 90));
    int shownAgain = 0;
    CaptureExclusion::setExcluded(strip, true, [&] {
        ++shownAgain;
        strip.show();
    });
    LateRepaint lateRepaint;
    application.installNativeEventFilter(&lateRepaint);
    if (marked) {
        QTimer::singleShot(1000, [&] {
            strip.show();
            QTimer::singleShot(1000, [&] {
                const QRect place = strip.frameGeometry();
                const auto live = screen.grabArea(whole, false);
                if (!live || foreign(*live, place) < place.width() * place.height() / 2)
                    return void(finish(1, QStringLiteral("the marked window is not on the screen at %1,%2")
                                              .arg(place.x())
                                              .arg(place.y())));
                QObject::connect(&coordinator, &CaptureCoordinator::captureSaved, [&, place](const CaptureItem& item) {
                    const QImage shot(item.path);
                    const int seen = foreign(shot, place);
                    // Back on the screen once the shot is taken.
                    QTimer::singleShot(0, [&, seen, shot] {
                        finish(seen == 0 && strip.isVisible() && shownAgain == 1 ? 0 : 1,
                               QStringLiteral("marked %1x%2, %3 pixels of the marked window's place are not the "
                                              "window beneath; shown again %4 time(s), %5 now")
                                   .arg(shot.width())
                                   .arg(shot.height())
                                   .arg(seen)
                                   .arg(shownAgain)
                                   .arg(strip.isVisible() ? QStringLiteral("visible") : QStringLiteral("hidden")));
                    });
                });
                lateRepaint.armed = true;
                coordinator.beginCapture(CaptureMode::screenshot, CaptureTarget::screen);
            });
        });
        QTimer::singleShot(20000, [] { finish(1, QStringLiteral("no screenshot was saved")); });
        return application.exec();
    }

    QTimer::singleShot(1000, [&] {
        coordinator.showCard(coordinator.library().itemAt(samplePath, QDateTime::currentDateTime(), 0));
        QTimer::singleShot(1000, [&] {
            CapturePanel* card = coordinator.cardPanel();
            if (!card || !card->isVisible())
                return void(finish(1, QStringLiteral("no card shown")));
            const QRect place = card->frameGeometry();
            const auto live = screen.grabArea(QGuiApplication::primaryScreen()->geometry(), false);
            if (live && qEnvironmentVariableIsSet("TALVORN_CARD_SHOT_KEEP"))
                live->save(qEnvironmentVariable("TALVORN_CARD_SHOT_KEEP"));
            if (!live || foreign(*live, place) < place.width() * place.height() / 2)
                return void(finish(1, QStringLiteral("the card is not on the screen at %1,%2")
                                          .arg(place.x())
                                          .arg(place.y())));
            if (!area) {
                QObject::connect(&coordinator, &CaptureCoordinator::captureSaved, [&, place](const CaptureItem& item) {
                    const QImage shot(item.path);
                    const int seen = foreign(shot, place);
                    finish(seen == 0 ? 0 : 1,
                           QStringLiteral("shot %1x%2, %3 pixels of the card's place are not the window beneath")
                               .arg(shot.width())
                               .arg(shot.height())
                               .arg(seen));
                });
                coordinator.beginCapture(CaptureMode::screenshot, CaptureTarget::screen);
                return;
            }
            // The area: the card's place and the window around it, dragged from corner to corner.
            const QRect dragged = place.adjusted(-60, -40, 20, 10) & backdrop.geometry().adjusted(0, 0, -2, -2);
            QObject::connect(&coordinator, &CaptureCoordinator::captureSaved, [&, dragged](const CaptureItem& item) {
                const qint64 took = released.elapsed();
                const QImage shot(item.path);
                const int seen = foreign(shot, shot.rect());
                const bool sized = shot.size() == dragged.size();
                finish(seen == 0 && sized ? 0 : 1,
                       QStringLiteral("area %1x%2 of %3x%4 asked, %5 pixels are not the window beneath; "
                                      "released to saved %6 ms")
                           .arg(shot.width())
                           .arg(shot.height())
                           .arg(dragged.width())
                           .arg(dragged.height())
                           .arg(seen)
                           .arg(took));
            });
            coordinator.beginCapture(CaptureMode::screenshot, CaptureTarget::area);
            // The overlay is mapped once its frozen picture is read; then the drag, as a user makes it.
            auto* waiting = new QTimer(&application);
            QObject::connect(waiting, &QTimer::timeout, [&, waiting, dragged] {
                CaptureOverlayView* overlay = coordinator.overlay().view();
                if (!overlay || !overlay->isVisible())
                    return;
                waiting->stop();
                QTimer::singleShot(300, [&, dragged] {
                    const auto at = [](const QPoint& point) {
                        return QStringList{QStringLiteral("mousemove"), QString::number(point.x()),
                                           QString::number(point.y())};
                    };
                    if (!xdotool(at(dragged.topLeft())) || !xdotool({QStringLiteral("mousedown"), QStringLiteral("1")})
                        || !xdotool(at(dragged.center())) || !xdotool(at(dragged.topLeft() + QPoint(dragged.width(), dragged.height()))))
                        return void(finish(1, QStringLiteral("xdotool could not drag")));
                    const bool up = xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
                    released.start();
                    if (!up)
                        finish(1, QStringLiteral("xdotool could not release the button"));
                });
            });
            waiting->start(20);
        });
    });
    QTimer::singleShot(20000, [] { finish(1, QStringLiteral("no screenshot was saved")); });
    return application.exec();
}
