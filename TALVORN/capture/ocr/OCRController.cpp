#include "TALVORN/capture/ocr/OCRController.h"

namespace talvorn {

OCRController::OCRController(QObject* parent)
    : QObject(parent) {}

void OCRController::setEnabled(bool on) {
    if (m_isEnabled == on)
        return;
    m_isEnabled = on;
    if (!on) {
        m_isBusy = false;
        m_image.reset();
        if (!m_text.isEmpty()) {
            m_text.clear();
            m_textRevision = QUuid::createUuid();
        }
        m_message.reset();
    }
    emit changed();
}

void OCRController::setText(const QString& text) {
    if (m_text == text)
        return;
    m_text = text;
    m_textRevision = QUuid::createUuid();
    emit changed();
}

void OCRController::setTerminating(bool terminating) {
    m_terminating = terminating;
    emit changed();
}

std::expected<OCRImageDestination, OCRError> OCRController::currentDestination() const {
    if (m_isBusy || m_terminating)
        return std::unexpected(OCRError::of(OCRError::Kind::destinationChanged));
    return OCRImageDestination{m_isEnabled,
                               m_generation,
                               m_textRevision,
                               m_image ? std::optional(m_image->id) : std::nullopt,
                               m_image ? std::optional(m_image->name) : std::nullopt,
                               !m_text.isEmpty()};
}

std::expected<void, OCRError> OCRController::loadClipboardImage(OCRImage image, const OCRImageDestination& expected,
                                                                const std::function<void()>& enable) {
    const auto now = currentDestination();
    if (!now)
        return std::unexpected(now.error());
    if (*now != expected)
        return std::unexpected(OCRError::of(OCRError::Kind::destinationChanged));
    if (!m_isEnabled && enable)
        enable();
    const std::optional<QUuid> imageID = m_image ? std::optional(m_image->id) : std::nullopt;
    if (!m_isEnabled || m_isBusy || m_terminating || m_generation != expected.generation
        || m_textRevision != expected.textRevision || imageID != expected.imageID)
        return std::unexpected(OCRError::of(OCRError::Kind::destinationChanged));
    m_image = std::move(image);
    if (!m_text.isEmpty()) {
        m_text.clear();
        m_textRevision = QUuid::createUuid();
    }
    m_generation = QUuid::createUuid();
    m_message = tr("Clipboard image loaded. Choose Recognize Text to begin.");
    emit changed();
    return {};
}

} // namespace talvorn
