#pragma once

#include "TALVORN/clipboard/importing/RaycastExportFailure.h"
#include "TALVORN/clipboard/importing/RaycastExportRecord.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <expected>

namespace talvorn {

// The reader of Raycast settings exports, as the importers of other settings use it: each decoder
// takes the whole export and the passphrase and hands back the export's JSON bytes. Pure functions
// of their arguments; safe on any thread.
class RaycastExportDecoding {
public:
    virtual ~RaycastExportDecoding() = default;

    // For exports that begin with the four bytes "RAYC".
    virtual std::expected<QByteArray, RaycastExportFailure> decodeSealed(const QByteArray& bytes,
                                                                        const QString& passphrase) const = 0;
    // For exports that begin with the gzip signature 0x1F 0x8B.
    virtual std::expected<QByteArray, RaycastExportFailure> decodeCompressed(const QByteArray& bytes,
                                                                            const QString& passphrase) const = 0;
    // For exports with any other beginning.
    virtual std::expected<QByteArray, RaycastExportFailure> decodePlain(const QByteArray& bytes,
                                                                       const QString& passphrase) const = 0;
    // The clipboard-history records of the parsed export, in its order; empty when it has none.
    virtual QList<RaycastExportRecord> clipboardRecords(const QJsonValue& parsed) const = 0;
};

} // namespace talvorn
