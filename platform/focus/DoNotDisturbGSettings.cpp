// GIO first: its headers name structure fields `signals`, which Qt's keywords would rewrite.
#include <gio/gio.h>

#include "platform/focus/DoNotDisturbGSettings.h"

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

const std::expected<GioFunctions, PlatformError>& gioFunctions() {
    static const std::expected<GioFunctions, PlatformError> loaded = []() -> std::expected<GioFunctions, PlatformError> {
        auto library = SystemLibrary::open({"libgio-2.0.so.0"}, QStringLiteral("the desktop's Do Not Disturb"));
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

constexpr const char* schemaId = "org.gnome.desktop.notifications";
constexpr const char* key = "show-banners";

} // namespace

struct DoNotDisturbGSettings::Settings {
    const GioFunctions* gio = nullptr;
    GSettings* settings = nullptr;
    ~Settings() {
        if (settings)
            gio->g_object_unref(settings);
    }
};

DoNotDisturbGSettings::DoNotDisturbGSettings()
    : m_settings(std::make_unique<Settings>()) {
    const auto& gio = gioFunctions();
    if (!gio)
        return;
    GSettingsSchemaSource* source = gio->g_settings_schema_source_get_default();
    // Asking for a schema that is not installed would abort the program: look it up first.
    GSettingsSchema* schema = source ? gio->g_settings_schema_source_lookup(source, schemaId, TRUE) : nullptr;
    if (!schema)
        return;
    if (gio->g_settings_schema_has_key(schema, key)) {
        m_settings->gio = &*gio;
        m_settings->settings = gio->g_settings_new_full(schema, nullptr, nullptr);
    }
    gio->g_settings_schema_unref(schema);
}

DoNotDisturbGSettings::~DoNotDisturbGSettings() = default;

std::optional<bool> DoNotDisturbGSettings::isOn() const {
    if (!m_settings->settings)
        return std::nullopt;
    return !m_settings->gio->g_settings_get_boolean(m_settings->settings, key);
}

} // namespace talvorn::platform
