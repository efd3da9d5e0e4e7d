#include "platform/sensors/HardwareSensorsLinux.h"

#include <QDir>
#include <QFileInfo>

namespace talvorn::platform {

HardwareSensorsLinux::HardwareSensorsLinux(QString root)
    : m_root(std::move(root)) {}

bool HardwareSensorsLinux::hasReadableFans() const {
    const QDir hwmon(QDir(m_root).filePath(QStringLiteral("sys/class/hwmon")));
    const QStringList monitors =
        hwmon.entryList({QStringLiteral("hwmon*")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& monitor : monitors) {
        const QDir device(hwmon.filePath(monitor));
        const QFileInfoList inputs = device.entryInfoList({QStringLiteral("fan*_input")}, QDir::Files);
        for (const QFileInfo& input : inputs) {
            if (input.isReadable())
                return true;
        }
    }
    return false;
}

} // namespace talvorn::platform
