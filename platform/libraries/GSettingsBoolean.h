#pragma once

#include <QString>
#include <memory>
#include <optional>

namespace talvorn::platform {

// One boolean key of a desktop setting (GSettings), read through GIO, which is opened at the first read.
// Without GIO, or where the schema or its key is not installed, it reads as none: asking GIO for a
// missing schema would abort the program, so it is looked up first. Main thread.
class GSettingsBoolean final {
public:
    // `purpose` names what the library is opened for, for its failure's sentence.
    GSettingsBoolean(const char* schema, const char* key, QString purpose);
    ~GSettingsBoolean();
    GSettingsBoolean(const GSettingsBoolean&) = delete;
    GSettingsBoolean& operator=(const GSettingsBoolean&) = delete;

    std::optional<bool> read() const;

private:
    struct Settings;
    std::unique_ptr<Settings> m_settings;
};

} // namespace talvorn::platform
