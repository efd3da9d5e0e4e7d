/*
 * Checks where QuorvelServices looks for the helper program, given the application's path, and
 * when it accepts the two as an installed copy. Throwaway trees of empty files stand for the
 * installed and the build layout; the path lookup runs first, and its result is then judged while
 * the tests vary location and permission bits.
 */
#include "TALVORN/power/charge/QuorvelServices.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {
namespace {

// The mode is set after the file exists, so the umask does not shape it. The canonical path is
// returned because the temporary folder may be reached through a symbolic link, which would spoil
// a plain string comparison.
QString makeProgram(const QTemporaryDir& root, const QString& relative, QFile::Permissions permissions) {
    const QString path = root.filePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    file.setPermissions(permissions);
    return QFileInfo(path).canonicalFilePath();
}

// Equals mode 0755: everyone may read and execute, but the owner alone may write.
constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                         | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;

TEST(QuorvelPathsTest, theHelperIsFoundBesideAnInstalledTreeOrTheBuildTree) {
    struct Case {
        const char* application;
        const char* helper;
    };
    for (const Case& layout : {Case{"usr/bin/TALVORN", "usr/libexec/talvorn/Quorvel"},
                               Case{"build/TALVORN/TALVORN", "build/Quorvel/Quorvel"}}) {
        SCOPED_TRACE(layout.application);
        QTemporaryDir root;
        const QString application = makeProgram(root, QString::fromLatin1(layout.application), ownerOnly);
        const QString helper = makeProgram(root, QString::fromLatin1(layout.helper), ownerOnly);
        EXPECT_EQ(QuorvelServices::pathsForApplication(application).helperSource, helper);
    }
    // A helper that is not a program is not shipped.
    QTemporaryDir root;
    const QString application = makeProgram(root, QStringLiteral("usr/bin/TALVORN"), ownerOnly);
    // Mode 0600: the file is in the right place but lacks an execute bit, so the lookup must come
    // back empty.
    makeProgram(root, QStringLiteral("usr/libexec/talvorn/Quorvel"), QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_TRUE(QuorvelServices::pathsForApplication(application).helperSource.isEmpty());
}

TEST(QuorvelPathsTest, onlyAProgramNobodyButRootCanChangeIsAnInstalledCopy) {
    QTemporaryDir root;
    const QString application = makeProgram(root, QStringLiteral("usr/bin/TALVORN"), ownerOnly);
    const QString helper = makeProgram(root, QStringLiteral("usr/libexec/talvorn/Quorvel"), ownerOnly);
    const QuorvelPaths paths = QuorvelServices::pathsForApplication(application);
    // Files this test makes belong to whoever runs it.
    EXPECT_EQ(QuorvelServices::isInstalledCopy(paths, application), ::geteuid() == 0);

    // One file is loosened at a time: the helper to 0775, then, with the helper back at 0755, the
    // application to 0757. These checks tell most when run as root, since for other users the
    // owner already makes the answer false.
    QFile(helper).setPermissions(ownerOnly | QFile::WriteGroup);
    EXPECT_FALSE(QuorvelServices::isInstalledCopy(paths, application));
    QFile(helper).setPermissions(ownerOnly);
    QFile(application).setPermissions(ownerOnly | QFile::WriteOther);
    EXPECT_FALSE(QuorvelServices::isInstalledCopy(paths, application));
    EXPECT_FALSE(QuorvelServices::isInstalledCopy(QuorvelPaths{}, application));
}

TEST(QuorvelPathsTest, aBuildTreeIsNeverAnInstalledCopy) {
    QTemporaryDir root;
    const QString application = makeProgram(root, QStringLiteral("build/TALVORN/TALVORN"), ownerOnly);
    makeProgram(root, QStringLiteral("build/Quorvel/Quorvel"), ownerOnly);
    const QuorvelPaths paths = QuorvelServices::pathsForApplication(application);
    // Without this, the refusal below could come merely from a helper that was not found.
    ASSERT_FALSE(paths.helperSource.isEmpty());
    EXPECT_FALSE(QuorvelServices::isInstalledCopy(paths, application));
}

} // namespace
} // namespace talvorn
