#include "platform/defaults/Defaults.h"

namespace talvorn::platform {

namespace {

template <typename T>
std::optional<T> typed(const std::optional<QVariant>& v, QMetaType::Type type)
{
    if (!v || v->typeId() != type)
        return std::nullopt;
    return v->value<T>();
}

} // namespace

std::optional<QByteArray> Defaults::data(const QString& key) const
{
    return typed<QByteArray>(value(key), QMetaType::QByteArray);
}

std::optional<QString> Defaults::string(const QString& key) const
{
    return typed<QString>(value(key), QMetaType::QString);
}

std::optional<bool> Defaults::boolean(const QString& key) const
{
    return typed<bool>(value(key), QMetaType::Bool);
}

std::optional<qint64> Defaults::integer(const QString& key) const
{
    return typed<qint64>(value(key), QMetaType::LongLong);
}

std::optional<QVariantList> Defaults::array(const QString& key) const
{
    return typed<QVariantList>(value(key), QMetaType::QVariantList);
}

} // namespace talvorn::platform
