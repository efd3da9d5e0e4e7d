#include "TALVORN/shell/entry/scenes/SceneResources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares the initializer at the scope it is used in, which must be the global one.
static void initializeSceneResources() {
    Q_INIT_RESOURCE(scenes);
}

namespace talvorn {

void ensureSceneResources() {
    static const bool initialized = [] {
        initializeSceneResources();
        return true;
    }();
    (void)initialized;
}

} // namespace talvorn
