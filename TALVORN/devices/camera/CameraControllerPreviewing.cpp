// The controller's preview as the tools that show the camera see it.
#include "TALVORN/devices/camera/CameraController.h"

#include "TALVORN/devices/devicepages/CameraViewLifetime.h"

#include <QWidget>

namespace talvorn {

CameraPreviewing::Access CameraController::previewAccess() const {
    switch (m_permission) {
    case CameraAccess::granted:
        return Access::granted;
    case CameraAccess::denied:
    case CameraAccess::restricted:
        return Access::refused;
    // unchecked and notDetermined leave the switch together, so the tools see a single undecided
    // state, just as denied and restricted collapse into refused.
    case CameraAccess::unchecked:
    case CameraAccess::notDetermined:
        break;
    }
    return Access::undecided;
}

QStringList CameraController::cameraIDs() const {
    QStringList ids;
    for (const CameraDevice& device : m_devices)
        ids.append(device.id);
    return ids;
}

// The controller keeps no pointer to the new object, which is handed this controller, the owner's
// id and the host widget.
void CameraController::watchView(const QUuid& owner, QWidget* host) { new CameraViewLifetime(*this, owner, host); }

} // namespace talvorn
