#pragma once

#include "TALVORN/capture/ocr/OCRError.h"
#include "TALVORN/capture/ocr/OCRImage.h"
#include "TALVORN/capture/ocr/OCRImageDestination.h"

#include <QObject>
#include <QUuid>
#include <expected>
#include <functional>
#include <optional>

namespace talvorn {

// The text-recognition page's state as other tools hand images to it: whether it is on, its current
// image and text, and the revisions that tell a hand-off whether anything changed since it looked.
// Main thread only.
class OCRController final : public QObject {
    Q_OBJECT

public:
    explicit OCRController(QObject* parent = nullptr);

    bool isEnabled() const { return m_isEnabled; }
    bool isBusy() const { return m_isBusy; }
    bool isTerminating() const { return m_terminating; }
    const std::optional<OCRImage>& image() const { return m_image; }
    const QString& text() const { return m_text; }
    const QUuid& generation() const { return m_generation; }
    const QUuid& textRevision() const { return m_textRevision; }
    const std::optional<QString>& message() const { return m_message; }

    // On: image, text and revisions stay. Off: image, text and message are cleared.
    void setEnabled(bool on);
    // The user's edit of the recognised text.
    void setText(const QString& text);
    // The application is quitting, or the user called quitting off.
    void setTerminating(bool terminating);

    // A snapshot for a hand-off; `destinationChanged` while busy or quitting.
    std::expected<OCRImageDestination, OCRError> currentDestination() const;
    // Makes `image` current when the page is still as `expected` recorded it, switching text
    // recognition on through `enable` when it was off. Recognition is not started.
    std::expected<void, OCRError> loadClipboardImage(OCRImage image, const OCRImageDestination& expected,
                                                     const std::function<void()>& enable);

signals:
    void changed();

private:
    bool m_isEnabled = false;
    bool m_isBusy = false;
    bool m_terminating = false;
    std::optional<OCRImage> m_image;
    QString m_text;
    QUuid m_generation = QUuid::createUuid();
    QUuid m_textRevision = QUuid::createUuid();
    std::optional<QString> m_message;
};

} // namespace talvorn
