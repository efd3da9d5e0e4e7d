/*
 * Reads the 128-byte base block of an EDID and derives a lasting identity for the display from it.
 * identityText() formats what identity() returns, and identity() uses parse() to choose between
 * the block's fields and the bare connector name.
 */
#include "platform/displays/Edid.h"

#include <array>

namespace talvorn::platform {

namespace {

constexpr int blockSize = 128;
constexpr std::array<unsigned char, 8> header{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
// The namespace of display identities; fixed forever, since identities are stored by other tools.
const QUuid identityNamespace(QStringLiteral("{6f1d2b9e-5c3a-4e07-9a8d-2f4b6c1e7d30}"));

// QByteArray holds plain char, which may be signed; without the cast 0xFF could turn into -1 and
// spoil sums and shifts.
unsigned char at(const QByteArray& bytes, int index) {
    return static_cast<unsigned char>(bytes.at(index));
}

// A descriptor's text: up to 13 characters, ended by a line feed, padded with spaces.
QString descriptorText(const QByteArray& bytes, int offset) {
    // A descriptor has 18 bytes, 5 of header and 13 of text.
    QByteArray text = bytes.mid(offset + 5, 13);
    if (const qsizetype end = text.indexOf('\n'); end >= 0)
        text.truncate(end);
    QString decoded;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F)
            decoded.append(QLatin1Char(c));
    }
    return decoded.trimmed();
}

} // namespace

std::optional<Edid> Edid::parse(const QByteArray& bytes) {
    // Longer input is accepted, but only the base block is checked and read.
    if (bytes.size() < blockSize)
        return std::nullopt;
    for (int i = 0; i < int(header.size()); ++i) {
        if (at(bytes, i) != header[size_t(i)])
            return std::nullopt;
    }
    unsigned sum = 0;
    for (int i = 0; i < blockSize; ++i)
        sum += at(bytes, i);
    if (sum % 256 != 0)
        return std::nullopt;

    Edid edid;
    // Three 5-bit letters, high byte first, with 1 for A: 0x10AC splits into 4, 5 and 12, which is
    // DEL.
    const unsigned maker = (unsigned(at(bytes, 8)) << 8) | at(bytes, 9);
    for (const int shift : {10, 5, 0}) {
        const unsigned letter = (maker >> shift) & 0x1F;
        edid.vendor.append(letter >= 1 && letter <= 26 ? QChar(u'A' + char16_t(letter - 1)) : QChar(u'?'));
    }
    // Unlike the maker, product and serial are stored low byte first.
    edid.product = quint16(at(bytes, 10) | (at(bytes, 11) << 8));
    edid.serial = quint32(at(bytes, 12)) | (quint32(at(bytes, 13)) << 8) | (quint32(at(bytes, 14)) << 16) |
                  (quint32(at(bytes, 15)) << 24);
    // Four descriptors, at 54, 72, 90 and 108. The first of a kind that yields text wins.
    for (int offset = 54; offset < 126; offset += 18) {
        // A display descriptor starts with a zero pixel clock; a detailed timing does not.
        if (at(bytes, offset) != 0 || at(bytes, offset + 1) != 0 || at(bytes, offset + 2) != 0)
            continue;
        const unsigned char tag = at(bytes, offset + 3);
        if (tag == 0xFC && edid.name.isEmpty())
            edid.name = descriptorText(bytes, offset);
        else if (tag == 0xFF && edid.serialText.isEmpty())
            edid.serialText = descriptorText(bytes, offset);
    }
    return edid;
}

QUuid Edid::identity(const QByteArray& bytes, const QString& connector) {
    QByteArray name;
    if (const std::optional<Edid> edid = parse(bytes)) {
        // Changing a field, its order or a separator here would give known displays new
        // identities. The prefixes keep both kinds of name apart.
        name = "edid:" + edid->vendor.toLatin1() + ':' + QByteArray::number(edid->product) + ':' +
               QByteArray::number(edid->serial) + ':' + edid->serialText.toUtf8() + ':' + connector.toUtf8();
    } else {
        name = "connector:" + connector.toUtf8();
    }
    return QUuid::createUuidV5(identityNamespace, name);
}

QString Edid::identityText(const QByteArray& bytes, const QString& connector) {
    return identity(bytes, connector).toString(QUuid::WithoutBraces).toUpper();
}

} // namespace talvorn::platform
