#pragma once

#include <QHashFunctions>
#include <QtGlobal>

namespace talvorn {

// A window as the window action service remembers it: the owning process and the window's id.
struct WindowReference {
    qint32 processID = 0;
    quint32 windowID = 0;

    friend bool operator==(const WindowReference&, const WindowReference&) = default;
};

inline size_t qHash(const WindowReference& reference, size_t seed = 0) noexcept {
    return qHashMulti(seed, reference.processID, reference.windowID);
}

} // namespace talvorn
