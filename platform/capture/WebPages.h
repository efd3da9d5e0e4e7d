#pragma once

#include "platform/PlatformError.h"

#include <QImage>
#include <QPointF>
#include <QJsonValue>
#include <QSize>
#include <QString>
#include <QUrl>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn::platform {

// One page in a private browser session that keeps nothing: no cookie, cache or storage outlives it
// and none is shared with another page or with the user's own browser. Made, used and released on one
// thread; every answer comes back on that thread, later, never inside the call that asked for it. The
// browser's work (and the pictures' decoding) happens elsewhere.
class WebPage {
public:
    enum class Look { light, dark };
    struct Failure {
        // The load was replaced by a newer one or stopped: nothing to tell the user.
        bool cancelled = false;
        QString message;
        // The browser itself ended (crashed, killed): this page answers nothing any more.
        bool browserEnded = false;
    };
    using Evaluated = std::function<void(std::expected<QJsonValue, PlatformError>)>;
    using Pictured = std::function<void(std::expected<QImage, PlatformError>)>;

    virtual ~WebPage() = default;

    // Loads `address`, giving up with a failure when no answer has come within `requestTimeout`. A load
    // under way is replaced; it ends with a cancelled failure, or not at all.
    virtual void load(const QUrl& address, std::chrono::milliseconds requestTimeout) = 0;
    virtual void stopLoading() = 0;
    // The page's layout size in CSS pixels, at one device pixel each.
    virtual void resize(QSize size) = 0;
    virtual QSize size() const = 0;
    // The colour scheme the page is told the user prefers.
    virtual void setLook(Look look) = 0;
    // The result of `script` as JSON (undefined when it gives nothing JSON can hold).
    virtual void evaluate(const QString& script, Evaluated done) = 0;
    // The picture of the page's area (0, 0, size) at one pixel per CSS pixel, taken however tall it is.
    virtual void snapshot(QSize size, Pictured done) = 0;
    // What the page shows in its viewport now, as drawn at this moment, made to fit within `bound`
    // (never enlarged): one frame of a live preview. Decoded and scaled off the caller's thread.
    virtual void frame(QSize bound, Pictured done) = 0;
    // Pointer input on the viewport at `at` (CSS pixels), so that a preview stays a page to scroll and
    // follow links in. `wheel` is the scroll distance in CSS pixels, down and right positive.
    enum class Pointer { move, press, release, wheel };
    virtual void point(Pointer kind, QPointF at, QPointF wheel = {}) = 0;
    // Keyboard input for the page's focused element, so that a form in the preview can be filled in
    // (a sign-in, a search, a cookie banner) before it is captured. Either `text` typed as it stands
    // (no `name`), or one named key ("Enter", "Backspace", "ArrowLeft"…, with its Windows key code,
    // which is what the page's scripts read) pressed and released. `modifiers` as the browser counts
    // them: Alt 1, Ctrl 2, Meta 4, Shift 8.
    struct Key {
        QString text;
        QString name;
        int code = 0;
        int modifiers = 0;
    };
    virtual void key(const Key& key) = 0;
    // The page's address after redirects and its title, as of the latest finished load (or the latest
    // page reached by following a link in it).
    virtual QUrl url() const = 0;
    virtual QString title() const = 0;

    // Set by the owner; called for every load that ends, and once when the browser ends.
    std::function<void()> onFinished = [] {};
    std::function<void(const Failure&)> onFailed = [](const Failure&) {};
    // Called when the user reached another page by following a link in it; url() and title() are its.
    std::function<void()> onFollowed = [] {};
};

// Where private web pages come from.
class WebPages {
public:
    virtual ~WebPages() = default;
    // Nothing when pages can be made; otherwise the sentence that says why not.
    virtual std::optional<QString> unavailableReason() const = 0;
    // A new page at `size` in a session of its own.
    virtual std::expected<std::unique_ptr<WebPage>, PlatformError> open(QSize size, WebPage::Look look) = 0;
};

class WebPagesUnsupported final : public WebPages {
public:
    std::optional<QString> unavailableReason() const override {
        return QStringLiteral("Web page capture is not available here: it needs the "
                              "chromium-headless-shell package.");
    }
    std::expected<std::unique_ptr<WebPage>, PlatformError> open(QSize, WebPage::Look) override {
        return std::unexpected(PlatformError{*unavailableReason()});
    }
};

} // namespace talvorn::platform
