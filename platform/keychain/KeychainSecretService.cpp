// glib's headers name a member `signals`, which Qt defines as a keyword: they come before any Qt header.
#undef signals
#include <libsecret/secret.h>

#include "platform/keychain/KeychainSecretService.h"

#include <memory>

namespace talvorn::platform {
namespace {

const SecretSchema* schema()
{
    static const SecretSchema value = {
        "app.talvorn.Keychain",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SecretSchemaAttributeType(0)},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &value;
}

struct GObjectDeleter {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct ErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};
struct ListDeleter {
    void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};
struct HashDeleter {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct ValueDeleter {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};

using Service = std::unique_ptr<SecretService, GObjectDeleter>;

PlatformError failure(const QString& what, GError* error)
{
    std::unique_ptr<GError, ErrorDeleter> owned(error);
    const QString detail = owned ? QString::fromUtf8(owned->message) : QString();
    return {detail.isEmpty() ? what : what + QStringLiteral(" (") + detail + QStringLiteral(").")};
}

std::unique_ptr<GHashTable, HashDeleter> attributes(const QByteArray& service, const QByteArray& account)
{
    std::unique_ptr<GHashTable, HashDeleter> table(g_hash_table_new(g_str_hash, g_str_equal));
    g_hash_table_insert(table.get(), const_cast<char*>("service"), const_cast<char*>(service.constData()));
    g_hash_table_insert(table.get(), const_cast<char*>("account"), const_cast<char*>(account.constData()));
    return table;
}

std::expected<Service, PlatformError> connect()
{
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (!service)
        return std::unexpected(failure(QStringLiteral("The desktop's keyring (Secret Service) is not available"), error));
    return Service(service);
}

} // namespace

std::expected<std::optional<QByteArray>, PlatformError>
KeychainSecretService::findGenericPassword(const QString& service, const QString& account)
{
    auto connection = connect();
    if (!connection)
        return std::unexpected(connection.error());
    const QByteArray serviceText = service.toUtf8(), accountText = account.toUtf8();
    auto query = attributes(serviceText, accountText);
    GError* error = nullptr;
    // Every matching item, locked ones included, so that a locked keyring is never mistaken for an
    // empty one; unlocking may prompt the user.
    std::unique_ptr<GList, ListDeleter> items(secret_service_search_sync(
        connection->get(), schema(), query.get(),
        SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS), nullptr, &error));
    if (error)
        return std::unexpected(failure(QStringLiteral("The desktop's keyring could not be searched"), error));
    if (!items)
        return std::optional<QByteArray>();
    auto* item = static_cast<SecretItem*>(items->data);
    if (secret_item_get_locked(item))
        return std::unexpected(PlatformError{QStringLiteral("The desktop's keyring is locked, or unlocking it was refused.")});
    std::unique_ptr<SecretValue, ValueDeleter> value(secret_item_get_secret(item));
    if (!value)
        return std::unexpected(PlatformError{QStringLiteral("The desktop's keyring did not hand over the secret.")});
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    return std::optional<QByteArray>(QByteArray(bytes, qsizetype(length)));
}

std::expected<void, PlatformError> KeychainSecretService::addGenericPassword(const QString& service,
                                                                            const QString& account,
                                                                            const QString& label,
                                                                            const QByteArray& secret)
{
    auto existing = findGenericPassword(service, account);
    if (!existing)
        return std::unexpected(existing.error());
    if (*existing)
        return std::unexpected(PlatformError{QStringLiteral("The desktop's keyring already holds this item; it was left as it was.")});

    auto connection = connect();
    if (!connection)
        return std::unexpected(connection.error());
    GError* error = nullptr;
    std::unique_ptr<SecretCollection, GObjectDeleter> collection(secret_collection_for_alias_sync(
        connection->get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error));
    if (!collection)
        return std::unexpected(failure(QStringLiteral("The desktop's keyring has no default collection to keep the item in"), error));
    const QByteArray serviceText = service.toUtf8(), accountText = account.toUtf8();
    auto itemAttributes = attributes(serviceText, accountText);
    std::unique_ptr<SecretValue, ValueDeleter> value(
        secret_value_new(secret.constData(), gssize(secret.size()), "application/octet-stream"));
    // SECRET_ITEM_CREATE_NONE: an item that appeared meanwhile is kept, never overwritten.
    std::unique_ptr<SecretItem, GObjectDeleter> item(
        secret_item_create_sync(collection.get(), schema(), itemAttributes.get(), label.toUtf8().constData(), value.get(),
                                SECRET_ITEM_CREATE_NONE, nullptr, &error));
    if (!item)
        return std::unexpected(failure(QStringLiteral("The desktop's keyring did not accept the item"), error));
    return {};
}

} // namespace talvorn::platform
