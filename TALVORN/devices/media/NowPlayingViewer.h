#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace talvorn {

class MediaControlsController;

// Counts its widget as one viewer of what plays now while the widget is on screen (shown, in a shown
// window), and not while it is hidden or gone: the controller reads only while somebody looks.
class NowPlayingViewer final : public QObject {
public:
    NowPlayingViewer(QWidget& widget, MediaControlsController& controller);
    ~NowPlayingViewer() override;

    bool isCounted() const { return m_counted; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setCounted(bool counted);

    QWidget& m_widget;
    QPointer<MediaControlsController> m_controller;
    bool m_counted = false;
};

} // namespace talvorn
