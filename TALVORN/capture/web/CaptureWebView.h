#pragma once

#include <functional>
#include <optional>

#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QGraphicsOpacityEffect;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace talvorn {

class CaptureCoordinator;
class CaptureWebSession;
class DSStatusStrip;
class V2Empty;
namespace platform {
class Appearance;
class WebPages;
} // namespace platform

// The page as the sheet shows it: the session's latest frame, laid out at the device's size and scaled
// into the space there is, with what runs over it; what to type while no page is shown. Frames are
// asked for only while the preview is on screen.
class CaptureWebPreview final : public QWidget {
public:
    explicit CaptureWebPreview(CaptureWebSession& session, QWidget* parent = nullptr);

    // Where the page is drawn; empty while no page is shown.
    QRect pageRect() const;
    // The capsule's text over the page; empty when none shows.
    QString status() const;
    V2Empty* emptyView() const { return m_empty; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void refresh();
    QSize frameBound() const;
    // The page's CSS pixel under `at`; nothing outside the page.
    std::optional<QPointF> pagePoint(QPointF at) const;

    CaptureWebSession& m_session;
    V2Empty* m_empty = nullptr;
    QTimer* m_spin = nullptr;
    int m_spinStep = 0;
};

// Where a web page is captured: the address, the device size and look, the whole page or what fits,
// and the button that stores the picture as a capture with its address. Its session is its own and
// ends with it: nothing of a page (address, cookies, look) outlives the view.
class CaptureWebView final : public QWidget {
public:
    // All must outlive the view; `appearance` may be null (the desktop then counts as light).
    // `done` closes the sheet that holds the view once a capture opened in the editor; empty: nothing.
    CaptureWebView(CaptureCoordinator& capture, platform::WebPages& pages, platform::Appearance* appearance,
                   QWidget* parent = nullptr, std::function<void()> done = {});
    ~CaptureWebView() override;

    CaptureWebSession& session() const { return *m_session; }
    CaptureWebPreview& preview() const { return *m_preview; }
    void startCapture();
    // Ends what runs: the capture (as cancelled) and the page's loading. Also when the view is hidden.
    void stopAll();

protected:
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void showIssue(const std::optional<QString>& issue);

    CaptureCoordinator& m_capture;
    std::function<void()> m_done;
    CaptureWebSession* m_session = nullptr;
    QLineEdit* m_address = nullptr;
    QPushButton* m_load = nullptr;
    QWidget* m_options = nullptr;
    QButtonGroup* m_viewports = nullptr;
    QLabel* m_size = nullptr;
    QButtonGroup* m_looks = nullptr;
    CaptureWebPreview* m_preview = nullptr;
    QVBoxLayout* m_issueRow = nullptr;
    DSStatusStrip* m_issue = nullptr;
    QCheckBox* m_fullPage = nullptr;
    QLabel* m_fullPageNote = nullptr;
    QPushButton* m_captureButton = nullptr;
    QGraphicsOpacityEffect* m_captureFade = nullptr;
    bool m_storing = false;
};

} // namespace talvorn
