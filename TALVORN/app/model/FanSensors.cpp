/*
 * Scans the Linux sysfs hwmon folders and stops at the first fan input file the process may read;
 * a missing folder lists nothing and gives false.
 */
#include "TALVORN/app/model/FanSensors.h"

#include <QDir>
#include <QFileInfo>

namespace talvorn {

bool hasReadableFans(const QString& rootFolder) {
    // The path has no leading slash because QDir::filePath returns an absolute argument unchanged,
    // which would bypass rootFolder.
    const QDir hwmon(QDir(rootFolder).filePath(QStringLiteral("sys/class/hwmon")));
    // Each hwmonN entry is a symbolic link to the device's folder.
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

} // namespace talvorn
