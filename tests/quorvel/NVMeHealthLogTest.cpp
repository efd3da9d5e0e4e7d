/*
 * Runs the health log reader against fixture machines, with a lambda in place of the device read,
 * and decodes its reply. Each case gives the request and the status the lambda returns, then
 * compares the devices asked, the log and the unsupported flag. A name that is turned down must
 * therefore also leave every device unasked.
 */
#include "Quorvel/NVMeHealthLog.h"
#include "shared/DriveHealthLogReply.h"
#include "tests/platform/sensors/HardwareFixtures.h"

#include <QFile>
#include <cerrno>
#include <gtest/gtest.h>

using quorvel::NVMeHealthLog;
using talvorn::DriveHealthLogReply;

// The helper reads the log for a disk it finds itself, by the disk's name only: the controller's device
// comes from the kernel's tree (also through a multipath subsystem), and no name reaches a path unchecked.
TEST(NVMeHealthLogTest, ReadsTheControllerOfANamedDiskOnly) {
    const QByteArray page = talvorn::testing::nvmeHealthLogFixture();
    ASSERT_EQ(page.size(), 512);
    struct Case {
        const char* machine;
        QByteArray request;
        int status; // what the controller answers
        QByteArrayList asked;
        bool log;
        bool unsupported;
    };
    const Case cases[] = {
        {"desktop", "nvme0n1", 0, {"/dev/nvme0"}, true, false},
        {"multipath", "nvme0n1", 0, {"/dev/nvme0"}, true, false},
        {"desktop", "nvme9n1", 0, {}, false, true},
        {"desktop", "sda", 0, {}, false, true},
        {"desktop", "../../../etc/passwd", 0, {}, false, true},
        {"desktop", "nvme0n1/../../x", 0, {}, false, true},
        {"desktop", "nvme0n1", -EACCES, {"/dev/nvme0"}, false, false},
        {"desktop", "nvme0n1", 0x4002, {"/dev/nvme0"}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.machine) + " " + c.request.toStdString() + " " + std::to_string(c.status));
        const QString root = talvorn::testing::hardwareFixture(QString::fromLatin1(c.machine));
        QByteArrayList asked;
        const NVMeHealthLog reader({root, [&](const QByteArray& device, QByteArray& out) {
                                        // The root is cut off, so the paths compare equal wherever
                                        // the fixtures lie. The page is filled in even when the
                                        // status is a failure: a reader that ignored the status
                                        // would return a log and fail the case.
                                        asked.append(device.mid(QFile::encodeName(root).size()));
                                        out = page;
                                        return c.status;
                                    }});
        const auto reply = DriveHealthLogReply::decode(reader.handle(c.request));
        ASSERT_TRUE(reply);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(reply->log.has_value(), c.log);
        if (c.log) {
            EXPECT_EQ(*reply->log, page);
        }
        // The flag is for names that lead to no NVMe controller. One that was asked and failed,
        // with -EACCES or 0x4002, gives neither a log nor this flag.
        EXPECT_EQ(reply->unsupported, c.unsupported);
        if (!c.log) {
            EXPECT_TRUE(reply->message.endsWith(QLatin1Char('.'))) << reply->message.toStdString();
        }
    }
}
