#pragma once

namespace talvorn {

// Registers the scenes' bundled resources (notices, symbols). The library is static, so the linker
// would otherwise drop the unreferenced resource initializer. Safe to call any number of times.
void ensureSceneResources();

} // namespace talvorn
