#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <cstdint>
#include <cstring>

// Values shaped like what QtDBus hands a decoder (the kinds a peer on the bus may send: every integer
// width, doubles, booleans, strings, byte arrays, lists and dictionaries), made from fuzzer bytes. Each
// byte read picks the next kind or supplies data, so any input gives a value.
namespace talvorn::fuzz {

class VariantSource {
public:
    explicit VariantSource(const QByteArray& bytes)
        : m_bytes(bytes) {}

    bool exhausted() const { return m_at >= m_bytes.size(); }
    quint8 byte() { return exhausted() ? 0 : quint8(m_bytes[m_at++]); }
    quint64 number(int width) {
        quint64 value = 0;
        for (int i = 0; i < width; ++i)
            value = (value << 8) | byte();
        return value;
    }
    QString string() {
        const int length = byte() % 24;
        QByteArray text;
        for (int i = 0; i < length && !exhausted(); ++i)
            text.append(char(byte()));
        return QString::fromUtf8(text);
    }

    QVariant value(int depth = 0) {
        switch (byte() % (depth < 3 ? 13 : 11)) {
        case 0: return QVariant::fromValue(uchar(byte()));
        case 1: return QVariant::fromValue(qint16(number(2)));
        case 2: return QVariant::fromValue(quint16(number(2)));
        case 3: return QVariant::fromValue(qint32(number(4)));
        case 4: return QVariant::fromValue(quint32(number(4)));
        case 5: return QVariant::fromValue(qint64(number(8)));
        case 6: return QVariant::fromValue(quint64(number(8)));
        case 7: {
            const quint64 bits = number(8);
            double value = 0;
            static_assert(sizeof value == sizeof bits);
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
        case 8: return bool(byte() & 1);
        case 9: return string();
        case 10: return string().toUtf8();
        case 11: {
            QVariantList list;
            for (int i = byte() % 4; i > 0 && !exhausted(); --i)
                list.append(value(depth + 1));
            return list;
        }
        default: return map(depth + 1);
        }
    }

    QVariantMap map(int depth = 0, const QStringList& likelyKeys = {}) {
        QVariantMap result;
        for (int i = byte() % 8; i > 0 && !exhausted(); --i) {
            const quint8 pick = byte();
            const QString key = !likelyKeys.isEmpty() && pick < 224 ? likelyKeys[pick % likelyKeys.size()] : string();
            result.insert(key, value(depth));
        }
        return result;
    }

private:
    QByteArray m_bytes;
    qsizetype m_at = 0;
};

} // namespace talvorn::fuzz
