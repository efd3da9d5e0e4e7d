#pragma once

#include "platform/capture/ScreenCapture.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <utility>

namespace talvorn {

// The windows of ours that our own screenshots, recordings and pins leave out (the teleprompter's
// strip, unless the user lets it show). X11 cannot hide a window from other programs' captures, so
// this is kept only by ours: a still capture takes the marked windows off the screen for the moment
// of the shot, and a recording composes them away from every frame. Main thread.
class CaptureExclusion final : public QObject {
    Q_OBJECT

public:
    static CaptureExclusion& instance();

    // `showAgain` brings the window back after a hold took it off (an owner that sets window states
    // before each mapping passes its own show); empty: QWidget::show.
    static void setExcluded(QWidget& window, bool excluded, std::function<void()> showAgain = {});
    static bool isExcluded(const QWidget& window);
    // The X window numbers of the marked windows shown now.
    static QList<quint32> shownWindowNumbers();

    // The marked windows taken off the screen for one still capture; they come back when the hold
    // goes, unless their owner hid them meanwhile or they were unmarked.
    class Hold {
    public:
        ~Hold();
        // The watch over the windows taken off, begun while they still showed: a shot waits on it until
        // what lay beneath them is drawn again. Nothing when the session cannot tell.
        const platform::OffScreenWatches& offScreen() const { return m_offScreen; }
        // Takes over what another hold took off, to bring back with this one's.
        void adopt(Hold&& other);

    private:
        friend class CaptureExclusion;
        QList<std::pair<QPointer<QWidget>, std::function<void()>>> m_hidden;
        platform::OffScreenWatches m_offScreen;
    };
    // Nothing when no marked window shows. `screen` watches them leave.
    static std::unique_ptr<Hold> takeOff(const platform::ScreenCapture& screen);
    // The owner hides `window` for good: a hold that took it off leaves it hidden.
    static void hideForGood(QWidget& window);

signals:
    // A window was marked or unmarked, or a marked one was shown or hidden.
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CaptureExclusion() = default;
    struct Marked {
        QPointer<QWidget> window;
        std::function<void()> showAgain;
    };
    QList<Marked> m_windows;
};

} // namespace talvorn
