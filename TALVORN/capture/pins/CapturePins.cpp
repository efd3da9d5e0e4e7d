#include "TALVORN/capture/pins/CapturePins.h"

#include "TALVORN/capture/pins/PinPanel.h"
#include "TALVORN/kit/ScaledPicture.h"
#include "platform/pasteboard/Pasteboard.h"

#include <QBuffer>
#include <QCursor>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QScreen>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <utility>

namespace talvorn {

CapturePins::CapturePins(platform::Pasteboard* pasteboard, QObject* parent)
    : QObject(parent)
    , m_pasteboard(pasteboard) {}

CapturePins::~CapturePins() {
    for (PinPanel* panel : std::exchange(m_panels, {}))
        delete panel;
}

bool CapturePins::fits(QSize pixels) {
    return pixels.width() >= 1 && pixels.height() >= 1 && pixels.width() <= maximumEdge &&
           pixels.height() <= maximumEdge && qint64(pixels.width()) * pixels.height() <= maximumPixels;
}

QRectF CapturePins::frameFor(QSize pixels, qreal scale, const QRectF& visible, qsizetype open) {
    qreal width = std::max(minimumWidth, pixels.width() / scale);
    qreal height = std::max(minimumHeight, pixels.height() / scale);
    const qreal factor =
        std::min({1.0, largestShare * visible.width() / width, largestShare * visible.height() / height});
    width *= factor;
    height *= factor;
    const qreal offset = static_cast<qreal>(open % cascadeLength) * cascadeStep;
    // Right and lower on the screen: y grows downwards here.
    return QRectF(visible.center().x() - width / 2 + offset, visible.center().y() - height / 2 + offset,
                  width, height);
}

std::expected<QImage, QString> CapturePins::read(const CaptureItem& item) {
    if (item.kind != CaptureItem::Kind::image)
        return std::unexpected(notAPictureMessage);
    QImageReader reader(item.path);
    // The header's size first: a picture too large to hold is never decoded.
    const QSize declared = reader.size();
    if (declared.isValid() && !fits(declared))
        return std::unexpected(tooLargeMessage);
    // The pin's small drag picture is scaled from this, and Qt's scaler needs one of the plain formats.
    const QImage image = ScaledPicture::normalized(reader.read());
    if (image.isNull())
        return std::unexpected(unreadableMessage);
    if (!fits(image.size()))
        return std::unexpected(tooLargeMessage);
    return image;
}

void CapturePins::pin(const CaptureItem& item, std::function<void(std::optional<QString> failure)> done) {
    const QPointer<CapturePins> self(this);
    // Posted from the worker, never run in place: a continuation attached to a read that has already
    // ended would open the pin and answer inside this call, before its caller is ready for either.
    static_cast<void>(QtConcurrent::run([self, item, done = std::move(done)]() mutable {
        std::expected<QImage, QString> image = read(item);
        QMetaObject::invokeMethod(
            qApp,
            [self, item, done = std::move(done), image = std::move(image)] {
                if (!self)
                    return;
                if (image)
                    self->open(item, *image);
                if (done)
                    done(image ? std::nullopt : std::optional<QString>(image.error()));
            },
            Qt::QueuedConnection);
    }));
}

void CapturePins::open(const CaptureItem& item, const QImage& image) {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const qreal scale = screen ? screen->devicePixelRatio() : 2.0;
    const QRectF visible = screen ? QRectF(screen->availableGeometry()) : QRectF(0, 0, 1440, 900);
    const QRectF frame = frameFor(image.size(), scale, visible, m_panels.size());

    auto* panel = new PinPanel(image, item.path);
    panel->setGeometry(frame.toRect());
    const QPointer<CapturePins> self(this);
    const QPointer<PinPanel> held(panel);
    panel->onClose = [self, held] {
        if (self && held)
            self->close(held);
    };
    panel->onCopy = [self, image] {
        if (!self || !self->m_pasteboard)
            return;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!QImageWriter(&buffer, "png").write(image))
            return;
        platform::Pasteboard::Item entry;
        entry.entries.append({QStringLiteral("image/png"), png});
        self->m_pasteboard->write(entry);
    };
    m_panels.append(panel);
    panel->show();
    // A window manager may place a new window by its own rule when it is mapped; the pin's place is
    // set again once it is shown.
    panel->setGeometry(frame.toRect());
    panel->raise();
    emit panelsChanged();
}

void CapturePins::close(PinPanel* panel) {
    if (!m_panels.contains(panel))
        return;
    panel->hide();
    m_panels.removeAll(panel);
    // The panel may be closing from its own event handler.
    panel->deleteLater();
    emit panelsChanged();
}

void CapturePins::closeAll() {
    if (m_panels.isEmpty())
        return;
    for (PinPanel* panel : std::exchange(m_panels, {})) {
        panel->hide();
        panel->deleteLater();
    }
    emit panelsChanged();
}

} // namespace talvorn
