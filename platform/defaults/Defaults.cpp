/*
 * Reads defaults by kind and brings values into the kinds that are stored. The typed readers fetch
 * through the virtual value() and pass the result to one helper, which wants an exact type match
 * and converts nothing. One type id per kind is enough there because normalized() has folded the
 * integer types into qint64 and float into double.
 */
#include "platform/defaults/Defaults.h"

#include <QStringList>
#include <QVariantHash>
#include <limits>

namespace talvorn::platform {

namespace {

// `type` must be the id of T. An int 5 that skipped normalized() has the id Int, not LongLong, so
// integer() answers nothing for it.
template <typename T> std::optional<T> typed(const std::optional<QVariant>& v, QMetaType::Type type) {
    if (!v || v->typeId() != type)
        return std::nullopt;
    return v->value<T>();
}

} // namespace

std::optional<QByteArray> Defaults::data(const QString& key) const {
    return typed<QByteArray>(value(key), QMetaType::QByteArray);
}

std::optional<QString> Defaults::string(const QString& key) const {
    return typed<QString>(value(key), QMetaType::QString);
}

std::optional<bool> Defaults::boolean(const QString& key) const {
    return typed<bool>(value(key), QMetaType::Bool);
}

std::optional<qint64> Defaults::integer(const QString& key) const {
    return typed<qint64>(value(key), QMetaType::LongLong);
}

std::optional<QVariantList> Defaults::array(const QString& key) const {
    return typed<QVariantList>(value(key), QMetaType::QVariantList);
}

std::optional<QVariant> Defaults::normalized(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
        return QVariant(value.toBool());
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return QVariant(qint64(value.toLongLong()));
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong unsignedValue = value.toULongLong();
        // 9223372036854775807 still passes; one more would turn negative in the cast below.
        if (unsignedValue > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return QVariant(qint64(unsignedValue));
    }
    case QMetaType::Float:
    case QMetaType::Double:
        return QVariant(value.toDouble());
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return value;
    // Rebuilt as a QVariantList because array() tests for that id alone.
    case QMetaType::QStringList: {
        QVariantList list;
        for (const QString& element : value.toStringList())
            list.append(QVariant(element));
        return QVariant(list);
    }
    case QMetaType::QVariantList: {
        QVariantList list;
        for (const QVariant& element : value.toList()) {
            // One refused element, however deep, refuses the whole container, so no list is stored
            // with shifted positions.
            auto normal = normalized(element);
            if (!normal)
                return std::nullopt;
            list.append(*normal);
        }
        return QVariant(list);
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QVariantMap map;
        // toMap() also converts a hash, so both kinds share this loop.
        const QVariantMap source = value.toMap();
        for (auto it = source.cbegin(); it != source.cend(); ++it) {
            auto normal = normalized(it.value());
            if (!normal)
                return std::nullopt;
            map.insert(it.key(), *normal);
        }
        return QVariant(map);
    }
    // An invalid QVariant ends here too.
    default:
        return std::nullopt;
    }
}

} // namespace talvorn::platform
