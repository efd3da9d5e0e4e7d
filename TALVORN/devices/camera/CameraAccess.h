#pragma once

#include <QString>
#include <optional>

namespace talvorn {

// Whether TALVORN may use the camera, as last read; `unchecked` until read (and again after the
// module was switched off).
enum class CameraAccess { unchecked, notDetermined, granted, denied, restricted };

QString cameraAccessName(CameraAccess access);
// Exactly the five names; anything else is none.
std::optional<CameraAccess> cameraAccessFromName(const QString& name);

} // namespace talvorn
