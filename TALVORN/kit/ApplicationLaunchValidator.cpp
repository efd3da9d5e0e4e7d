#include "TALVORN/kit/ApplicationLaunchValidator.h"

#include <QFileInfo>

namespace talvorn {

ApplicationLaunchValidator::ApplicationLaunchValidator(Reader reader)
    : m_reader(std::move(reader)) {}

std::expected<QUrl, LocalOpenError> ApplicationLaunchValidator::validate(const Application& application,
                                                                         const Cancelled& cancelled) const {
    if (cancelled && cancelled())
        return std::unexpected(LocalOpenError::cancelled());
    const QUrl& url = application.url;
    const bool localHost = url.host().isEmpty() || url.host() == QStringLiteral("localhost");
    if (!url.isLocalFile() || !localHost ||
        QFileInfo(url.toLocalFile()).suffix().toLower() != QStringLiteral("desktop"))
        return std::unexpected(LocalOpenError::applicationChanged());
    if (application.bundleID.isEmpty() || application.bundleID == QStringLiteral("Unavailable"))
        return std::unexpected(LocalOpenError::applicationChanged());
    if (!m_reader)
        return std::unexpected(LocalOpenError::applicationChanged());
    const Application fresh = m_reader(url);
    if (fresh.metadataIssue || fresh.bundleID != application.bundleID)
        return std::unexpected(LocalOpenError::applicationChanged());
    if (cancelled && cancelled())
        return std::unexpected(LocalOpenError::cancelled());
    return url;
}

} // namespace talvorn
