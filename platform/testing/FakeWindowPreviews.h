#pragma once

#include "platform/previews/WindowPreviews.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QMetaObject>

namespace talvorn::platform {

// Window pictures for tests: a solid colour per window the test names, nothing for any other. Answers
// arrive on the next turn of the event loop, as the real ones do; every request is logged.
class FakeWindowPreviews final : public WindowPreviews {
public:
    bool canCapture() const override { return m_canCapture; }
    std::unique_ptr<Keeping> keepPictures() override {
        class Held final : public Keeping {
        public:
            explicit Held(int& count) : m_count(count) { ++m_count; }
            ~Held() override { --m_count; }

        private:
            int& m_count;
        };
        return std::make_unique<Held>(m_keeping);
    }
    // How many handles keep pictures now.
    int keeping() const { return m_keeping; }
    void capture(quint32 window, QSize size, QObject* context,
                 std::function<void(std::optional<QImage>)> done) override {
        m_requests.append({window, size});
        std::optional<QImage> image;
        if (const auto colour = m_colours.constFind(window); colour != m_colours.cend()) {
            image = QImage(size, QImage::Format_RGB32);
            image->fill(*colour);
        }
        QMetaObject::invokeMethod(
            context, [done = std::move(done), image] { done(image); }, Qt::QueuedConnection);
    }

    void setCanCapture(bool canCapture) { m_canCapture = canCapture; }
    void setColour(quint32 window, QColor colour) { m_colours.insert(window, colour); }

    struct Request {
        quint32 window;
        QSize size;
    };
    const QList<Request>& requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

private:
    bool m_canCapture = true;
    int m_keeping = 0;
    QHash<quint32, QColor> m_colours;
    QList<Request> m_requests;
};

} // namespace talvorn::platform
