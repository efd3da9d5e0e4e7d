/*
 * Loads the shared objects of one tool in the order given, hands out their symbols and turns the
 * first failure into a sentence for the user. The calls go `open`, then `resolve` for each
 * function, which comes here through `lookUp`, then `finish`. A miss in `lookUp` is only recorded,
 * so a slot may be null until `finish` has succeeded.
 */
#include "platform/libraries/SystemLibrary.h"

#include <QCoreApplication>
#include <QStringList>
#include <dlfcn.h>

namespace talvorn::platform {

std::expected<SystemLibrary, PlatformError> SystemLibrary::open(std::initializer_list<const char*> names,
                                                                const QString& purpose) {
    SystemLibrary library;
    library.m_purpose = purpose;
    QStringList listed;
    for (const char* name : names) {
        listed.append(QString::fromLatin1(name));
        // Local scope: the symbols are reached through this handle only and cannot take the place of
        // like-named ones of libraries already loaded.
        void* handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            // `dlerror` clears its message as it returns it, so it is called once and the pointer
            // kept for both the test and the text.
            const char* reason = ::dlerror();
            return std::unexpected(PlatformError{
                QCoreApplication::translate("SystemLibrary", "TALVORN could not load %1, which is needed for %2: %3. "
                                                             "Install the package that provides it and try again.")
                    .arg(QString::fromLatin1(name), purpose,
                         reason ? QString::fromLocal8Bit(reason) : QStringLiteral("unknown error"))});
        }
        library.m_handles.push_back(handle);
    }
    library.m_names = listed.join(QStringLiteral(", "));
    return library;
}

void* SystemLibrary::lookUp(const char* name) {
    // Objects are searched in the order they were opened, so the first one that defines the name
    // wins.
    for (void* handle : m_handles)
        if (void* found = ::dlsym(handle, name))
            return found;
    // Later misses do not replace the first: with `a` and then `b` absent, `finish` names `a`.
    if (m_missing.isEmpty())
        m_missing = QString::fromLatin1(name);
    return nullptr;
}

std::expected<void, PlatformError> SystemLibrary::finish() const {
    if (m_missing.isEmpty())
        return {};
    return std::unexpected(PlatformError{
        QCoreApplication::translate("SystemLibrary", "The installed %1 lacks %2, which is needed for %3. "
                                                     "Install the version TALVORN was built for and try again.")
            .arg(m_names, m_missing, m_purpose)});
}

} // namespace talvorn::platform
