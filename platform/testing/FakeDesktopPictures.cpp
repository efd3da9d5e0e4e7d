/*
 * Answers and records desktop pictures from plain hashes keyed by display number, which tests fill
 * and read directly.
 */
#include "platform/testing/FakeDesktopPictures.h"

namespace talvorn::platform {

std::optional<QString> FakeDesktopPictures::currentPicture(quint32 display) const {
    const auto found = shown.constFind(display);
    if (found == shown.constEnd())
        return std::nullopt;
    return *found;
}

std::expected<void, PlatformError> FakeDesktopPictures::setPicture(quint32 display, const QString& path,
                                                                   const DesktopPictureOptions& placement) {
    // Logged before the refusal check so that refused sets count too. The parameter is called
    // `placement` because `options` is the member hash written below.
    sets.append(Set{display, path, placement});
    if (refusing.contains(display))
        return std::unexpected(PlatformError{QStringLiteral("The display refused the picture."),
                                             PlatformError::Reason::failed});
    if (!keepsShowing) {
        shown.insert(display, path);
        options.insert(display, placement);
    }
    return {};
}

} // namespace talvorn::platform
