#pragma once

#include "platform/capture/ScreenCapture.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <functional>

namespace talvorn::platform {

// A screen held as one picture of the whole root, with scripted monitors and windows. Callable from
// any thread, like the real backend; `log` names each grab that was asked for.
class FakeScreenCapture final : public ScreenCapture {
public:
    FakeScreenCapture() {
        m_screen = QImage(1440, 900, QImage::Format_RGB32);
        m_screen.fill(Qt::darkGray);
        m_displays = {Display{1, QRect(0, 0, 1440, 900), 1.0, QStringLiteral("Fake")}};
    }

    void setScreen(QImage screen) {
        QMutexLocker lock(&m_mutex);
        m_screen = std::move(screen);
    }
    void setDisplays(QList<Display> displays) {
        QMutexLocker lock(&m_mutex);
        m_displays = std::move(displays);
    }
    // A window offered for picking, with its own picture (what a compositing manager would keep).
    void addWindow(const Window& window, QImage picture) {
        QMutexLocker lock(&m_mutex);
        m_windows.append(window);
        m_windowPictures.insert(window.id, std::move(picture));
    }
    void setFailure(std::optional<QString> failure) {
        QMutexLocker lock(&m_mutex);
        m_failure = std::move(failure);
    }
    void setPointer(std::optional<QPoint> pointer) {
        QMutexLocker lock(&m_mutex);
        m_pointer = pointer;
    }
    QStringList log() const {
        QMutexLocker lock(&m_mutex);
        return m_log;
    }

    bool canCapture() const override { return true; }
    std::expected<QList<Display>, PlatformError> displays() const override {
        QMutexLocker lock(&m_mutex);
        return m_displays;
    }
    std::expected<QList<Window>, PlatformError> windows() const override {
        QMutexLocker lock(&m_mutex);
        return m_windows;
    }
    std::expected<QImage, PlatformError> grabArea(const QRect& rect, bool showsCursor) const override {
        QMutexLocker lock(&m_mutex);
        m_log.append(QStringLiteral("area %1,%2 %3x%4%5")
                         .arg(rect.x())
                         .arg(rect.y())
                         .arg(rect.width())
                         .arg(rect.height())
                         .arg(showsCursor ? QStringLiteral(" cursor") : QString()));
        if (m_failure)
            return std::unexpected(PlatformError{*m_failure});
        return m_screen.copy(rect & m_screen.rect());
    }
    std::expected<QImage, PlatformError> grabWindow(quint32 window, bool showsCursor) const override {
        QMutexLocker lock(&m_mutex);
        m_log.append(QStringLiteral("window %1%2").arg(window).arg(showsCursor ? QStringLiteral(" cursor") : QString()));
        if (m_failure)
            return std::unexpected(PlatformError{*m_failure});
        if (!m_windowPictures.contains(window))
            return std::unexpected(PlatformError{QStringLiteral("The window is no longer on screen.")});
        return m_windowPictures.value(window);
    }
    void setDesktopPicture(std::optional<QImage> picture) {
        QMutexLocker lock(&m_mutex);
        m_desktop = std::move(picture);
    }
    std::optional<QImage> desktopPicture(const QRect& rect) const override {
        QMutexLocker lock(&m_mutex);
        if (!m_desktop)
            return std::nullopt;
        return m_desktop->copy(rect);
    }
    std::expected<void, PlatformError> scrollDown(const QPoint& at, int notches) const override {
        {
            QMutexLocker lock(&m_mutex);
            m_log.append(QStringLiteral("scroll %1,%2 %3").arg(at.x()).arg(at.y()).arg(notches));
        }
        if (onScroll)
            onScroll(notches);
        QMutexLocker lock(&m_mutex);
        if (m_scrollFailure)
            return std::unexpected(PlatformError{*m_scrollFailure});
        return {};
    }
    // Logs "watch" with the window numbers when the watch begins, and "off screen" with them when it
    // is waited on; `onWatch` runs as the watch begins, to look at what shows then.
    std::shared_ptr<OffScreenWatch> watchOffScreen(const QList<quint32>& windows) const override {
        QStringList numbers;
        for (const quint32 window : windows)
            numbers.append(QString::number(window));
        {
            QMutexLocker lock(&m_mutex);
            m_log.append(QStringLiteral("watch ") + numbers.join(QLatin1Char(',')));
        }
        if (onWatch)
            onWatch(windows);
        return std::make_shared<Watch>(*this, numbers.join(QLatin1Char(',')));
    }
    void releaseHeldPicture() const override {
        QMutexLocker lock(&m_mutex);
        m_log.append(QStringLiteral("release held"));
    }
    // Every scroll fails with this sentence; none: scrolls go through.
    void setScrollFailure(std::optional<QString> failure) {
        QMutexLocker lock(&m_mutex);
        m_scrollFailure = std::move(failure);
    }
    // Called with each scroll's notches, on the thread that scrolled.
    std::function<void(int notches)> onScroll;
    std::function<void(const QList<quint32>& windows)> onWatch;
    std::optional<QPoint> pointer() const override {
        QMutexLocker lock(&m_mutex);
        return m_pointer;
    }

private:
    std::optional<QString> m_scrollFailure;
    mutable QMutex m_mutex;
    QImage m_screen;
    QList<Display> m_displays;
    QList<Window> m_windows;
    QHash<quint32, QImage> m_windowPictures;
    std::optional<QString> m_failure;
    std::optional<QPoint> m_pointer;
    std::optional<QImage> m_desktop;
    class Watch final : public OffScreenWatch {
    public:
        Watch(const FakeScreenCapture& screen, QString numbers)
            : m_screen(screen)
            , m_numbers(std::move(numbers)) {}
        bool wait(std::chrono::milliseconds) override {
            QMutexLocker lock(&m_screen.m_mutex);
            m_screen.m_log.append(QStringLiteral("off screen ") + m_numbers);
            return true;
        }

    private:
        const FakeScreenCapture& m_screen;
        QString m_numbers;
    };
    mutable QStringList m_log;
};

} // namespace talvorn::platform
