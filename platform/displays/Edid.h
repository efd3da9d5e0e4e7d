#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <QtGlobal>
#include <optional>

namespace talvorn::platform {

// What the base block of an E-EDID says about the display that sent it.
struct Edid {
    // The three-letter maker code ("DEL").
    QString vendor;
    quint16 product = 0;
    quint32 serial = 0;
    // The display product name descriptor (0xFC), empty when the block has none.
    QString name;
    // The display serial number descriptor (0xFF), empty when the block has none.
    QString serialText;

    // None unless the block is at least 128 bytes, starts with the fixed header and sums to 0.
    static std::optional<Edid> parse(const QByteArray& bytes);

    // The display's identity, the same at every connection and every start: a name-based UUID of the
    // maker, product and serials and the connector (so two monitors without serials stay apart), else
    // of the connector alone when the display sent no valid EDID.
    static QUuid identity(const QByteArray& bytes, const QString& connector);
    // The identity in upper case with hyphens, as display identities are written.
    static QString identityText(const QByteArray& bytes, const QString& connector);
};

} // namespace talvorn::platform
