#pragma once

#include "platform/PlatformError.h"

#include <QString>
#include <expected>

namespace talvorn::platform {

// The parts of TALVORN that call a large library through its C++ interface (OpenCV, qpdf, ZXing,
// poppler) are built as modules of our own, opened the first time their tool runs: linked into the
// program, those libraries and the dozens they bring were loaded and relocated by every start, before
// the first window. A module offers one `extern "C"` factory that answers an object behind an abstract
// interface the module and its caller share (the caller's header), and the caller knows nothing else.
//
// Modules are looked for in the program's module folder, at the same relative place from the running
// program in the build tree and in the installed layout (lib/talvorn beside bin). A module opened stays
// open for the life of the process, as the objects it made do. A failed open is tried again on the next
// call, so a library installed meanwhile is taken without a restart. Any thread.
class ProgramModule final {
public:
    // The object `factory` of the module `fileName` answers, or the sentence a user reads:
    // "<feature> could not start: libqpdf.so.29 is missing." `feature` starts that sentence
    // ("The PDF tools").
    template <class Interface>
    static std::expected<Interface*, PlatformError> make(const char* fileName, const char* factory,
                                                         const QString& feature) {
        auto found = symbol(fileName, factory, feature);
        if (!found)
            return std::unexpected(found.error());
        return reinterpret_cast<Interface* (*)()>(*found)();
    }

    // The address of `name` in the module `fileName`, opened on first use; the same sentence when the
    // module, a library it needs, or the name is missing.
    static std::expected<void*, PlatformError> symbol(const char* fileName, const char* name, const QString& feature);

    // Where the modules are looked for: the running program's folder and the module folder's relative
    // path from it.
    static QString folder();
};

} // namespace talvorn::platform
