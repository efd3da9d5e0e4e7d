#pragma once

#include "TALVORN/capture/library/CaptureItem.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QImage>
#include <QString>
#include <expected>
#include <functional>
#include <optional>

namespace talvorn {

class PinPanel;
namespace platform {
class Pasteboard;
}

// Captures pinned to the screen: small frameless pictures above other windows, any number of them,
// each moved, resized, made see-through, copied, dragged out as its file and closed on its own. Nothing
// is kept across launches. Main thread only; the only owner of its panels.
class CapturePins final : public QObject {
    Q_OBJECT

public:
    static constexpr int maximumEdge = 24000;
    static constexpr qint64 maximumPixels = 24000000;
    static constexpr qreal minimumWidth = 80;
    static constexpr qreal minimumHeight = 60;
    static constexpr qreal largestShare = 0.6;
    static constexpr qreal cascadeStep = 24;
    static constexpr int cascadeLength = 6;

    // `pasteboard` (may be null: Copy does nothing) must outlive the pins.
    explicit CapturePins(platform::Pasteboard* pasteboard, QObject* parent = nullptr);
    ~CapturePins() override;

    static inline const QString notAPictureMessage = QStringLiteral("Only pictures can be pinned.");
    static inline const QString tooLargeMessage =
        QStringLiteral("This picture is too large to pin: at most 24,000 pixels an edge and 24 megapixels.");
    static inline const QString unreadableMessage =
        QStringLiteral("This picture couldn't be read, so it can't be pinned.");

    // Any thread: the picture of an image capture, or why it cannot be pinned. A picture too large to
    // hold (over 24,000 pixels an edge or 24 megapixels) is refused from its header, before any pixel.
    static std::expected<QImage, QString> read(const CaptureItem& item);
    // Opens a pin for an image capture, decoded on the thread pool; `done` then gets nothing, or the
    // sentence saying why no pin opened (a recording, a file that is not a picture, one too large).
    void pin(const CaptureItem& item, std::function<void(std::optional<QString> failure)> done = {});
    void close(PinPanel* panel);
    void closeAll();
    const QList<PinPanel*>& panels() const { return m_panels; }

    // Where a pin of `pixels` opens, in Qt's global coordinates: its size in points at `scale` (at least
    // 80 × 60), fitted within 60 % of `visible` and never enlarged, centred, and each of `open` pins
    // already shown moving it 24 points right and down, starting over after six.
    static QRectF frameFor(QSize pixels, qreal scale, const QRectF& visible, qsizetype open);
    // Whether a picture of `pixels` is small enough to pin.
    static bool fits(QSize pixels);

signals:
    void panelsChanged();

private:
    void open(const CaptureItem& item, const QImage& image);

    platform::Pasteboard* m_pasteboard;
    QList<PinPanel*> m_panels;
};

} // namespace talvorn
