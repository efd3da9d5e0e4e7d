/*
 * Compares two variants by recursion: a check of the kind at every level, then a comparison suited
 * to that kind, with lists and maps passing their elements back through the same function. The
 * first difference ends the walk.
 */
#include "platform/testing/SameDefaultsValue.h"

#include <QVariantList>
#include <QVariantMap>
#include <cmath>

namespace talvorn::platform {

bool sameDefaultsValue(const QVariant& a, const QVariant& b) {
    if (a.typeId() != b.typeId())
        return false;
    switch (a.typeId()) {
    case QMetaType::Double: {
        const double x = a.toDouble();
        const double y = b.toDouble();
        if (std::isnan(x) || std::isnan(y))
            return std::isnan(x) && std::isnan(y);
        return x == y && std::signbit(x) == std::signbit(y);
    }
    case QMetaType::QVariantList: {
        const QVariantList left = a.toList();
        const QVariantList right = b.toList();
        if (left.size() != right.size())
            return false;
        for (qsizetype i = 0; i < left.size(); ++i) {
            if (!sameDefaultsValue(left[i], right[i]))
                return false;
        }
        return true;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap left = a.toMap();
        const QVariantMap right = b.toMap();
        // QMap gives its keys sorted, so this compares the key sets; without it a key that only
        // the right map has would go unnoticed, as the loop below walks the left one.
        if (left.keys() != right.keys())
            return false;
        for (auto it = left.cbegin(); it != left.cend(); ++it) {
            if (!sameDefaultsValue(it.value(), right.value(it.key())))
                return false;
        }
        return true;
    }
    case QMetaType::QByteArray:
        return a.toByteArray() == b.toByteArray();
    case QMetaType::QString:
        return a.toString() == b.toString();
    case QMetaType::Bool:
        return a.toBool() == b.toBool();
    case QMetaType::LongLong:
        return a.toLongLong() == b.toLongLong();
    // Kinds not listed above, an int or an invalid variant among them, equal nothing, not even
    // themselves.
    default:
        return false;
    }
}

} // namespace talvorn::platform
