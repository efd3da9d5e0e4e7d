#pragma once

#include <QFileInfo>
#include <QString>

namespace talvorn::testing {

// The sysfs tree of one machine under tests/fixtures/hardware/<name>.
inline QString hardwareFixture(const QString& name) {
    return QStringLiteral(QT_TESTCASE_SOURCEDIR "/fixtures/hardware/") + name;
}

} // namespace talvorn::testing
