#pragma once

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace talvorn::testing {

// An executable shell script of `body` in a fresh folder: a stand-in for the now-playing helper.
inline QString writeHelperScript(const QString& body) {
    const QString path = QDir(temporaryFolder()).filePath(QStringLiteral("helper"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(("#!/bin/sh\n" + body + "\n").toUtf8());
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

} // namespace talvorn::testing
