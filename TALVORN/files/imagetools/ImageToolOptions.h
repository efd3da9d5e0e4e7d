#pragma once

#include "TALVORN/output/ImageToolFormat.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace talvorn {

// Whether a size target holds for every single image or for the sum of them.
enum class ImageTargetScope { each, batch };
QString rawValue(ImageTargetScope scope);
std::optional<ImageTargetScope> imageTargetScopeFromRawValue(const QString& text);
QList<ImageTargetScope> allImageTargetScopes();

// The export settings of the image tool.
struct ImageToolOptions {
    static constexpr qint64 maximumStoredBytes = 2048;
    static constexpr qint64 maximumInputs = 40;
    static constexpr qint64 imageByteLimit = 134'217'728;
    static constexpr qint64 batchByteLimit = 268'435'456;

    ImageToolFormat format = ImageToolFormat::jpeg;
    qint64 quality = 85;
    qint64 maximumEdge = 0; // 0 keeps the size
    ImageToolBackground background = ImageToolBackground::preserve;
    bool targetEnabled = false;
    qint64 targetKiB = 10'240;
    std::optional<qint64> targetDecimalBytes; // as the size picker sets it, in decimal kilobytes
    ImageTargetScope targetScope = ImageTargetScope::each;

    // The first rule the options break, as the user reads it; none when they are valid.
    std::optional<QString> validationMessage(const QSet<QString>& writable = writableImageTypes()) const;
    bool isValid(const QSet<QString>& writable = writableImageTypes()) const { return !validationMessage(writable); }
    // The byte limit of each single image; none unless a valid, enabled target applies to each image.
    std::optional<qint64> perImageTargetBytes(const QSet<QString>& writable = writableImageTypes()) const;
    // Whether encoded outputs of these sizes, in order, may be kept: 1 to 40 of them, each 1 byte to
    // 128 MiB, 256 MiB in all, and within the target when one is on.
    bool acceptsSizes(const QList<qint64>& sizes, const QSet<QString>& writable = writableImageTypes()) const;

    // The stored form: one JSON object.
    QByteArray encoded() const;
    // Only a complete record with known values of the right types decodes; nothing is repaired.
    static std::optional<ImageToolOptions> decode(const QByteArray& bytes);
    // What a new controller starts from: the stored options when they decode and are valid, else the defaults.
    static ImageToolOptions fromStored(const std::optional<QByteArray>& stored, const QSet<QString>& writable);
    // The same against the formats writable here, asked for only when something is stored: asking loads
    // every picture plug-in and libheif, which a start with nothing stored has no use for.
    static ImageToolOptions fromStored(const std::optional<QByteArray>& stored);

    friend bool operator==(const ImageToolOptions&, const ImageToolOptions&) = default;
};

// What inspection learned of one picture.
struct ImageToolInfo {
    qint64 width = 0;  // as displayed: swapped for the orientations 5 to 8
    qint64 height = 0;
    bool hasAlpha = false;
    ImageToolFormat format = ImageToolFormat::jpeg; // what "Keep format" writes for it
    QString kind;                                   // a short label of the source's kind
};

} // namespace talvorn
