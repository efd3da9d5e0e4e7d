#pragma once

#include "platform/capture/WebPages.h"

#include <QColor>
#include <QList>
#include <QTimer>

namespace talvorn::platform {

// A scripted page: loads end when the test says so, the script answers `height`, and a snapshot is a
// picture of the asked size in the look's colour. Answers come on the next turn of the event loop, as
// the real browser's do.
class FakeWebPage final : public WebPage {
public:
    void load(const QUrl& address, std::chrono::milliseconds requestTimeout) override {
        loads.append(address);
        lastTimeout = requestTimeout;
    }
    void stopLoading() override { ++stops; }
    void resize(QSize size) override {
        m_size = size;
        sizes.append(size);
    }
    QSize size() const override { return m_size; }
    void setLook(Look look) override { looks.append(look); }
    void evaluate(const QString& script, Evaluated done) override {
        scripts.append(script);
        later([this, done] {
            if (scriptFailure)
                done(std::unexpected(PlatformError{*scriptFailure}));
            else
                done(height);
        });
    }
    void snapshot(QSize size, Pictured done) override {
        snapshots.append(size);
        const QColor colour = looks.isEmpty() || looks.last() == Look::light ? Qt::white : Qt::black;
        later([size, colour, done] {
            QImage picture(size, QImage::Format_ARGB32_Premultiplied);
            picture.fill(colour);
            done(picture);
        });
    }
    // A frame is the viewport in the look's colour with the frame's number in its red, made to fit.
    void frame(QSize bound, Pictured done) override {
        frames.append(bound);
        if (framesHang)
            return;
        const bool ended = browserEnded;
        const QSize size = m_size.scaled(bound, Qt::KeepAspectRatio).boundedTo(m_size);
        const QColor colour(int(frames.size() % 256), looks.isEmpty() || looks.last() == Look::light ? 255 : 0, 0);
        later([ended, size, colour, done] {
            if (ended)
                return done(std::unexpected(PlatformError{QStringLiteral("The browser stopped unexpectedly.")}));
            QImage picture(size, QImage::Format_RGB32);
            picture.fill(colour);
            done(picture);
        });
    }
    void point(Pointer kind, QPointF at, QPointF wheel = {}) override { pointer.append({kind, at, wheel}); }
    void key(const Key& key) override { keys.append(key); }
    QUrl url() const override { return finalUrl; }
    QString title() const override { return pageTitle; }

    // The latest load ends, at `url` when given.
    void finish(const QUrl& url = {}) {
        finalUrl = url.isEmpty() && !loads.isEmpty() ? loads.last() : url;
        onFinished();
    }
    void fail(bool cancelled, const QString& message = {}) { onFailed(Failure{cancelled, message}); }
    // The browser ends as a crash ends it: told once, and every later frame fails.
    void endBrowser() {
        browserEnded = true;
        onFailed(Failure{false, QStringLiteral("The browser stopped unexpectedly. Try loading the page again."), true});
    }

    QList<QUrl> loads;
    std::chrono::milliseconds lastTimeout{0};
    int stops = 0;
    QList<QSize> sizes;
    QList<Look> looks;
    QStringList scripts;
    QList<QSize> snapshots;
    QList<QSize> frames;
    struct Pointed {
        Pointer kind;
        QPointF at;
        QPointF wheel;
    };
    QList<Pointed> pointer;
    QList<Key> keys;
    bool browserEnded = false;
    // Frames asked for are never answered, as a browser replacing its page may leave them.
    bool framesHang = false;
    QJsonValue height = QJsonValue(QJsonValue::Undefined);
    std::optional<QString> scriptFailure;
    QUrl finalUrl;
    QString pageTitle;

private:
    static void later(std::function<void()> work) { QTimer::singleShot(0, std::move(work)); }
    QSize m_size;
};

class FakeWebPages final : public WebPages {
public:
    std::optional<QString> unavailableReason() const override { return reason; }
    std::expected<std::unique_ptr<WebPage>, PlatformError> open(QSize size, WebPage::Look look) override {
        if (reason)
            return std::unexpected(PlatformError{*reason});
        auto page = std::make_unique<FakeWebPage>();
        page->resize(size);
        page->setLook(look);
        opened.append(page.get());
        return page;
    }

    std::optional<QString> reason;
    QList<FakeWebPage*> opened;
};

} // namespace talvorn::platform
