#pragma once

#include "platform/capture/WebPages.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QUrl>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>

class QTimer;

namespace talvorn {

// The device sizes a page is captured at, in the order they are offered.
enum class CaptureWebViewport { desktop, tablet, phone };

QString rawValue(CaptureWebViewport viewport);
// Exactly "Desktop", "Tablet" or "Phone".
std::optional<CaptureWebViewport> captureWebViewportFrom(const QString& raw);
QSize viewportSize(CaptureWebViewport viewport);
std::span<const CaptureWebViewport> allCaptureWebViewports();

// Why a web capture gave no picture; `cancelled` ones are not told to the user.
struct CaptureWebFailure {
    bool cancelled = false;
    QString message;
};

// One web page loaded in a private browser session, at a device's size and in a light or dark look,
// turned into a PNG of what fits in the viewport or of the whole page up to 24 megapixels. Main
// thread; the browser and the encoding run elsewhere, and every wait is a timer, never a block.
class CaptureWebSession final : public QObject {
    Q_OBJECT

public:
    using Scheduler = std::function<void(std::chrono::milliseconds delay, std::function<void()> work)>;

    static constexpr std::chrono::milliseconds requestTimeout{30000};
    static constexpr std::chrono::milliseconds loadWatchdog{35000};
    static constexpr std::chrono::milliseconds redrawWait{180};
    // Between one preview frame's arrival and the next one's request: at most ten a second.
    static constexpr std::chrono::milliseconds frameInterval{100};
    // A frame not answered by then is given up and asked again.
    static constexpr std::chrono::milliseconds frameTimeout{1500};
    static constexpr double maximumHeight = 24000;
    static constexpr double maximumPixels = 24000000;
    static inline const QString exampleDomain = QStringLiteral("example.com");
    static inline const QString heightScript =
        QStringLiteral("Math.max(document.documentElement.scrollHeight, document.body ? document.body.scrollHeight : 0)");
    static inline const QString tooLongMessage =
        QStringLiteral("This page exceeds the 24-megapixel capture limit. Turn off Entire page to capture the "
                       "visible viewport.");
    static inline const QString addressMessage =
        QStringLiteral("Enter a website address, such as %1.").arg(exampleDomain);
    static inline const QString slowMessage =
        QStringLiteral("This page took too long to load. Try loading it again.");

    struct Dependencies {
        // Must outlive the session.
        platform::WebPages& pages;
        // Waits; a single-shot timer when empty.
        Scheduler scheduler = {};
        // Whether the desktop looks dark now, for the "System" look; light when empty.
        std::function<bool()> desktopIsDark = {};
    };

    explicit CaptureWebSession(Dependencies dependencies, QObject* parent = nullptr);
    ~CaptureWebSession() override;

    // Nothing when pages can be captured here.
    std::optional<QString> unavailableReason() const { return m_pages.unavailableReason(); }

    const QString& address() const { return m_address; }
    void setAddress(const QString& address);
    CaptureWebViewport viewport() const { return m_viewport; }
    void setViewport(CaptureWebViewport viewport);
    // "System", "Light" or "Dark"; any other text follows the desktop like "System".
    const QString& appearance() const { return m_appearance; }
    void setAppearance(const QString& appearance);
    bool fullPage() const { return m_fullPage; }
    void setFullPage(bool fullPage);
    bool loading() const { return m_loading; }
    bool capturing() const { return m_capturing; }
    bool loaded() const { return m_loaded; }
    const std::optional<QString>& issue() const { return m_issue; }
    // The page's title, trimmed; nothing when it has none.
    std::optional<QString> title() const;
    QUrl url() const;
    // The page, once the first load made it; for tests and the preview.
    platform::WebPage* page() const { return m_page.get(); }

    static std::optional<QUrl> normalizedURL(const QString& typed);

    void load();
    // Tells the page to stop, and ends a waiting watchdog.
    void stop();
    using Captured = std::function<void(std::expected<QByteArray, CaptureWebFailure>)>;
    // `done` is called once, later, on the main thread.
    void capture(Captured done);
    // A failure of what the caller did with the picture (storing it), shown like the session's own.
    void showIssue(const std::optional<QString>& issue) {
        m_issue = issue;
        emit changed();
    }
    // The running capture ends as cancelled at its next step.
    void cancelCapture() { m_cancelRequested = m_capturing; }

    // Frames of the page in view are taken, one after another, while the preview shows and a page is
    // loaded or loading, none during a capture. `bound`: the preview's size in device pixels.
    void setPreviewing(bool previewing, QSize bound = {});
    bool previewing() const { return m_previewing; }
    // The latest frame; null when no page is shown.
    const QImage& previewFrame() const { return m_frame; }
    // Pointer input from the preview, at `at` in the page's CSS pixels; nothing while no page is shown
    // or a capture owns it.
    void point(platform::WebPage::Pointer kind, QPointF at, QPointF wheel = {});
    // Keyboard input from the preview, for the page's focused element; nothing while no page is shown
    // or a capture runs.
    void key(const platform::WebPage::Key& key);

signals:
    void changed();
    void frameChanged();

private:
    void wait(std::chrono::milliseconds delay, std::function<void()> work);
    void applyViewport();
    void applyAppearance();
    platform::WebPage::Look look() const;
    void cancelWatchdog() { ++m_watchdog; }
    void setIssue(const std::optional<QString>& issue);
    void navigationFinished();
    void navigationFailed(const platform::WebPage::Failure& failure);
    void measured(double height, Captured done);
    void pictured(std::expected<QImage, platform::PlatformError> picture, Captured done);
    void endCapture(std::expected<QByteArray, CaptureWebFailure> result, const Captured& done);
    void takeFrame();
    void setFrame(QImage frame);

    platform::WebPages& m_pages;
    Scheduler m_scheduler;
    std::function<bool()> m_desktopIsDark;
    std::unique_ptr<platform::WebPage> m_page;

    QString m_address;
    CaptureWebViewport m_viewport = CaptureWebViewport::desktop;
    QString m_appearance = QStringLiteral("System");
    bool m_fullPage = true;
    bool m_loading = false;
    bool m_capturing = false;
    bool m_loaded = false;
    std::optional<QString> m_issue;
    quint64 m_watchdog = 0;
    QSize m_savedSize;
    bool m_cancelRequested = false;
    // The page's browser ended: the next load starts another.
    bool m_pageEnded = false;
    bool m_previewing = false;
    bool m_frameAsked = false;
    quint64 m_frameSerial = 0;
    QSize m_frameBound;
    QImage m_frame;
    QTimer* m_frameTimer = nullptr;
};

} // namespace talvorn
