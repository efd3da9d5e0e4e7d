/*
 * Tests installing an application from a mounted disk image, first the functions of
 * DiskImageInstall and then the DiskImageInstaller that runs them in order. The function tests
 * build real folders, links, pipes and modes in temporary directories, and pass a fake root where
 * the mount table, sysfs or the process list would be read. The installer tests swap questions,
 * running copies, ejecting and trashing for lambdas that record into InstallerFixture. Those
 * lambdas answer at once, so questions and a declined install can be checked right after
 * install(); an install that goes on to copy has to be waited for with settle().
 */
#include "TALVORN/maintenance/diskimage/DiskImageInstall.h"
#include "TALVORN/maintenance/diskimage/DiskImageInstaller.h"
#include "TALVORN/maintenance/update/AppInfo.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {
namespace {

using DiskImageInstall::Plan;
using DiskImageInstall::VersionPair;
using Outcome = DiskImageInstaller::Outcome;

// Makes the parent folders first, so a caller can name a nested path in an empty temporary folder.
// ASSERT_TRUE returns from this helper alone: if the file can't be opened the test counts as
// failed, but the caller runs on. The extra permissions are added to those the file got when
// created, so ExeOwner takes no read or write right away.
void writeFile(const QString& path, const QByteArray& data, QFileDevice::Permissions extra = {}) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(data);
    file.close();
    if (extra)
        file.setPermissions(file.permissions() | extra);
}

// A portable build folder as a disk image carries one.
void makeApp(const QString& folder, const QString& shortVersion, const QString& build) {
    // The identity file names bin/foo as the program and the same path is written below, so
    // versions() can read the result and program() can resolve it.
    AppInfo info{QStringLiteral("org.example.foo"), shortVersion, build, QStringLiteral("bin/foo")};
    writeFile(QDir(folder).filePath(AppInfo::fileName), info.encoded());
    writeFile(QDir(folder).filePath(QStringLiteral("bin/foo")), "#!/bin/sh\n", QFileDevice::ExeOwner);
}

// Cuts full paths down to their last component and keeps their order, so an expected list need not
// hold the temporary folder's random name.
QStringList fileNames(const QStringList& paths) {
    QStringList names;
    for (const QString& path : paths)
        names.push_back(QFileInfo(path).fileName());
    return names;
}

// Two volumes are needed because the result stops at three entries. The first shows the order and
// the cut; the second holds exactly three entries that count, among decoys, so a decoy let through
// would change the list.
TEST(DiskImageInstall, AVolumeOffersItsTopLevelApplicationsInTheFileManagersOrder) {
    QTemporaryDir volume;
    ASSERT_TRUE(volume.isValid());
    // Made out of order on purpose. With letter case aside the order is A, b, c, D, so D.app falls
    // off the end; by character codes it would be A, D, b, and c.APP would be missing too.
    for (const char* name : {"b.app", "A.app", "c.APP", "D.app"})
        makeApp(volume.filePath(QString::fromLatin1(name)), "1.0", "1");
    writeFile(volume.filePath("notes.txt"), "hello");
    EXPECT_EQ(fileNames(DiskImageInstall::applications(volume.path())), (QStringList{"A.app", "b.app", "c.APP"}))
        << "at most three, letter case aside";

    // From here on each decoy breaks one rule and is otherwise as close to a real application as
    // it can be.
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    // Real has no .app ending and is listed for its identity file. Foo.app links to that same good
    // folder, so being a link is what keeps it out, not what lies behind it.
    makeApp(other.filePath("Real"), "1.0", "1");
    ASSERT_EQ(::symlink(QFile::encodeName(other.filePath("Real")).constData(),
                        QFile::encodeName(other.filePath("Foo.app")).constData()), 0);
    makeApp(other.filePath(".Foo.app"), "1.0", "1");
    makeApp(other.filePath("folder/Inner.app"), "1.0", "1");
    ASSERT_TRUE(QDir().mkpath(other.filePath("NoInfo.app/bin")));
    // One AppImage is executable and the other isn't, and their endings differ in case; both are
    // expected, so neither point decides. By value 9 comes before 10, where comparing characters
    // would put "Tool 10" first.
    writeFile(other.filePath("Tool 10.AppImage"), "\x7f" "ELF", QFileDevice::ExeOwner);
    writeFile(other.filePath("Tool 9.appimage"), "\x7f" "ELF");
    // The ending matches, so the file type alone rules the pipe out. Nothing writes to it, so a
    // plain open for reading would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(other.filePath("Pipe.AppImage")).constData(), 0600), 0);
    writeFile(other.filePath("install.sh"), "#!/bin/sh\n", QFileDevice::ExeOwner);
    EXPECT_EQ(fileNames(DiskImageInstall::applications(other.path())),
              (QStringList{"Real", "Tool 9.appimage", "Tool 10.AppImage"}))
        << "no link, hidden entry, nested application, folder without its identity file, pipe or script; "
           "digits by value";
    // A folder that doesn't exist gives an empty list, the same answer as a volume without
    // applications.
    EXPECT_TRUE(DiskImageInstall::applications(other.filePath("gone")).isEmpty());
}

// Each row goes through both steps: plan() compares the two versions, and its result is handed to
// prompt() for the wording. A change to either step shows up here with the versions that caused
// it.
TEST(DiskImageInstall, PlansAndQuestionsFollowTheVersions) {
    // Lets a row leave out either half of a version with {}, which stands for a value the copy
    // doesn't state.
    const auto pair = [](std::optional<QString> shortVersion, std::optional<QString> build) {
        return VersionPair{std::move(shortVersion), std::move(build)};
    };
    // An empty message means that no question may be asked, as for a fresh install; the
    // informative text is then not looked at.
    struct Case {
        std::optional<VersionPair> installed;
        VersionPair image;
        Plan plan;
        std::optional<QString> message;
        QString informative;
    };
    // The short version decides and the build breaks a tie. 1.9 to 1.10 is an upgrade because 10
    // is more than 9; 2.0 (100) to 2.0 (101) is one by its build, though the sentence then shows
    // 2.0 twice; 3.0 (1) against 2.5 (9) is a downgrade despite the higher build. Where a tie
    // can't be broken for lack of a build, as with 2.0 against 2.0 (7), the plan is "same".
    const std::vector<Case> cases{
        {std::nullopt, pair("2.0", "5"), {Plan::Kind::fresh, {}, {}}, std::nullopt, {}},
        {pair("1.9", "1"), pair("1.10", "1"), {Plan::Kind::upgrade, "1.9", "1.10"}, "Replace Foo 1.9 with 1.10?",
         "The copy in Applications is replaced. Its settings stay."},
        {pair("2.0", "100"), pair("2.0", "101"), {Plan::Kind::upgrade, "2.0", "2.0"}, "Replace Foo 2.0 with 2.0?",
         "The copy in Applications is replaced. Its settings stay."},
        {pair("2.0", "100"), pair("2.0", "100"), {Plan::Kind::same, {}, "2.0"}, "Foo 2.0 is already installed.",
         "Replace it with the copy from the disk image anyway?"},
        {pair("2.0", {}), pair("2.0", "7"), {Plan::Kind::same, {}, "2.0"}, "Foo 2.0 is already installed.",
         "Replace it with the copy from the disk image anyway?"},
        {pair("3.0", "1"), pair("2.5", "9"), {Plan::Kind::downgrade, "3.0", "2.5"}, "The installed Foo 3.0 is newer than 2.5.",
         "Replace it with the older version from the disk image?"},
        {pair({}, "4"), pair({}, "5"), {Plan::Kind::upgrade, {}, {}}, "Replace Foo with the new copy?",
         "The copy in Applications is replaced. Its settings stay."},
        {pair({}, "6"), pair({}, "5"), {Plan::Kind::downgrade, {}, {}}, "The installed Foo  is newer than this copy.",
         "Replace it with the older version from the disk image?"},
        // An installed copy that cannot be read: the same, with the disk image's version.
        {pair({}, {}), pair("1.2", "3"), {Plan::Kind::same, {}, "1.2"}, "Foo 1.2 is already installed.",
         "Replace it with the copy from the disk image anyway?"},
        {pair("1.0", {}), pair({}, {}), {Plan::Kind::same, {}, "1.0"}, "Foo 1.0 is already installed.",
         "Replace it with the copy from the disk image anyway?"},
    };
    for (const Case& c : cases) {
        const Plan plan = DiskImageInstall::plan(c.installed, c.image);
        EXPECT_EQ(plan, c.plan) << c.message.value_or("fresh").toStdString();
        const std::optional<DiskImageInstall::Question> question = DiskImageInstall::prompt(plan, "Foo");
        // This has to be an ASSERT: the block below reads c.message whenever a question came back,
        // which is valid only if both are present.
        ASSERT_EQ(question.has_value(), c.message.has_value());
        if (question) {
            EXPECT_EQ(question->message, *c.message);
            EXPECT_EQ(question->informativeText, c.informative);
            EXPECT_EQ(question->button, QStringLiteral("Replace"));
        }
    }
    // Runs of digits compare by value, so 1.10 is above 1.9 and the zero in 1.01 doesn't count.
    // Other characters compare as text, and a string that is the beginning of the other one is the
    // lesser.
    EXPECT_LT(DiskImageInstall::compareNumeric("1.9", "1.10"), 0);
    EXPECT_EQ(DiskImageInstall::compareNumeric("1.01", "1.1"), 0);
    EXPECT_GT(DiskImageInstall::compareNumeric("2.0b", "2.0a"), 0);
    EXPECT_LT(DiskImageInstall::compareNumeric("2.0", "2.0.1"), 0);
    // Both numbers are beyond 64 bits and differ in their last digit, so a conversion that
    // overflowed or rounded could take them for equal.
    EXPECT_GT(DiskImageInstall::compareNumeric("99999999999999999999999", "99999999999999999999998"), 0)
        << "runs longer than any integer still compare";
}

// name() is what the questions call the application, and destination() is where the copy goes;
// both are worked out from the path on the volume alone, as none of these paths needs to exist.
TEST(DiskImageInstall, NamesAndDestinationsStayInsideApplications) {
    EXPECT_EQ(DiskImageInstall::name("/media/u/Img/Foo.app"), QStringLiteral("Foo"));
    // Only the ending is dropped. Cutting at the first dot would leave "Tool-2".
    EXPECT_EQ(DiskImageInstall::name("/media/u/Img/Tool-2.1.AppImage"), QStringLiteral("Tool-2.1"));
    EXPECT_EQ(DiskImageInstall::name("/media/u/Img/TALVORN"), QStringLiteral("TALVORN"));
    EXPECT_EQ(DiskImageInstall::destination("/home/u/Applications", "/media/u/Img/Foo.app"),
              std::optional<QString>("/home/u/Applications/Foo.app"));
    // Joined to the folder, ".." would name /home/u itself, which the swap would then replace. A
    // name with a leading dot is refused as well, and "/" has no last component to use.
    EXPECT_FALSE(DiskImageInstall::destination("/home/u/Applications", "/media/u/Img/.."));
    EXPECT_FALSE(DiskImageInstall::destination("/home/u/Applications", "/media/u/Img/.hidden"));
    EXPECT_FALSE(DiskImageInstall::destination("/home/u/Applications", "/"));
    const DiskImageInstall::Question quit = DiskImageInstall::quitQuestion("Foo");
    EXPECT_EQ(quit.message, QStringLiteral("Quit Foo to install the new copy?"));
    EXPECT_EQ(quit.informativeText, QStringLiteral("Foo is open. Unsaved work may be lost if it can't ask you first."));
    EXPECT_EQ(quit.button, QStringLiteral("Quit and Install"));
}

// Hidden and System are needed to notice leftovers: without them a temporary folder whose name
// starts with a dot, or a pipe, would not be listed and the checks for a clean folder would pass
// regardless.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// The stages build on each other and must keep their order: a first install, a replacement by 2.1,
// a refused copy that has to leave 2.1 in place, and last a single-file application beside it.
TEST(DiskImageInstall, TheCopyIsSwappedInWholeAndNothingIsLeftBeside) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString source = root.filePath("volume/Foo.app");
    makeApp(source, "2.0", "20");
    ASSERT_TRUE(QDir().mkpath(root.filePath("volume/Foo.app/share/locked")));
    writeFile(root.filePath("volume/Foo.app/share/locked/data"), "d");
    // The file inside is written first, since an ordinary user can create nothing in a folder of
    // mode 0555. A copier that set a folder's mode before filling it would fail on this one. The
    // mode goes back to 0755 near the end of the test, so that the temporary folder can be
    // deleted.
    ASSERT_EQ(::chmod(QFile::encodeName(root.filePath("volume/Foo.app/share/locked")).constData(), 0555), 0);
    // One link is relative and stays within the application, the other is absolute and leads out
    // of it. The two take different paths through the checks below.
    ASSERT_EQ(::symlink("bin/foo", QFile::encodeName(root.filePath("volume/Foo.app/AppRun")).constData()), 0);
    ASSERT_EQ(::symlink("/etc/hostname", QFile::encodeName(root.filePath("volume/Foo.app/outside")).constData()), 0);
    // The folder is named but not created, so the first copy has to make it.
    const QString applications = root.filePath("Applications");
    const QString destination = QDir(applications).filePath("Foo.app");

    EXPECT_EQ(DiskImageInstall::copyIntoApplications(source, destination), std::nullopt) << "into a folder made on first use";
    EXPECT_EQ(DiskImageInstall::versions(destination), (VersionPair{"2.0", "20"}));
    EXPECT_TRUE(QFileInfo(QDir(destination).filePath("bin/foo")).isExecutable()) << "modes kept";
    // QFileInfo gives a link's target as an absolute path, worked out from where the link lies. A
    // link kept as "bin/foo" therefore ends under the destination; one rewritten to point back at
    // the volume would not match.
    EXPECT_EQ(QFileInfo(QDir(destination).filePath("AppRun")).symLinkTarget(), QDir(destination).filePath("bin/foo"));
    EXPECT_EQ(QFile::symLinkTarget(QDir(destination).filePath("outside")), QStringLiteral("/etc/hostname"))
        << "a link is copied as a link, never followed";
    EXPECT_EQ(entries(applications), QStringList{"Foo.app"}) << "no temporary folder left";

    // The old copy carries a read-only folder too; the swap still removes all of it.
    writeFile(QDir(destination).filePath("old-only"), "x");
    // This rewrites the identity file and the program in the source and leaves the rest, so the
    // locked folder and both links are copied a second time.
    makeApp(source, "2.1", "21");
    EXPECT_EQ(DiskImageInstall::copyIntoApplications(source, destination), std::nullopt);
    EXPECT_EQ(DiskImageInstall::versions(destination), (VersionPair{"2.1", "21"}));
    EXPECT_FALSE(QFileInfo::exists(QDir(destination).filePath("old-only"))) << "the old copy is gone, not merged";
    EXPECT_EQ(entries(applications), QStringList{"Foo.app"});

    // A pipe on the volume stops the copy before anything is replaced.
    ASSERT_EQ(::mkfifo(QFile::encodeName(root.filePath("volume/Foo.app/pipe")).constData(), 0600), 0);
    // The return value is empty on success and otherwise the sentence to show. Here the reason
    // follows a fixed opening, and that opening is what gets checked.
    const std::optional<QString> refused = DiskImageInstall::copyIntoApplications(source, destination);
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->startsWith("The app couldn't be copied to Applications: ")) << refused->toStdString();
    EXPECT_EQ(DiskImageInstall::versions(destination), (VersionPair{"2.1", "21"})) << "installed copy untouched";
    EXPECT_EQ(entries(applications), QStringList{"Foo.app"});
    ::chmod(QFile::encodeName(root.filePath("volume/Foo.app/share/locked")).constData(), 0755);
    ::chmod(QFile::encodeName(QDir(destination).filePath("share/locked")).constData(), 0755);

    // An AppImage is one file.
    writeFile(root.filePath("volume/Tool.AppImage"), "\x7f" "ELF", QFileDevice::ExeOwner);
    EXPECT_EQ(DiskImageInstall::copyIntoApplications(root.filePath("volume/Tool.AppImage"), QDir(applications).filePath("Tool.AppImage")),
              std::nullopt);
    // A single file is its own program, while for a folder program() goes by the identity file to
    // bin/foo.
    EXPECT_EQ(DiskImageInstall::program(QDir(applications).filePath("Tool.AppImage")),
              std::optional<QString>(QDir(applications).filePath("Tool.AppImage")));
    EXPECT_EQ(DiskImageInstall::program(destination), std::optional<QString>(QDir(destination).filePath("bin/foo")));
}

// Root isn't held back by folder modes, so under root the copy would succeed and the test is
// skipped.
TEST(DiskImageInstall, AnApplicationsFolderWithoutWritePermissionIsToldAndLeftClean) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes anywhere; this needs an ordinary user";
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    makeApp(root.filePath("volume/Foo.app"), "1.0", "1");
    const QString applications = root.filePath("Applications");
    ASSERT_TRUE(QDir().mkpath(applications));
    // Without write permission no entry can be created in the folder, not even a temporary one
    // beside the destination.
    ASSERT_EQ(::chmod(QFile::encodeName(applications).constData(), 0555), 0);
    // The result is kept and checked after the mode is back at 0755, so the folder can be removed
    // whatever the checks find.
    const std::optional<QString> refused =
        DiskImageInstall::copyIntoApplications(root.filePath("volume/Foo.app"), QDir(applications).filePath("Foo.app"));
    ::chmod(QFile::encodeName(applications).constData(), 0755);
    // Lack of permission has its own sentence with another way to go on, and not the general
    // opening used when a copy breaks off.
    EXPECT_EQ(refused, std::optional<QString>("TALVORN may not write to Applications. Drag the app there in the file manager instead."));
    EXPECT_TRUE(entries(applications).isEmpty());
}

// A fixture of the kernel's views: a mount table and the block devices' sysfs entries.
struct KernelFixture {
    // Stands for the file system's root: the fixture writes below proc and sys in it, and
    // imageFile() takes its path as second argument.
    QTemporaryDir root;
    void mountinfo(const QByteArray& lines) { writeFile(root.filePath("proc/self/mountinfo"), lines); }
    // Follows the layout of sysfs, where sys/dev/block/major:minor is a link to the device's own
    // folder. A partition's folder lies inside that of its disk and holds a file named partition,
    // which is how a reader can tell that the disk is one level up.
    void blockDevice(const QString& majorMinor, const QString& sysPath, bool partition = false) {
        ASSERT_TRUE(QDir().mkpath(root.filePath("sys" + sysPath)));
        ASSERT_TRUE(QDir().mkpath(root.filePath("sys/dev/block")));
        if (partition)
            writeFile(root.filePath("sys" + sysPath + "/partition"), "1\n");
        // symlink() fails if the entry exists, so each device number can be set up once in a
        // fixture.
        ASSERT_EQ(::symlink(QFile::encodeName(root.filePath("sys" + sysPath)).constData(),
                            QFile::encodeName(root.filePath("sys/dev/block/" + majorMinor)).constData()), 0);
    }
    // The trailing newline is written as the kernel does it; the results are compared with the
    // bare path, so the lookup has to strip it.
    void backing(const QString& sysLoop, const QByteArray& file) {
        writeFile(root.filePath("sys" + sysLoop + "/loop/backing_file"), file + "\n");
    }
};

// The lookup goes from the mount point to its device number in mountinfo, from there by the sysfs
// link to the device, and on to the loop device's backing file. Each mount below ends that path in
// a different way.
TEST(DiskImageInstall, TheImageFileIsFoundThroughTheMountAndItsLoopDevice) {
    KernelFixture kernel;
    ASSERT_TRUE(kernel.root.isValid());
    const QString image = kernel.root.filePath("Downloads/Foo Setup.iso");
    writeFile(image, "iso");
    // The third field is the device number and the fifth the mount point, in which a space is
    // written as \040. "/media/u/Foo Setup" therefore matches the second row only once it is
    // decoded, and leads to 7:0, which is loop0.
    kernel.mountinfo("29 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                     "80 29 7:0 / /media/u/Foo\\040Setup ro - iso9660 /dev/loop0 ro\n"
                     "81 29 259:3 / /media/u/Parted rw - vfat /dev/loop1p1 rw\n"
                     "82 29 8:17 / /media/u/Stick rw - vfat /dev/sdb1 rw\n"
                     "83 29 7:2 / /media/u/Gone ro - iso9660 /dev/loop2 ro\n");
    kernel.blockDevice("7:0", "/devices/virtual/block/loop0");
    kernel.backing("/devices/virtual/block/loop0", QFile::encodeName(image));
    // The backing file is set on loop1 and not on loop1p1, so for 259:3 the lookup has to climb
    // from the partition to its parent.
    kernel.blockDevice("259:3", "/devices/virtual/block/loop1/loop1p1", true);
    kernel.backing("/devices/virtual/block/loop1", QFile::encodeName(image));
    // This is a partition too, but its parent sdb has no loop folder, so climbing finds no image.
    kernel.blockDevice("8:17", "/devices/pci/usb/block/sdb/sdb1", true);
    kernel.blockDevice("7:2", "/devices/virtual/block/loop2");
    // The kernel adds " (deleted)" to the path once the backing file has been unlinked. No old.iso
    // is created here, so there is nothing to find with or without the suffix.
    kernel.backing("/devices/virtual/block/loop2", QFile::encodeName(kernel.root.filePath("old.iso")) + " (deleted)");

    const QString root = kernel.root.path();
    EXPECT_EQ(DiskImageInstall::imageFile("/media/u/Foo Setup", root), std::optional(image)) << "escaped space";
    EXPECT_EQ(DiskImageInstall::imageFile("/media/u/Parted", root), std::optional(image)) << "a partition's loop device";
    EXPECT_EQ(DiskImageInstall::imageFile("/media/u/Stick", root), std::nullopt) << "a drive, no image";
    EXPECT_EQ(DiskImageInstall::imageFile("/media/u/Gone", root), std::nullopt) << "a removed file is none";
    // A path that is no mount point in the table gives no image, even though other mounts lie
    // beside it.
    EXPECT_EQ(DiskImageInstall::imageFile("/media/u/Nothing", root), std::nullopt);
}

TEST(DiskImageInstall, RunningCopiesAreProcessesOfTheDestinationButNeverTalvornItself) {
    QTemporaryDir proc;
    ASSERT_TRUE(proc.isValid());
    // Builds one entry of a process list: a folder named by the pid, with an exe link and an
    // environ file. The link targets need not exist on the machine, so a match has to rest on the
    // link's text. An empty exe leaves the link out, and such a process must be passed over.
    const auto process = [&](qint64 pid, const QString& exe, const QByteArray& environment = {}) {
        ASSERT_TRUE(QDir().mkpath(proc.filePath(QString::number(pid))));
        if (!exe.isEmpty()) {
            ASSERT_EQ(::symlink(QFile::encodeName(exe).constData(),
                                QFile::encodeName(proc.filePath(QString::number(pid) + "/exe")).constData()), 0);
        }
        writeFile(proc.filePath(QString::number(pid) + "/environ"), environment);
    };
    const QString dest = "/home/u/Applications/Foo.app";
    process(101, dest + "/bin/foo");
    process(102, "/opt/Foo.app/bin/foo");
    // Foo.app2 begins with the whole destination path, so a bare prefix test would count it; the
    // match has to end at a folder boundary.
    process(103, "/home/u/Applications/Foo.app2/bin/foo");
    process(104, {});
    // Runs from the destination just like 101, but its pid is the one passed below as the caller's
    // own.
    process(4242, dest + "/bin/foo");
    // A started AppImage runs from a mount under /tmp, so its exe link doesn't lead to the
    // installed file. The APPIMAGE variable does; entries in environ are separated by NUL bytes.
    process(105, "/tmp/.mount_Tool1/usr/bin/tool", QByteArray("HOME=/home/u") + '\0' + "APPIMAGE=/home/u/Applications/Tool.AppImage" + '\0');
    process(106, "/home/u/Applications/Tool.AppImage");
    // An entry of the process list that isn't a number must not be taken for a process.
    ASSERT_TRUE(QDir().mkpath(proc.filePath("self")));

    EXPECT_EQ(DiskImageInstall::runningCopyPids(dest, 4242, proc.path()), (QList<qint64>{101}))
        << "another folder's copy, a longer name and TALVORN's own process do not count";
    // 105 is found by its environment and 106 by its exe link, so both ways of matching feed one
    // list.
    EXPECT_EQ(DiskImageInstall::runningCopyPids("/home/u/Applications/Tool.AppImage", 4242, proc.path()),
              (QList<qint64>{105, 106}));
}

// The installer with every outside service in memory.
struct FakeCopy final : DiskImageInstaller::RunningCopy {
    bool quits = true;
    int requests = 0;
    bool exited = false;
    // Either exits at once or not at all. With quits set to false the request is counted but
    // hasExited() stays false, and the installer has to give up by itself.
    void requestQuit() override {
        ++requests;
        exited = quits;
    }
    bool hasExited() const override { return exited; }
};

// Holds a volume, a home folder and scripted answers, and records what the installer asks of its
// services. The lambdas keep a pointer to the fixture, so it must outlive the installer; each test
// declares it first, which makes it the last to be destroyed.
struct InstallerFixture {
    QTemporaryDir root;
    QString volume;
    QString applications;
    QList<DiskImageInstall::Question> questions;
    // Used up from the front, one for each question. When none is left the answer is yes, so a
    // test lists answers only where a no matters or to spell them out.
    QList<bool> answers;
    QList<std::shared_ptr<FakeCopy>> copies;
    QStringList copyDestinations;
    QStringList ejected;
    bool ejects = true;
    // Read from a pool thread while an install runs, so tests set it before install() and leave it
    // alone until the installer has settled.
    std::optional<QString> image;
    QStringList trashed;
    QList<Outcome> outcomes;

    // The home folder is made but Applications isn't, so a first install has to create it. The
    // volume's copy is 2.0 (20), the version the expected questions and results refer to.
    InstallerFixture() {
        volume = root.filePath("media/Foo");
        applications = root.filePath("home/Applications");
        QDir().mkpath(root.filePath("home"));
        makeApp(QDir(volume).filePath("Foo.app"), "2.0", "20");
    }
    // The installer copies and looks up the image on the global pool, reading `image` and `root`; an
    // install cut short by a failed settle leaves that work running after the installer went.
    ~InstallerFixture() { testing::waitForPooledWork(); }
    // The copy service isn't set here, so the installer copies for real into the temporary folder
    // unless a test puts its own function in.
    DiskImageInstaller::Services services() {
        DiskImageInstaller::Services s;
        // The answer is given before confirm returns, so the next step, or the cancelled outcome,
        // follows within the same call of install().
        s.confirm = [this](const DiskImageInstall::Question& question, std::function<void(bool)> answer) {
            questions.push_back(question);
            answer(answers.isEmpty() ? true : answers.takeFirst());
        };
        s.runningCopies = [this](const QString& destination) {
            copyDestinations.push_back(destination);
            // A list of FakeCopy pointers doesn't convert to a list of RunningCopy pointers, so
            // they are added one by one. They stay shared, and the test can still read how often
            // each was asked to quit.
            QList<std::shared_ptr<DiskImageInstaller::RunningCopy>> list;
            for (const auto& copy : copies)
                list.push_back(copy);
            return list;
        };
        s.eject = [this](const QString& mounted, std::function<void(bool)> done) {
            ejected.push_back(mounted);
            done(ejects);
        };
        s.moveToTrash = [this](const QString& path) { trashed.push_back(path); };
        s.imageFile = [this](const QString&) { return image; };
        s.applicationsFolder = applications;
        // The border for trashing: an image file outside this folder is left where it is.
        s.homeFolder = root.filePath("home");
        s.quitPause = std::chrono::milliseconds(1);
        return s;
    }
    // Outcomes are appended, so a completion called twice or not at all shows as a list of the
    // wrong length.
    DiskImageInstaller::Completion completion() {
        return [this](const Outcome& outcome) { outcomes.push_back(outcome); };
    }
    // No event loop runs in these tests, so events are processed by hand while waiting; queued
    // calls and timers on this thread would otherwise never get their turn. Gives up after ten
    // seconds, which the callers turn into a failure.
    bool settle(DiskImageInstaller& installer) {
        return testing::waitUntil([&] {
            QCoreApplication::processEvents();
            return !installer.busy();
        }, 10000);
    }
    QString app() const { return QDir(volume).filePath("Foo.app"); }
    QString destination() const { return QDir(applications).filePath("Foo.app"); }
};

TEST(DiskImageInstaller, AFreshInstallAsksNothingCopiesEjectsAndTrashesAnImageAtHome) {
    InstallerFixture f;
    ASSERT_TRUE(f.root.isValid());
    // The path lies below the home folder, as trashing requires. The file itself isn't created,
    // since moveToTrash just notes the path.
    f.image = f.root.filePath("home/Downloads/Foo.iso");
    DiskImageInstaller installer(f.services());
    installer.install(f.app(), f.volume, true, f.completion());
    EXPECT_TRUE(installer.busy());
    // Made while the first install is still busy. Its completion would append a second outcome, so
    // the single entry checked below shows that the call was dropped.
    installer.install(f.app(), f.volume, true, f.completion());
    ASSERT_TRUE(f.settle(installer));
    EXPECT_TRUE(f.questions.isEmpty()) << "nothing stood there";
    ASSERT_EQ(f.outcomes, QList<Outcome>{Outcome::installed(f.destination())}) << "the second call while busy never answers";
    EXPECT_EQ(DiskImageInstall::versions(f.destination()), (VersionPair{"2.0", "20"}));
    EXPECT_EQ(f.ejected, QStringList{f.volume});
    EXPECT_EQ(f.trashed, QStringList{*f.image});
}

TEST(DiskImageInstaller, ReplacingAsksFirstAndADeclineChangesNothing) {
    InstallerFixture f;
    ASSERT_TRUE(f.root.isValid());
    makeApp(f.destination(), "1.9", "19");
    f.answers = {false};
    DiskImageInstaller installer(f.services());
    // The decline is handled inside this call, so the checks follow without settle().
    installer.install(f.app(), f.volume, false, f.completion());
    ASSERT_EQ(f.questions.size(), 1);
    EXPECT_EQ(f.questions[0].message, QStringLiteral("Replace Foo 1.9 with 2.0?"));
    EXPECT_EQ(f.outcomes, QList<Outcome>{Outcome::cancelled()}) << "delivered at once";
    EXPECT_FALSE(installer.busy());
    EXPECT_EQ(DiskImageInstall::versions(f.destination()), (VersionPair{"1.9", "19"}));
    EXPECT_TRUE(f.copyDestinations.isEmpty()) << "no running copy looked for after a no";

    // Yes to the replace question, no to the quit question.
    auto running = std::make_shared<FakeCopy>();
    f.copies = {running};
    // One answer for each question of this run. The list of questions isn't cleared, so it grows
    // from one to three, and the quit question stands at index 2.
    f.answers = {true, false};
    f.outcomes.clear();
    installer.install(f.app(), f.volume, false, f.completion());
    ASSERT_EQ(f.questions.size(), 3);
    EXPECT_EQ(f.questions[2], DiskImageInstall::quitQuestion("Foo"));
    EXPECT_EQ(f.copyDestinations, QStringList{f.destination()});
    EXPECT_EQ(f.outcomes, QList<Outcome>{Outcome::cancelled()});
    EXPECT_EQ(running->requests, 0);

    // Both yes: the copy quits and is replaced; no image is trashed without the request.
    f.answers = {true, true};
    f.outcomes.clear();
    // An image below the home folder is offered, so the empty trash list at the end comes from the
    // false passed to install() and not from a lack of an image.
    f.image = f.root.filePath("home/Foo.iso");
    installer.install(f.app(), f.volume, false, f.completion());
    ASSERT_TRUE(f.settle(installer));
    EXPECT_EQ(running->requests, 1);
    EXPECT_EQ(f.outcomes, QList<Outcome>{Outcome::installed(f.destination())});
    EXPECT_EQ(DiskImageInstall::versions(f.destination()), (VersionPair{"2.0", "20"}));
    EXPECT_TRUE(f.trashed.isEmpty());
}

TEST(DiskImageInstaller, ACopyThatWillNotQuitFailsTheInstallAndLeavesTheImageMounted) {
    InstallerFixture f;
    ASSERT_TRUE(f.root.isValid());
    // The same version as on the volume, so the install starts with a question; no answers are
    // scripted, so both questions get a yes.
    makeApp(f.destination(), "2.0", "20");
    auto stubborn = std::make_shared<FakeCopy>();
    stubborn->quits = false;
    f.copies = {stubborn};
    DiskImageInstaller installer(f.services());
    installer.install(f.app(), f.volume, true, f.completion());
    EXPECT_EQ(f.questions.size(), 2) << "the same version is asked about, then the quit";
    // The questions are answered at once, but the wait for the copy to quit goes on after
    // install() has returned.
    ASSERT_TRUE(f.settle(installer));
    EXPECT_EQ(f.outcomes, QList<Outcome>{Outcome::failed("Foo didn't quit, so nothing was replaced.")});
    EXPECT_EQ(stubborn->requests, 1) << "asked once, never forced";
    EXPECT_TRUE(f.ejected.isEmpty());
}

TEST(DiskImageInstaller, AnEjectThatFailsOrAnImageOutsideHomeKeepsTheImageFile) {
    InstallerFixture f;
    ASSERT_TRUE(f.root.isValid());
    f.image = f.root.filePath("home/Downloads/Foo.iso");
    // The image qualifies for the trash in every other way, so the failed eject alone has to keep
    // it.
    f.ejects = false;
    DiskImageInstaller installer(f.services());
    installer.install(f.app(), f.volume, true, f.completion());
    ASSERT_TRUE(f.settle(installer));
    EXPECT_EQ(f.outcomes, QList<Outcome>{Outcome::installed(f.destination())}) << "installed all the same";
    EXPECT_TRUE(f.trashed.isEmpty());

    f.ejects = true;
    // "homework" starts with the same letters as "home", so comparing the paths as plain strings
    // would take this file for one in the home folder.
    f.image = f.root.filePath("homework/Foo.iso");
    f.outcomes.clear();
    // The first run has left 2.0 in Applications, so this one asks whether to replace the same
    // version.
    f.answers = {true};
    installer.install(f.app(), f.volume, true, f.completion());
    ASSERT_TRUE(f.settle(installer));
    EXPECT_EQ(f.outcomes, QList<Outcome>{Outcome::installed(f.destination())});
    // The second eject was asked for and succeeded, which leaves the image's place as the reason
    // why it isn't trashed.
    EXPECT_EQ(f.ejected.size(), 2);
    EXPECT_TRUE(f.trashed.isEmpty()) << "a folder beside home is not home";
}

TEST(DiskImageInstaller, ACopyFailureIsTheInstallersSentence) {
    InstallerFixture f;
    ASSERT_TRUE(f.root.isValid());
    DiskImageInstaller::Services services = f.services();
    // Fails at once without touching the disk. Its text has to arrive in the outcome word for
    // word, and no eject may follow.
    services.copy = [](const QString&, const QString&) {
        return std::optional<QString>("TALVORN may not write to Applications. Drag the app there in the file manager instead.");
    };
    DiskImageInstaller installer(std::move(services));
    installer.install(f.app(), f.volume, true, f.completion());
    ASSERT_TRUE(f.settle(installer));
    EXPECT_EQ(f.outcomes, QList<Outcome>{Outcome::failed(
                              "TALVORN may not write to Applications. Drag the app there in the file manager instead.")});
    EXPECT_TRUE(f.ejected.isEmpty()) << "the disk image stays mounted";
}

} // namespace

// Outcomes read as what they say in a failure's message.
void PrintTo(const DiskImageInstaller::Outcome& outcome, std::ostream* out) {
    *out << int(outcome.kind) << ": " << outcome.text.toStdString();
}

} // namespace talvorn
