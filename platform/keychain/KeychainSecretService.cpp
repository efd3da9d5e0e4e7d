// glib's headers name a member `signals`, which Qt defines as a keyword: they come before any Qt header.
#undef signals
#include <libsecret/secret.h>

#include "platform/keychain/KeychainSecretService.h"
#include "platform/libraries/SystemLibrary.h"

#include <memory>

namespace talvorn::platform {
namespace {

// libsecret is opened on first use (see SystemLibrary); GLib's functions come through it too, from
// the GLib it was linked with.
#define TALVORN_SECRET_FUNCTIONS(X) \
    X(g_error_free) \
    X(g_hash_table_insert) \
    X(g_hash_table_new) \
    X(g_hash_table_unref) \
    X(g_list_free_full) \
    X(g_object_unref) \
    X(g_str_equal) \
    X(g_str_hash) \
    X(secret_collection_for_alias_sync) \
    X(secret_item_create_sync) \
    X(secret_item_get_locked) \
    X(secret_item_get_secret) \
    X(secret_service_clear_sync) \
    X(secret_service_get_sync) \
    X(secret_service_search_sync) \
    X(secret_value_get) \
    X(secret_value_new) \
    X(secret_value_unref)

// One pointer per name in the list, typed by `decltype` from libsecret's own headers:
// `X(g_str_hash)` becomes `decltype(&::g_str_hash) g_str_hash = nullptr;`. The leading `::` picks
// the global function rather than the field of the same name, and since `decltype` does not
// evaluate its operand, the program needs no link to the library.
struct SecretFunctions {
#define TALVORN_SECRET_SLOT(name) decltype(&::name) name = nullptr;
    TALVORN_SECRET_FUNCTIONS(TALVORN_SECRET_SLOT)
#undef TALVORN_SECRET_SLOT
};

// The table, or the reason it could not be filled. The static is initialised by the first caller
// and kept for the life of the process, a failure included, so a libsecret installed later is
// taken after a restart.
const std::expected<SecretFunctions, PlatformError>& secretFunctions()
{
    static const std::expected<SecretFunctions, PlatformError> loaded = []() -> std::expected<SecretFunctions, PlatformError> {
        auto library = SystemLibrary::open({"libsecret-1.so.0"}, QStringLiteral("the desktop's keyring"));
        if (!library)
            return std::unexpected(library.error());
        SecretFunctions functions;
// The field and the looked-up symbol share one name, so the two cannot drift apart. Results are
// not checked one by one here; `finish` below reports whether the table is complete.
#define TALVORN_SECRET_RESOLVE(name) library->resolve(functions.name, #name);
        TALVORN_SECRET_FUNCTIONS(TALVORN_SECRET_RESOLVE)
#undef TALVORN_SECRET_RESOLVE
        if (auto complete = library->finish(); !complete)
            return std::unexpected(complete.error());
        return functions;
    }();
    return loaded;
}

// Only reached once `connect` has loaded the library.
const SecretFunctions& lib() { return *secretFunctions(); }

// The attribute names must match the keys that `attributes` inserts, since items are stored and
// searched by them. With SECRET_SCHEMA_NONE the schema's name is part of the match too, so
// changing it would leave items stored earlier unfound.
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

// These deleters go through `lib()`, which dereferences the loaded table, so such a pointer may
// hold an object only after `connect` has succeeded. A null pointer never reaches its deleter.
struct GObjectDeleter {
    void operator()(gpointer object) const { lib().g_object_unref(object); }
};
struct ErrorDeleter {
    void operator()(GError* error) const { lib().g_error_free(error); }
};
struct ListDeleter {
    // Frees the list's nodes and drops one reference on the object in each, as a search hands over
    // both.
    void operator()(GList* list) const { lib().g_list_free_full(list, lib().g_object_unref); }
};
struct HashDeleter {
    void operator()(GHashTable* table) const { lib().g_hash_table_unref(table); }
};
struct ValueDeleter {
    void operator()(SecretValue* value) const { lib().secret_value_unref(value); }
};

using Service = std::unique_ptr<SecretService, GObjectDeleter>;

// Takes ownership of `error`, which may be null. "The desktop's keyring could not be searched"
// with the GLib message "Timeout" becomes "The desktop's keyring could not be searched
// (Timeout)."; with no message, `what` is returned unchanged.
PlatformError failure(const QString& what, GError* error)
{
    std::unique_ptr<GError, ErrorDeleter> owned(error);
    const QString detail = owned ? QString::fromUtf8(owned->message) : QString();
    return {detail.isEmpty() ? what : what + QStringLiteral(" (") + detail + QStringLiteral(").")};
}

// The table borrows both texts: `g_hash_table_new` sets no functions for copying or freeing keys
// and values. The caller must therefore keep the two byte arrays in named variables that outlive
// the table, never pass temporaries.
std::unique_ptr<GHashTable, HashDeleter> attributes(const QByteArray& service, const QByteArray& account)
{
    std::unique_ptr<GHashTable, HashDeleter> table(lib().g_hash_table_new(lib().g_str_hash, lib().g_str_equal));
    lib().g_hash_table_insert(table.get(), const_cast<char*>("service"), const_cast<char*>(service.constData()));
    lib().g_hash_table_insert(table.get(), const_cast<char*>("account"), const_cast<char*>(account.constData()));
    return table;
}

// The first step of each operation, because it is what checks that the library loaded before
// anything calls `lib()`. The returned pointer owns one reference to the service.
std::expected<Service, PlatformError> connect()
{
    if (const auto& loaded = secretFunctions(); !loaded)
        return std::unexpected(loaded.error());
    GError* error = nullptr;
    // The session is what secrets are passed through, so it is asked for here, before any item is
    // read or written.
    SecretService* service = lib().secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (!service)
        return std::unexpected(failure(QStringLiteral("The desktop's keyring (Secret Service) is not available"), error));
    return Service(service);
}

// Shared by adding and replacing, which differ just in `flags`: they decide what happens when an
// item with the same attributes exists.
std::expected<void, PlatformError> createItem(const QString& service, const QString& account, const QString& label,
                                              const QByteArray& secret, SecretItemCreateFlags flags)
{
    auto connection = connect();
    if (!connection)
        return std::unexpected(connection.error());
    GError* error = nullptr;
    std::unique_ptr<SecretCollection, GObjectDeleter> collection(lib().secret_collection_for_alias_sync(
        connection->get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error));
    // Null has two causes: a failed call, which sets `error`, or no collection behind the default
    // alias, which leaves it null. `failure` accepts both.
    if (!collection)
        return std::unexpected(failure(QStringLiteral("The desktop's keyring has no default collection to keep the item in"), error));
    // Declared before the attribute table, so they are destroyed after it; the table points into
    // them.
    const QByteArray serviceText = service.toUtf8(), accountText = account.toUtf8();
    auto itemAttributes = attributes(serviceText, accountText);
    // The length is passed explicitly, so a secret may contain zero bytes. libsecret makes its own
    // copy of the bytes.
    std::unique_ptr<SecretValue, ValueDeleter> value(
        lib().secret_value_new(secret.constData(), gssize(secret.size()), "application/octet-stream"));
    // The temporary from `label.toUtf8()` lives until the end of this full expression, which is
    // long enough because the call is synchronous. The returned item is held just to release its
    // reference.
    std::unique_ptr<SecretItem, GObjectDeleter> item(
        lib().secret_item_create_sync(collection.get(), schema(), itemAttributes.get(), label.toUtf8().constData(), value.get(),
                                flags, nullptr, &error));
    if (!item)
        return std::unexpected(failure(QStringLiteral("The desktop's keyring did not accept the item"), error));
    return {};
}

} // namespace

// Three outcomes: an error, success with an empty optional when nothing matches, and success with
// the secret. A stored secret of zero length is still a value, not an absent item.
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
    std::unique_ptr<GList, ListDeleter> items(lib().secret_service_search_sync(
        connection->get(), schema(), query.get(),
        SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS), nullptr, &error));
    // Tested before the list, because a null list alone would also mean that nothing matched.
    if (error)
        return std::unexpected(failure(QStringLiteral("The desktop's keyring could not be searched"), error));
    if (!items)
        return std::optional<QByteArray>();
    // When several items match, the first in the list is used. The pointer is borrowed from
    // `items`, which must stay alive while it is in use.
    auto* item = static_cast<SecretItem*>(items->data);
    // The search has already asked for unlocking, so an item still locked here has no secret to
    // give; it is told apart from a missing one.
    if (lib().secret_item_get_locked(item))
        return std::unexpected(PlatformError{QStringLiteral("The desktop's keyring is locked, or unlocking it was refused.")});
    std::unique_ptr<SecretValue, ValueDeleter> value(lib().secret_item_get_secret(item));
    if (!value)
        return std::unexpected(PlatformError{QStringLiteral("The desktop's keyring did not hand over the secret.")});
    gsize length = 0;
    // The bytes belong to `value`, so they are copied into the result before it is released on
    // return.
    const gchar* bytes = lib().secret_value_get(value.get(), &length);
    return std::optional<QByteArray>(QByteArray(bytes, qsizetype(length)));
}

// Answers from the presence of a match alone, so a locked item counts as present, where
// `findGenericPassword` would report an error if it stayed locked.
std::expected<bool, PlatformError> KeychainSecretService::hasGenericPassword(const QString& service, const QString& account)
{
    auto connection = connect();
    if (!connection)
        return std::unexpected(connection.error());
    const QByteArray serviceText = service.toUtf8(), accountText = account.toUtf8();
    auto query = attributes(serviceText, accountText);
    GError* error = nullptr;
    // Locked items too, and neither unlocking nor secrets: asking never prompts the user.
    std::unique_ptr<GList, ListDeleter> items(lib().secret_service_search_sync(
        connection->get(), schema(), query.get(), SECRET_SEARCH_ALL, nullptr, &error));
    if (error)
        return std::unexpected(failure(QStringLiteral("The desktop's keyring could not be searched"), error));
    return items != nullptr;
}

std::expected<void, PlatformError> KeychainSecretService::addGenericPassword(const QString& service,
                                                                            const QString& account,
                                                                            const QString& label,
                                                                            const QByteArray& secret)
{
    // Looks with `findGenericPassword`, so adding may prompt for unlocking, and a keyring that
    // stays locked stops here with an error instead of gaining a second item.
    auto existing = findGenericPassword(service, account);
    if (!existing)
        return std::unexpected(existing.error());
    // Tests the optional, not the bytes in it: an existing item with an empty secret also blocks
    // the addition.
    if (*existing)
        return std::unexpected(PlatformError{QStringLiteral("The desktop's keyring already holds this item; it was left as it was.")});

    // SECRET_ITEM_CREATE_NONE: an item that appeared meanwhile is kept, never overwritten.
    return createItem(service, account, label, secret, SECRET_ITEM_CREATE_NONE);
}

// Nothing is looked up beforehand, so an absent item is created rather than reported as an error.
std::expected<void, PlatformError> KeychainSecretService::replaceGenericPassword(const QString& service,
                                                                                const QString& account,
                                                                                const QString& label,
                                                                                const QByteArray& secret)
{
    // One call that swaps the secret of a matching item: never a delete first, which would leave
    // nothing behind when the new secret is not kept.
    return createItem(service, account, label, secret, SECRET_ITEM_CREATE_REPLACE);
}

std::expected<void, PlatformError> KeychainSecretService::deleteGenericPassword(const QString& service,
                                                                               const QString& account)
{
    auto connection = connect();
    if (!connection)
        return std::unexpected(connection.error());
    const QByteArray serviceText = service.toUtf8(), accountText = account.toUtf8();
    auto query = attributes(serviceText, accountText);
    GError* error = nullptr;
    // False without an error when nothing matched: that is no failure.
    lib().secret_service_clear_sync(connection->get(), schema(), query.get(), nullptr, &error);
    // The error alone decides, not the call's return value, so deleting the same item twice
    // succeeds both times.
    if (error)
        return std::unexpected(failure(QStringLiteral("The desktop's keyring could not remove the item"), error));
    return {};
}

} // namespace talvorn::platform
