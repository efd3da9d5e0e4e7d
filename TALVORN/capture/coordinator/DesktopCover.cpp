/*
 * Covers each screen with a window showing the desktop's background, from show until hide or
 * destruction. The list of windows is the only state: while it has entries the cover is up and
 * another show does nothing. Screens are read once, in show, so one added later stays uncovered
 * until the next hide and show.
 */
#include "TALVORN/capture/coordinator/DesktopCover.h"

#include "platform/capture/ScreenCapture.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace talvorn {
namespace {

class CoverWindow final : public QWidget {
public:
    CoverWindow(const QRect& frame, std::optional<QImage> picture)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint
                               | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus)
        , m_picture(std::move(picture)) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setObjectName(QStringLiteral("desktopCover"));
        setGeometry(frame);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // drawImage scales the picture to the window, so its pixel size need not match the
        // window's size.
        if (m_picture && !m_picture->isNull())
            painter.drawImage(rect(), *m_picture);
        else
            painter.fillRect(rect(), Qt::black);
    }

private:
    std::optional<QImage> m_picture;
};

} // namespace

DesktopCover::DesktopCover(platform::ScreenCapture& screen)
    : m_screen(screen) {}

// The windows have no parent, so nothing else would delete them.
DesktopCover::~DesktopCover() { hide(); }

void DesktopCover::show() {
    if (isUp())
        return;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect frame = screen->geometry();
        // Root pixels are Qt's coordinates times the screen's ratio.
        const qreal ratio = screen->devicePixelRatio();
        // With a ratio of 1.5, a screen at x 1920 and 1280 wide is asked for as x 2880 and 1920
        // wide.
        const QRect pixels(QPoint(qRound(frame.x() * ratio), qRound(frame.y() * ratio)),
                           QSize(qRound(frame.width() * ratio), qRound(frame.height() * ratio)));
        auto* window = new CoverWindow(frame, m_screen.desktopPicture(pixels));
        window->show();
        window->lower();
        m_windows.append(window);
    }
}

void DesktopCover::hide() {
    // The list is emptied before the loop, so isUp is already false while the windows go down.
    for (const QPointer<QWidget>& window : std::exchange(m_windows, {}))
        if (window) {
            window->hide();
            window->deleteLater();
        }
}

QList<quint32> DesktopCover::windowNumbers() const {
    QList<quint32> numbers;
    for (const QPointer<QWidget>& window : m_windows)
        if (window)
            numbers.append(static_cast<quint32>(window->winId()));
    return numbers;
}

} // namespace talvorn
