#pragma once

#include "platform/PlatformError.h"

#include <QString>
#include <expected>
#include <initializer_list>
#include <vector>

namespace talvorn::platform {

// System libraries that only some tools need (video, text recognition, archives, the keyring) are
// opened the first time a tool asks for them rather than linked: each one linked costs every start of
// the program its loading and relocation, the largest (FFmpeg's) several times the whole first window.
//
// A library opened here stays open for the life of the process: they keep global state (codec
// registries, GLib types) that closing would leave dangling.
class SystemLibrary {
public:
    // Opens each shared object by its versioned name, so that only the interface our code was built
    // against is taken. `purpose` completes the failure sentence: "… needed for <purpose> …".
    static std::expected<SystemLibrary, PlatformError> open(std::initializer_list<const char*> names,
                                                            const QString& purpose);

    // Looks `name` up in the opened objects and the ones they depend on, and stores it in `slot`. The
    // first name not found is kept for `finish`, which reports it.
    template <class Function>
    void resolve(Function*& slot, const char* name) {
        slot = reinterpret_cast<Function*>(lookUp(name));
    }

    // The libraries and every name resolved, or a sentence naming the first that was missing.
    std::expected<void, PlatformError> finish() const;

private:
    SystemLibrary() = default;
    void* lookUp(const char* name);

    std::vector<void*> m_handles;
    QString m_purpose;
    QString m_names;
    QString m_missing;
};

} // namespace talvorn::platform
