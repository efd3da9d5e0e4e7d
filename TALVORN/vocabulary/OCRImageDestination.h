#pragma once

#include <QString>
#include <QUuid>
#include <optional>

namespace talvorn {

// The text-recognition page as it was when a hand-off was prepared; compared again before an image is
// loaded into it, so nothing the user has there is replaced unseen.
struct OCRImageDestination {
    bool isEnabled = false;
    QUuid generation;
    QUuid textRevision;
    std::optional<QUuid> imageID;
    std::optional<QString> imageName;
    // The page holds text that is not empty.
    bool replacesText = false;

    friend bool operator==(const OCRImageDestination&, const OCRImageDestination&) = default;
};

} // namespace talvorn
