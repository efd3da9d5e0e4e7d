#pragma once

#include <QFileInfo>
#include <QString>

namespace talvorn::testing {

// The sysfs tree of one machine under tests/fixtures/hardware/<name>.
inline QString hardwareFixture(const QString& name) {
    return QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../../fixtures/hardware/") + name;
}

} // namespace talvorn::testing
