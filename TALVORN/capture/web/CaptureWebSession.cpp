/*
 * Drives one web page through loading, live preview and capture, each step continuing from a
 * callback or a timer. load() opens or reuses the page, whose callbacks set m_loaded and
 * m_loading; these flags gate takeFrame(), the input methods and capture(). A running capture goes
 * from capture() through measured() and, once there is a picture, pictured() to endCapture(),
 * which restores the page's size and resumes the preview. Counters tell late answers apart:
 * m_watchdog for loads, m_frameSerial for frames.
 */
#include "TALVORN/capture/web/CaptureWebSession.h"

#include "TALVORN/output/ScreenshotError.h"
#include "TALVORN/kit/QueuedContinuation.h"

#include <QBuffer>
#include <QImageWriter>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <array>
#include <cmath>

namespace talvorn {

namespace {

struct ViewportRow {
    CaptureWebViewport viewport;
    const char* raw;
    int width;
    int height;
};

// rowOf() indexes this table by the enum's value, so the rows must stand in the enum's order:
// tablet is 1 and finds the second row, 834 × 1112.
constexpr std::array<ViewportRow, 3> viewportRows{{
    {CaptureWebViewport::desktop, "Desktop", 1440, 900},
    {CaptureWebViewport::tablet, "Tablet", 834, 1112},
    {CaptureWebViewport::phone, "Phone", 390, 844},
}};
// The order in which sizes are offered is kept apart from the table, so it can change without
// upsetting rowOf().
constexpr std::array<CaptureWebViewport, 3> viewportOrder{CaptureWebViewport::desktop, CaptureWebViewport::tablet,
                                                          CaptureWebViewport::phone};

const ViewportRow& rowOf(CaptureWebViewport viewport) { return viewportRows[std::size_t(viewport)]; }

QString decodeMessage() { return ScreenshotError::make(ScreenshotError::Kind::decode).message; }

} // namespace

QString rawValue(CaptureWebViewport viewport) { return QString::fromLatin1(rowOf(viewport).raw); }

std::optional<CaptureWebViewport> captureWebViewportFrom(const QString& raw) {
    for (const ViewportRow& row : viewportRows)
        if (raw == QLatin1String(row.raw))
            return row.viewport;
    return std::nullopt;
}

QSize viewportSize(CaptureWebViewport viewport) { return {rowOf(viewport).width, rowOf(viewport).height}; }

std::span<const CaptureWebViewport> allCaptureWebViewports() { return viewportOrder; }

CaptureWebSession::CaptureWebSession(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_pages(dependencies.pages)
    , m_scheduler(std::move(dependencies.scheduler))
    , m_desktopIsDark(std::move(dependencies.desktopIsDark))
    , m_frameTimer(new QTimer(this)) {
    m_frameTimer->setSingleShot(true);
    m_frameTimer->setInterval(frameInterval);
    connect(m_frameTimer, &QTimer::timeout, this, [this] { takeFrame(); });
}

CaptureWebSession::~CaptureWebSession() { cancelWatchdog(); }

void CaptureWebSession::wait(std::chrono::milliseconds delay, std::function<void()> work) {
    QPointer<CaptureWebSession> self(this);
    // An outside scheduler knows nothing of this object's lifetime, so the work is wrapped to do
    // nothing once the session is gone. That lets callers capture a bare `this`.
    auto guarded = [self, work = std::move(work)] {
        if (self)
            work();
    };
    if (m_scheduler)
        m_scheduler(delay, std::move(guarded));
    else
        QTimer::singleShot(delay, this, std::move(guarded));
}

void CaptureWebSession::setAddress(const QString& address) {
    if (address == m_address)
        return;
    m_address = address;
    emit changed();
}

void CaptureWebSession::setViewport(CaptureWebViewport viewport) {
    m_viewport = viewport;
    applyViewport();
    emit changed();
}

void CaptureWebSession::setAppearance(const QString& appearance) {
    m_appearance = appearance;
    applyAppearance();
    emit changed();
}

void CaptureWebSession::setFullPage(bool fullPage) {
    m_fullPage = fullPage;
    emit changed();
}

// Emits nothing itself: the callers finish their other state changes and then emit changed(), so
// listeners do not see a new issue beside old flags.
void CaptureWebSession::setIssue(const std::optional<QString>& issue) { m_issue = issue; }

std::optional<QString> CaptureWebSession::title() const {
    if (!m_page)
        return std::nullopt;
    const QString title = m_page->title().trimmed();
    return title.isEmpty() ? std::nullopt : std::optional<QString>(title);
}

QUrl CaptureWebSession::url() const { return m_page ? m_page->url() : QUrl(); }

platform::WebPage::Look CaptureWebSession::look() const {
    if (m_appearance == QStringLiteral("Light"))
        return platform::WebPage::Look::light;
    if (m_appearance == QStringLiteral("Dark"))
        return platform::WebPage::Look::dark;
    return m_desktopIsDark && m_desktopIsDark() ? platform::WebPage::Look::dark : platform::WebPage::Look::light;
}

void CaptureWebSession::applyViewport() {
    // During a capture the page may stand at its full height, and a resize would alter the picture
    // being taken.
    if (m_capturing || !m_page)
        return;
    m_page->resize(viewportSize(m_viewport));
}

void CaptureWebSession::applyAppearance() {
    if (m_page)
        m_page->setLook(look());
}

std::optional<QUrl> CaptureWebSession::normalizedURL(const QString& typed) {
    QString text = typed.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // A bare host name gets https, while a typed http stays http. Other schemes written with
    // "://", such as ftp, are turned down below, as are addresses that carry a user name or a
    // password.
    if (!text.contains(QStringLiteral("://")))
        text.prepend(QStringLiteral("https://"));
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QStringLiteral("https") && scheme != QStringLiteral("http"))
        return std::nullopt;
    if (url.host().isEmpty() || !url.userName().isEmpty() || !url.password().isEmpty())
        return std::nullopt;
    return url;
}

void CaptureWebSession::load() {
    const std::optional<QUrl> url = normalizedURL(m_address);
    if (!url) {
        setIssue(addressMessage);
        emit changed();
        return;
    }
    // One page serves all loads until its browser ends. If opening fails, m_page and m_pageEnded
    // stay as they were, so the next load() tries to open again.
    if (!m_page || m_pageEnded) {
        auto page = m_pages.open(viewportSize(m_viewport), look());
        if (!page) {
            setIssue(page.error().message);
            emit changed();
            return;
        }
        m_page = std::move(*page);
        m_pageEnded = false;
        m_page->onFinished = [this] { navigationFinished(); };
        m_page->onFailed = [this](const platform::WebPage::Failure& failure) { navigationFailed(failure); };
        // The address shown, reloaded and recorded with a capture is the page the user went to.
        m_page->onFollowed = [this] {
            // While loading, the address is left to navigationFinished().
            if (m_loading || !m_page->url().isValid() || m_page->url().isEmpty())
                return;
            m_address = m_page->url().toString(QUrl::FullyEncoded);
            emit changed();
        };
    }
    setIssue(std::nullopt);
    // From here until navigationFinished(), capture() refuses to start. The old frame is kept,
    // which lets takeFrame() go on during a reload.
    m_loaded = false;
    m_loading = true;
    cancelWatchdog();
    m_page->load(*url, requestTimeout);
    // Copied after the bump, so it names this load only. The first load holds 1; when it finishes
    // the counter goes to 2, and the timer later finds 1 against 2 and does nothing.
    const quint64 watchdog = m_watchdog;
    // 35 seconds against the 30 handed to the page, so the page's own timeout has time to report
    // first.
    wait(loadWatchdog, [this, watchdog] {
        if (watchdog != m_watchdog || !m_loading)
            return;
        m_page->stopLoading();
        m_loading = false;
        setIssue(slowMessage);
        if (!m_loaded)
            setFrame({});
        emit changed();
    });
    emit changed();
    takeFrame();
}

void CaptureWebSession::stop() {
    cancelWatchdog();
    if (m_page)
        m_page->stopLoading();
}

void CaptureWebSession::navigationFinished() {
    cancelWatchdog();
    m_loading = false;
    m_loaded = true;
    // Redirects may have led elsewhere, so the address becomes the one the page ended at.
    if (m_page->url().isValid() && !m_page->url().isEmpty())
        m_address = m_page->url().toString(QUrl::FullyEncoded);
    emit changed();
    takeFrame();
}

void CaptureWebSession::navigationFailed(const platform::WebPage::Failure& failure) {
    // A load replaced by a newer one: the newer one's state wins.
    if (failure.cancelled)
        return;
    // Placed after the check above, so that a cancelled load does not end the watchdog of the one
    // that replaced it.
    cancelWatchdog();
    m_loading = false;
    // A browser that ended took its page with it: the preview shows why instead of its last frame.
    if (failure.browserEnded) {
        m_pageEnded = true;
        m_loaded = false;
    }
    setIssue(failure.message);
    // load() cleared m_loaded, so a failed load empties the preview, while a failure reported
    // after a finished load keeps the frame unless the browser ended.
    if (!m_loaded)
        setFrame({});
    emit changed();
}

void CaptureWebSession::setPreviewing(bool previewing, QSize bound) {
    m_previewing = previewing;
    // An empty bound, such as the default when the preview is switched off, keeps the last size.
    if (!bound.isEmpty())
        m_frameBound = bound;
    if (previewing)
        takeFrame();
    else
        m_frameTimer->stop();
}

// One frame asked at a time, the next only an interval after it came: a slow page or a busy machine
// lowers the rate instead of queueing pictures.
void CaptureWebSession::takeFrame() {
    // Not during a page's first load: the browser answers such a picture late or never, and there is
    // nothing to show yet. A page loading again keeps its frames coming.
    if (!m_previewing || m_frameAsked || m_frameTimer->isActive() || !m_page || m_pageEnded || m_capturing
        || !(m_loaded || (m_loading && !m_frame.isNull())))
        return;
    m_frameAsked = true;
    // The serial moves only with a new request. If frame 7 times out and 8 has been asked, a late
    // answer to 7 is dropped; if it arrives before 8 is asked, it still counts.
    const quint64 serial = ++m_frameSerial;
    // Kept only to compare with m_page, never to be followed, since load() may have replaced and
    // destroyed that page by the time the answer comes.
    platform::WebPage* asked = m_page.get();
    // The browser may never answer a picture asked for while a page is being replaced: the preview
    // then asks again rather than stand still.
    QTimer::singleShot(frameTimeout, this, [this, serial] {
        if (serial != m_frameSerial || !m_frameAsked)
            return;
        m_frameAsked = false;
        if (m_previewing)
            m_frameTimer->start();
    });
    m_page->frame(m_frameBound, [this, alive = QPointer(this), asked, serial](std::expected<QImage, platform::PlatformError> frame) {
        if (!alive || serial != m_frameSerial)
            return;
        m_frameAsked = false;
        // A frame that comes back during a capture shows the page at its capture size: not kept.
        if (frame && asked == m_page.get() && !m_pageEnded && !m_capturing && (m_loaded || m_loading))
            setFrame(std::move(*frame));
        if (m_previewing)
            m_frameTimer->start();
    });
}

void CaptureWebSession::point(platform::WebPage::Pointer kind, QPointF at, QPointF wheel) {
    if (m_page && !m_pageEnded && !m_capturing && (m_loaded || m_loading))
        m_page->point(kind, at, wheel);
}

void CaptureWebSession::key(const platform::WebPage::Key& key) {
    if (m_page && !m_pageEnded && !m_capturing && (m_loaded || m_loading))
        m_page->key(key);
}

void CaptureWebSession::setFrame(QImage frame) {
    // Clearing an already empty preview emits nothing.
    if (frame.isNull() && m_frame.isNull())
        return;
    m_frame = std::move(frame);
    emit frameChanged();
}

void CaptureWebSession::capture(Captured done) {
    if (!m_loaded || m_loading || m_capturing || !m_page) {
        done(std::unexpected(CaptureWebFailure{false, decodeMessage()}));
        return;
    }
    m_capturing = true;
    m_cancelRequested = false;
    setIssue(std::nullopt);
    // Must be read before measured() resizes the page, because endCapture() puts this size back.
    m_savedSize = m_page->size();
    emit changed();
    const double viewportHeight = viewportSize(m_viewport).height();
    if (!m_fullPage)
        return measured(viewportHeight, done);
    m_page->evaluate(heightScript, [this, viewportHeight, done](std::expected<QJsonValue, platform::PlatformError> result) {
        if (!result)
            return endCapture(std::unexpected(CaptureWebFailure{false, result.error().message}), done);
        // A page shorter than the viewport is still taken at viewport height: 600 on desktop
        // becomes 900. An answer that is not a number counts as the viewport height too.
        const double height = result->isDouble() ? std::max(viewportHeight, result->toDouble()) : viewportHeight;
        measured(height, done);
    });
}

void CaptureWebSession::measured(double height, Captured done) {
    const double width = viewportSize(m_viewport).width();
    // On desktop the pixel limit bites first: 1440 × 16,666 passes and 1440 × 16,667, or
    // 24,000,480, fails. On phone 390 × 24,000 is only 9,360,000, so the height limit decides.
    if (!std::isfinite(height) || height <= 0 || height > maximumHeight || width * height > maximumPixels)
        return endCapture(std::unexpected(CaptureWebFailure{false, tooLongMessage}), done);
    const QSize picture(int(width), int(std::ceil(height)));
    const auto take = [this, picture, done] {
        m_page->snapshot(picture, [this, done](std::expected<QImage, platform::PlatformError> image) {
            pictured(std::move(image), done);
        });
    };
    // The page was not resized, so there is no redraw to wait for.
    if (!m_fullPage)
        return take();
    m_page->resize(picture);
    // Gives the page 180 ms to lay out and paint at its new height before the snapshot. A cancel
    // made meanwhile is noticed when the wait ends.
    wait(redrawWait, [this, take, done] {
        if (m_cancelRequested)
            return endCapture(std::unexpected(CaptureWebFailure{true, {}}), done);
        take();
    });
}

void CaptureWebSession::pictured(std::expected<QImage, platform::PlatformError> picture, Captured done) {
    if (!picture)
        return endCapture(std::unexpected(CaptureWebFailure{false, picture.error().message}), done);
    // Catches a cancel made during the snapshot, before any encoding starts.
    if (m_cancelRequested)
        return endCapture(std::unexpected(CaptureWebFailure{true, {}}), done);
    // The pool task owns the image and touches no member of the session. The continuation is tied
    // to qApp rather than to the session, so it has to check `alive` before using `this`.
    thenQueued(QtConcurrent::run([image = std::move(*picture)]() -> std::optional<QByteArray> {
        const QImage srgb = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (srgb.isNull())
            return std::nullopt;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(srgb))
            return std::nullopt;
        return png;
    }), qApp, [this, alive = QPointer(this), done](std::optional<QByteArray> png) {
        if (!alive)
            return;
        if (!png)
            return endCapture(std::unexpected(CaptureWebFailure{false, decodeMessage()}), done);
        endCapture(std::move(*png), done);
    });
}

// The way out for every capture that got past the checks in capture(); a refused call does not
// come here and so leaves the running one alone. Flags and size are reset before `done` runs, so
// `done` may start another capture.
void CaptureWebSession::endCapture(std::expected<QByteArray, CaptureWebFailure> result, const Captured& done) {
    m_capturing = false;
    m_cancelRequested = false;
    m_page->resize(m_savedSize);
    emit changed();
    QPointer<CaptureWebSession> alive(this);
    done(std::move(result));
    // `done` may have destroyed the session. Otherwise the preview needs this push, because
    // takeFrame() asks for nothing during a capture and its timer may have run out.
    if (alive)
        takeFrame();
}

} // namespace talvorn
