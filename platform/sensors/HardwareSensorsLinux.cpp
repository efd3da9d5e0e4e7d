/*
 * Answers two questions about fans by looking at file names and permissions in the hwmon folders,
 * without opening a file. Readability is looked up afresh on each call, while the answer on
 * control is computed once and kept for the life of the object.
 */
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

bool HardwareSensorsLinux::canControlFans() const {
    // The optional tells "not computed yet" from a stored false, so a negative answer is kept as
    // well.
    if (m_canControlFans)
        return *m_canControlFans;
    const QDir hwmon(QDir(m_root).filePath(QStringLiteral("sys/class/hwmon")));
    int fans = 0;
    for (const QString& monitor : hwmon.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
        const QDir chip(hwmon.filePath(monitor));
        for (int channel = 1; channel <= 16; ++channel) {
            const auto has = [&](const char* pattern) { return chip.exists(QString::fromLatin1(pattern).arg(channel)); };
            // All three files must carry the same channel number, and only their existence counts.
            // The total runs over all monitors: chips with 5 and 4 such fans make 9, which is
            // above the limit of 8.
            if (has("fan%1_input") && has("fan%1_max") && has("pwm%1_enable"))
                ++fans;
        }
    }
    m_canControlFans = fans >= 1 && fans <= 8;
    return *m_canControlFans;
}

} // namespace talvorn::platform
