#pragma once

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace talvorn::testing {

// The sysfs tree of one machine under tests/fixtures/hardware/<name>.
inline QString hardwareFixture(const QString& name) {
    return QStringLiteral(QT_TESTCASE_SOURCEDIR "/fixtures/hardware/") + name;
}

// The 512 bytes of the NVMe health log that tests/fixtures/hardware/nvme-health-log.hex writes in hex
// (lines starting "#" are its notes); empty when it cannot be read.
inline QByteArray nvmeHealthLogFixture() {
    QFile file(hardwareFixture(QStringLiteral("nvme-health-log.hex")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray page;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.startsWith('#'))
            page += QByteArray::fromHex(line);
    return page;
}

} // namespace talvorn::testing
