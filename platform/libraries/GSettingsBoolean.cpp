// GIO first: its headers name structure fields `signals`, which Qt's keywords would rewrite.
#include <gio/gio.h>

#include "platform/libraries/GSettingsBoolean.h"

#include "platform/libraries/SystemLibrary.h"

namespace talvorn::platform {

namespace {

#define TALVORN_GIO_FUNCTIONS(X)                                                                             \
    X(g_settings_schema_source_get_default)                                                                  \
    X(g_settings_schema_source_lookup)                                                                       \
    X(g_settings_schema_has_key)                                                                             \
    X(g_settings_schema_unref)                                                                               \
    X(g_settings_new_full)                                                                                   \
    X(g_settings_get_boolean)                                                                                \
    X(g_object_unref)

struct GioFunctions {
#define TALVORN_GIO_SLOT(name) decltype(&::name) name = nullptr;
    TALVORN_GIO_FUNCTIONS(TALVORN_GIO_SLOT)
#undef TALVORN_GIO_SLOT
};

// The lambda runs during the first call, so capturing `purpose` by reference is sound. The outcome
// is shared by all settings: after a failure, later callers get the error worded with the first
// caller's purpose, and no new attempt is made.
const std::expected<GioFunctions, PlatformError>& gioFunctions(const QString& purpose) {
    static const std::expected<GioFunctions, PlatformError> loaded =
        [&purpose]() -> std::expected<GioFunctions, PlatformError> {
        auto library = SystemLibrary::open({"libgio-2.0.so.0"}, purpose);
        if (!library)
            return std::unexpected(library.error());
        GioFunctions functions;
#define TALVORN_GIO_RESOLVE(name) library->resolve(functions.name, #name);
        TALVORN_GIO_FUNCTIONS(TALVORN_GIO_RESOLVE)
#undef TALVORN_GIO_RESOLVE
        if (auto complete = library->finish(); !complete)
            return std::unexpected(complete.error());
        return functions;
    }();
    return loaded;
}

} // namespace

// `gio` is set whenever `settings` is, which the destructor and `read` rely on when they use it
// without a check.
struct GSettingsBoolean::Settings {
    const GioFunctions* gio = nullptr;
    GSettings* settings = nullptr;
    QByteArray schema;
    QByteArray key;
    QString purpose;
    bool looked = false;
    ~Settings() {
        if (settings)
            gio->g_object_unref(settings);
    }

    // GIO and the schema are looked up at the first read, not when the owner is made: opening GIO and
    // reading the schema cache took about ten milliseconds of every start before the first window,
    // for settings only a sound or a notification asks for later.
    void lookUp() {
        // Set before anything can fail, so a missing library, schema or key is looked for once per
        // object and then keeps reading as none.
        looked = true;
        const auto& functions = gioFunctions(purpose);
        if (!functions)
            return;
        // The default source is null when no schemas are installed. TRUE extends the lookup to its
        // parent sources.
        GSettingsSchemaSource* source = functions->g_settings_schema_source_get_default();
        GSettingsSchema* found =
            source ? functions->g_settings_schema_source_lookup(source, schema.constData(), TRUE) : nullptr;
        if (!found)
            return;
        // The key is checked as well as the schema, since GIO treats reading an unknown key as a
        // fatal programming error.
        if (functions->g_settings_schema_has_key(found, key.constData())) {
            gio = &*functions;
            // The nulls select the default backend and the schema's own path. The new object holds
            // its own reference to the schema, so the one from the lookup is dropped below on
            // either branch.
            settings = functions->g_settings_new_full(found, nullptr, nullptr);
        }
        functions->g_settings_schema_unref(found);
    }
};

GSettingsBoolean::GSettingsBoolean(const char* schemaId, const char* key, QString purpose)
    : m_settings(std::make_unique<Settings>()) {
    m_settings->schema = schemaId;
    m_settings->key = key;
    m_settings->purpose = std::move(purpose);
}

// Defined here because destroying the `unique_ptr` needs the complete `Settings`, which the header
// just declares.
GSettingsBoolean::~GSettingsBoolean() = default;

// Const for callers, yet the first call fills `*m_settings`, which the pointer's constness does
// not cover; no lock guards that.
std::optional<bool> GSettingsBoolean::read() const {
    if (!m_settings->looked)
        m_settings->lookUp();
    if (!m_settings->settings)
        return std::nullopt;
    // Asked of GIO on each call rather than cached, so a change the user makes is seen by a later
    // read.
    return m_settings->gio->g_settings_get_boolean(m_settings->settings, m_settings->key.constData()) != FALSE;
}

} // namespace talvorn::platform
