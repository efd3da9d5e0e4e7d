#pragma once

#include "TALVORN/files/imagetools/ImageToolOptions.h"
#include "TALVORN/output/ArchiveCreatePlan.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace talvorn {

// One picture chosen by the user and read into the tool; its identity is its root's.
struct ImageToolInput {
    ArchiveSourceRoot root;
    ArchiveSourceEntry entry;
    QByteArray digest; // SHA-256 of the bytes as read; the export refuses a source whose bytes changed since
    ImageToolInfo info;
    QByteArray thumbnail; // PNG, longest edge at most 320 pixels

    QUuid id() const { return root.id; }
};

// Said of a lossless output that came out larger than its original. The codec works on 8 bits a
// channel, so a deeper source is not kept to the last bit: the sentence promises the compression's
// losslessness, not the source's every pixel.
inline QString losslessGrowthNote() { return QStringLiteral(" PNG and TIFF compress without loss, so they can be larger."); }

// One prepared output for one input.
struct ImageToolResult {
    ImageToolInput input;
    QString name;
    QByteArray data;
    QByteArray thumbnail;
    qint64 width = 0;
    qint64 height = 0;
    std::optional<qint64> quality;     // none for lossless output
    std::optional<qint64> targetBytes; // the per-image target it was fitted to, if any
    std::optional<QByteArray> quarantine;

    QUuid id() const { return input.root.id; }
    bool meetsTarget() const { return !targetBytes || data.size() <= *targetBytes; }
};

// The prepared outputs with the options they were made under.
struct ImageToolPreview {
    ImageToolOptions options;
    QList<ImageToolResult> results;
    QDateTime createdAt;

    qint64 totalBytes() const;
    // Judged under the preview's own options, not the current ones.
    bool meetsTarget(const QSet<QString>& writable = writableImageTypes()) const;
};

} // namespace talvorn
