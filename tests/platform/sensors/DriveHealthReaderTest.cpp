/*
 * Follows drive health from a raw 512-byte NVMe log page to the status text, with fixture folders
 * and scripted sources in place of real drives. A reader turns a disk name into an identity;
 * read() then checks that identity against the disk present, takes a temperature from its monitor
 * and asks a source for its health. The log page is the common form: udisks values are packed into
 * one, helper replies carry one, and NVMeHealth::parse decodes it. The helper route runs against a
 * socket served by a second thread, because the client blocks.
 */
#include "platform/sensors/DriveHealthReader.h"
#include "platform/sensors/DriveHealthSourcesLinux.h"

#include "shared/DriveHealthLogReply.h"
#include "shared/HelperFrame.h"
#include "tests/platform/sensors/HardwareFixtures.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <atomic>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace talvorn::platform {
namespace {

using talvorn::testing::hardwareFixture;
using Failure = DriveHealthReader::SourceFailure;

// Builds a page with a distinct value in each field the tests look at, and with warning bits 0 and
// 2 set. Numbers are little-endian: bytes 1 and 2 hold 0x3A and 0x01, which make 0x013A, or 314.
QByteArray healthyLog() {
    QByteArray page(512, '\0');
    page[0] = 0x05;
    page[1] = char(0x3A); // 314 K
    page[2] = char(0x01);
    page[3] = 100;
    page[4] = 10;
    page[5] = 3;
    page[32] = 1;                         // one data unit read
    for (int i = 48; i < 64; ++i)         // 2^128 − 1 units written
        page[i] = char(0xFF);
    // 0x1010 is 4112 in either byte order, so it is the temperature above that would reveal
    // swapped bytes.
    page[128] = char(0x10);               // 4112 hours
    page[129] = char(0x10);
    return page;
}

TEST(DriveHealthReaderTest, ParsesTheNvmeLogExactly) {
    const auto health = NVMeHealth::parse(healthyLog());
    ASSERT_TRUE(health);
    EXPECT_EQ(health->warning, 5);
    // 314 K less 273.15 is 40.85 °C; the tolerance absorbs floating-point rounding.
    EXPECT_NEAR(*health->temperature, 40.85, 1e-9);
    EXPECT_EQ(health->sparePercent, 100);
    EXPECT_EQ(health->spareThreshold, 10);
    EXPECT_EQ(health->enduranceUsedPercent, 3);
    EXPECT_EQ(health->dataUnitsRead, QStringLiteral("1"));
    // A data unit is 1000 blocks of 512 bytes, so one unit is 512000 bytes.
    EXPECT_EQ(health->bytesRead, QStringLiteral("512000"));
    // The counters are 128 bits wide and are kept as decimal text. This is the largest one, and
    // its byte count below no longer fits even in 128 bits, so neither step may pass through a
    // 64-bit integer or a double.
    EXPECT_EQ(health->dataUnitsWritten, QStringLiteral("340282366920938463463374607431768211455"));
    EXPECT_EQ(health->bytesWritten, QStringLiteral("174224571863520493293247799005065324264960000"));
    EXPECT_EQ(health->powerOnHours, QStringLiteral("4112"));
    EXPECT_EQ(health->mediaErrors, QStringLiteral("0"));

    // An all-zero page counts as no answer, and a page one byte short is refused even though it
    // has content.
    EXPECT_FALSE(NVMeHealth::parse(QByteArray(512, '\0')));
    EXPECT_FALSE(NVMeHealth::parse(QByteArray(511, '\1')));
    QByteArray last(512, '\0');
    // One set byte at the very end is enough for the page to count as filled, so the emptiness
    // check has to cover all 512 bytes. The fields then read as zero.
    last[511] = 1;
    const auto sparse = NVMeHealth::parse(last);
    ASSERT_TRUE(sparse);
    EXPECT_EQ(sparse->powerCycles, QStringLiteral("0"));
    EXPECT_FALSE(sparse->temperature); // 0 K is far below −20 °C
}

TEST(DriveHealthReaderTest, WarningTextsAndStatusLines) {
    // 0x05 is bit 0 plus bit 2, and each known bit gives its own text, lowest first.
    EXPECT_EQ(NVMeHealth::warnings(0x05).join(QStringLiteral(" · ")),
              QStringLiteral("Spare capacity below threshold · Reliability degraded"));
    // 0x21 is bit 0 plus bit 5. Bit 5 has no text of its own, so one general entry is added that
    // shows the whole value, not just the leftover bit.
    EXPECT_EQ(NVMeHealth::warnings(0x21).join(QStringLiteral(" · ")),
              QStringLiteral("Spare capacity below threshold · Additional device warning (0x21)"));
    // Two bits without a text, 5 and 7, still share a single entry.
    EXPECT_EQ(NVMeHealth::warnings(0xA0), QStringList{QStringLiteral("Additional device warning (0xa0)")});

    DriveHealthReading reading;
    const std::pair<HardwareReadState, QString> states[] = {
        {HardwareReadState::unsupported, QStringLiteral("Not exposed by this device")},
        {HardwareReadState::failed, QStringLiteral("Read failed. Try Refresh")},
        {HardwareReadState::disabled, QStringLiteral("Collection is off")},
        {HardwareReadState::available, QStringLiteral("Unavailable")}};
    // With neither an ATA verdict nor an NVMe log set, the state alone picks the text; available
    // with nothing to show reads as "Unavailable".
    for (const auto& [state, text] : states) {
        reading.state = state;
        EXPECT_EQ(reading.statusText(), text);
    }
    // The state is still available from the last round of the loop, so these lines show a verdict
    // taking precedence over "Unavailable".
    reading.ataThresholdExceeded = true;
    EXPECT_EQ(reading.statusText(), QStringLiteral("SMART threshold exceeded"));
    reading.ataThresholdExceeded = false;
    EXPECT_EQ(reading.statusText(), QStringLiteral("No SMART threshold exceeded"));
    // The ATA verdict is still set to false here, so the NVMe log wins when both are present.
    reading.nvme = NVMeHealth{};
    EXPECT_EQ(reading.statusText(), QStringLiteral("No critical warnings"));
}

TEST(DriveHealthReaderTest, ReadsTheFixtureDisksThroughTheirSources) {
    // Both sources append to this list, so it shows which disks were asked about, in what order
    // and how often.
    QStringList asked;
    DriveHealthReader::Sources sources;
    sources.nvmeLog = [&](const QString& controller) -> std::expected<QByteArray, Failure> {
        asked.append(controller);
        return healthyLog();
    };
    sources.ataVerdict = [&](const QString& disk) -> std::expected<bool, Failure> {
        asked.append(disk);
        return true;
    };
    const DriveHealthReader reader(hardwareFixture(QStringLiteral("desktop")), sources);
    const auto nvme = reader.identity(QStringLiteral("nvme0n1"));
    ASSERT_TRUE(nvme);
    // The identity carries the device number, here 259:0 packed by makedev and written in decimal.
    // That is how a disk can be told from another that later takes the same name.
    EXPECT_EQ(nvme->id, QStringLiteral("%1:1").arg(quint64(makedev(259, 0))));
    EXPECT_EQ(nvme->name, QStringLiteral("Samsung SSD 980 PRO 1TB"));
    const DriveHealthReading nvmeReading = reader.read(*nvme);
    EXPECT_EQ(nvmeReading.state, HardwareReadState::available);
    ASSERT_TRUE(nvmeReading.nvme);
    EXPECT_EQ(nvmeReading.statusText(), QStringLiteral("Spare capacity below threshold · Reliability degraded"));

    const auto sata = reader.identity(QStringLiteral("sda"));
    ASSERT_TRUE(sata);
    EXPECT_EQ(sata->name, QStringLiteral("WDC WD40EFRX-68N"));
    const DriveHealthReading sataReading = reader.read(*sata);
    EXPECT_EQ(sataReading.ataThresholdExceeded, true);
    EXPECT_EQ(sataReading.temperature, 31.0) << "the disk's drivetemp monitor, read with its health";
    EXPECT_EQ(nvmeReading.temperature, 38.85) << "the NVMe controller's own monitor";
    // Each disk went once to the source of its own kind: the NVMe name to the log, the SATA name
    // to the verdict.
    EXPECT_EQ(asked, (QStringList{QStringLiteral("nvme0n1"), QStringLiteral("sda")}));

    // With no source answering, the temperature still comes; a disk that is no longer the one counted
    // is never asked.
    const DriveHealthReader alone(hardwareFixture(QStringLiteral("desktop")), {});
    // An identity is plain data, so one made by the first reader serves another reader on the same
    // fixture.
    const DriveHealthReading unverdicted = alone.read(*sata);
    EXPECT_EQ(unverdicted.state, HardwareReadState::unsupported);
    EXPECT_EQ(unverdicted.temperature, 31.0);
    // The added digit makes the id differ from the disk present. The temperature is withheld too,
    // since it would belong to a different disk.
    const DriveHealthReading replaced = alone.read({sata->id + QStringLiteral("9"), sata->name, sata->bsdName});
    EXPECT_EQ(replaced.state, HardwareReadState::failed);
    EXPECT_FALSE(replaced.temperature);
}

// With the kernel's NVMe multipath the disk hangs off its subsystem, and the temperature monitor off
// the subsystem's controller; the health log is still asked for by the disk's name.
TEST(DriveHealthReaderTest, AnNvmeDiskOfASubsystemReadsItsControllersMonitorAndItsHealth) {
    QStringList asked;
    DriveHealthReader::Sources sources;
    sources.nvmeLog = [&](const QString& disk) -> std::expected<QByteArray, Failure> {
        asked.append(disk);
        return healthyLog();
    };
    const DriveHealthReader reader(hardwareFixture(QStringLiteral("multipath")), sources);
    const auto nvme = reader.identity(QStringLiteral("nvme0n1"));
    ASSERT_TRUE(nvme);
    EXPECT_EQ(nvme->name, QStringLiteral("WD_BLACK SN850X 2000GB"));
    const DriveHealthReading reading = reader.read(*nvme);
    EXPECT_EQ(reading.state, HardwareReadState::available);
    EXPECT_TRUE(reading.nvme);
    EXPECT_EQ(reading.temperature, 41.85) << "the subsystem's controller's monitor";
    EXPECT_EQ(asked, QStringList{QStringLiteral("nvme0n1")});

    // The state speaks of the health data only, so unsupported and a valid temperature can stand
    // in one reading.
    const DriveHealthReading temperatureOnly = DriveHealthReader(hardwareFixture(QStringLiteral("multipath")), {}).read(*nvme);
    EXPECT_EQ(temperatureOnly.state, HardwareReadState::unsupported) << "no udisks NVMe interface";
    EXPECT_EQ(temperatureOnly.temperature, 41.85);
}

// udisksd's reading of an NVMe controller reads as the log page the controller would give.
TEST(DriveHealthReaderTest, UDisksNvmeReadingsMakeTheLogPageTheyStandFor) {
    // udisks gives the totals in bytes while the page counts units of 512000: 1024000 becomes 2.
    // The ULL suffix matters because 512000 times 70000 is 35840000000, beyond 32 bits.
    const QVariantMap attributes{{QStringLiteral("avail_spare"), QVariant::fromValue<uchar>(9)},
                                 {QStringLiteral("spare_thresh"), QVariant::fromValue<uchar>(10)},
                                 {QStringLiteral("percent_used"), QVariant::fromValue<uchar>(4)},
                                 {QStringLiteral("total_data_read"), QVariant::fromValue<quint64>(1024000)},
                                 {QStringLiteral("total_data_written"), QVariant::fromValue<quint64>(512000ULL * 70000)},
                                 {QStringLiteral("power_cycles"), QVariant::fromValue<quint64>(321)},
                                 {QStringLiteral("unsafe_shutdowns"), QVariant::fromValue<quint64>(12)},
                                 {QStringLiteral("media_errors"), QVariant::fromValue<quint64>(1)}};
    // "spare" sets bit 0 and "degraded" bit 2, giving 0x05; the unknown word sets nothing. The two
    // numbers are the temperature in kelvin and the hours powered on.
    const auto health = NVMeHealth::parse(nvmeLogPageFromUDisks(
        {QStringLiteral("spare"), QStringLiteral("degraded"), QStringLiteral("unknown_bit")}, 314, 4112, attributes));
    ASSERT_TRUE(health);
    EXPECT_EQ(health->warning, 0x05);
    EXPECT_NEAR(*health->temperature, 40.85, 1e-9);
    EXPECT_EQ(health->sparePercent, 9);
    EXPECT_EQ(health->spareThreshold, 10);
    EXPECT_EQ(health->enduranceUsedPercent, 4);
    EXPECT_EQ(health->dataUnitsRead, QStringLiteral("2"));
    EXPECT_EQ(health->bytesRead, QStringLiteral("1024000"));
    EXPECT_EQ(health->dataUnitsWritten, QStringLiteral("70000"));
    EXPECT_EQ(health->powerCycles, QStringLiteral("321"));
    EXPECT_EQ(health->powerOnHours, QStringLiteral("4112"));
    EXPECT_EQ(health->unsafeShutdowns, QStringLiteral("12"));
    EXPECT_EQ(health->mediaErrors, QStringLiteral("1"));
    // Nothing but zeros packs into an all-zero page, which parse already refuses, so no separate
    // check is needed for an empty udisks reading.
    EXPECT_FALSE(NVMeHealth::parse(nvmeLogPageFromUDisks({}, 0, 0, {}))) << "udisks that read nothing gives no health";
}

// Quorvel as a socket of the test's own on a thread of its own (the client blocks): it answers every
// drive-health frame with `answer`, or stays silent when that gives none.
class FakeHelper final {
public:
    // The socket is listening before the thread starts, so a client may connect as soon as the
    // constructor returns; the connection waits in the backlog until serve() accepts it.
    explicit FakeHelper(std::function<std::optional<QByteArray>(const QByteArray& disk)> answer)
        : m_answer(std::move(answer)) {
        QDir().mkpath(m_folder);
        QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        path = m_folder + QStringLiteral("/quorvel.sock");
        m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray bytes = QFile::encodeName(path);
        // The address was zeroed, which supplies the terminator. The path must fit in sun_path,
        // 108 bytes on Linux with that terminator.
        std::memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
        ::bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 4);
        // Started last, because serve() uses the listener and the members set up before it.
        m_thread = std::thread([this] { serve(); });
    }
    // The order matters: the flag ends the loop, join waits for it, and only then is the listener
    // closed, so the thread never polls a closed descriptor or one already reused.
    ~FakeHelper() {
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
    }
    QString path;
    std::atomic_int frames = 0;

private:
    // Serves one client at a time: it polls the listener while nobody is connected and the client
    // afterwards. A second client waits in the backlog until the first hangs up.
    void serve() {
        int client = -1;
        HelperFrameReader reader;
        while (!m_stop) {
            pollfd wanted{client >= 0 ? client : m_listener, POLLIN, 0};
            // The 20 ms limit is what lets an idle loop notice m_stop.
            if (::poll(&wanted, 1, 20) <= 0)
                continue;
            if (client < 0) {
                client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                continue;
            }
            char buffer[4096];
            const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) {
                ::close(client);
                client = -1;
                // A fresh reader drops a half-received frame, which would otherwise be joined to
                // the next client's first bytes.
                reader = HelperFrameReader();
                continue;
            }
            // A recv can end in the middle of a frame or hold several, so the reader lives across
            // rounds. Input it rejects becomes an empty list and gets no answer.
            for (const HelperFrame& frame : reader.feed(QByteArray(buffer, int(got))).value_or(QList<HelperFrame>())) {
                ++frames;
                if (const auto reply = m_answer(frame.payload)) {
                    // The high bit marks a reply to the method, and the repeated callId ties it to
                    // its request.
                    const auto bytes = HelperFrame{std::uint8_t(0x80 | frame.method), frame.callId, *reply}.encode();
                    ::send(client, bytes->constData(), size_t(bytes->size()), MSG_NOSIGNAL);
                }
            }
        }
        if (client >= 0)
            ::close(client);
    }
    QString m_folder = talvorn::testing::temporaryFolder() + QStringLiteral("/run");
    // Runs on the server thread, so whatever it captures must outlive this object.
    std::function<std::optional<QByteArray>(const QByteArray&)> m_answer;
    int m_listener = -1;
    std::atomic_bool m_stop = false;
    std::thread m_thread;
};

// On a computer with udisks older than 2.10 the helper reads the health log; without the helper the
// drive says what is missing instead of blaming the drive, and a helper that cannot ask the controller
// makes a failed read.
TEST(DriveHealthReaderTest, AnNvmeDriveIsReadThroughTheHelperOrSaysWhatIsMissing) {
    // Walks through the four outcomes of the helper route: a log, a refusal, no helper at all and
    // a helper that stays silent.
    const QByteArray page = talvorn::testing::nvmeHealthLogFixture();
    ASSERT_EQ(page.size(), 512);
    // noReader is the answer that sends the request on to the helper.
    const auto olderUDisks = [](const QString&) -> std::expected<QByteArray, Failure> {
        return std::unexpected(Failure::noReader);
    };
    // Builds a new client and reader for each call, so no connection or earlier failure carries
    // over. The fake helper lives in this process, hence the test's own user id.
    const auto read = [&](const QString& socket, std::chrono::milliseconds limit = std::chrono::milliseconds(3000)) {
        auto helper = std::make_shared<NVMeHealthHelperClient>(NVMeHealthHelperClient::Options{socket, ::geteuid(), limit});
        DriveHealthReader::Sources sources;
        sources.nvmeLog = nvmeLogThroughHelper(helper, olderUDisks);
        const DriveHealthReader reader(hardwareFixture(QStringLiteral("multipath")), sources);
        return reader.read(*reader.identity(QStringLiteral("nvme0n1")));
    };

    // Declared before the helper, whose thread appends to it until the destructor joins. Reading
    // it below is fine because read() returns only after the reply, which follows the append.
    QByteArrayList asked;
    FakeHelper helper([&](const QByteArray& disk) -> std::optional<QByteArray> {
        asked.append(disk);
        return DriveHealthLogReply{page, {}, false}.encode();
    });
    const DriveHealthReading reading = read(helper.path);
    EXPECT_EQ(asked, QByteArrayList{"nvme0n1"}) << "the helper is asked by the disk's name alone";
    ASSERT_EQ(reading.state, HardwareReadState::available);
    ASSERT_TRUE(reading.nvme);
    EXPECT_EQ(reading.nvme->warning, 0x04);
    EXPECT_EQ(reading.statusText(), QStringLiteral("Reliability degraded"));
    // 36.85 °C stands for 310 K in the page.
    EXPECT_NEAR(*reading.nvme->temperature, 36.85, 1e-9);
    EXPECT_EQ(reading.nvme->sparePercent, 97);
    EXPECT_EQ(reading.nvme->spareThreshold, 10);
    EXPECT_EQ(reading.nvme->enduranceUsedPercent, 2);
    EXPECT_EQ(reading.nvme->mediaErrors, QStringLiteral("3"));
    EXPECT_EQ(reading.nvme->powerOnHours, QStringLiteral("5678"));
    EXPECT_EQ(reading.nvme->powerCycles, QStringLiteral("1234"));
    EXPECT_EQ(reading.nvme->unsafeShutdowns, QStringLiteral("89"));
    EXPECT_EQ(reading.nvme->errorLogEntries, QStringLiteral("15"));
    EXPECT_FALSE(reading.healthReaderMissing);

    // This helper does answer, but with a sentence in place of a log. That makes a failed read and
    // not a missing helper.
    FakeHelper refusing([](const QByteArray& disk) -> std::optional<QByteArray> {
        return DriveHealthLogReply{std::nullopt, QStringLiteral("The NVMe controller of %1 could not be asked.")
                                                     .arg(QString::fromLatin1(disk)), false}
            .encode();
    });
    EXPECT_EQ(read(refusing.path).state, HardwareReadState::failed);

    // Nothing listens at this path. The state is the same as for a drive that exposes nothing, and
    // healthReaderMissing is what changes the text.
    const QString none = talvorn::testing::temporaryFolder() + QStringLiteral("/run/quorvel.sock");
    const DriveHealthReading missing = read(none);
    EXPECT_EQ(missing.state, HardwareReadState::unsupported);
    EXPECT_TRUE(missing.healthReaderMissing);
    EXPECT_EQ(missing.statusText(), QStringLiteral("Health not readable without TALVORN's helper"));
    EXPECT_EQ(missing.temperature, 41.85) << "the controller's monitor still gives the temperature";

    // The connection succeeds and the frame is taken, but no reply comes. The limit is cut from
    // 3000 to 200 ms to keep the test short, and the outcome counts as a missing helper.
    FakeHelper silent([](const QByteArray&) { return std::optional<QByteArray>(); });
    const DriveHealthReading unanswered = read(silent.path, std::chrono::milliseconds(200));
    EXPECT_TRUE(unanswered.healthReaderMissing) << "a silent helper is waited for a bounded time";
}

TEST(DriveHealthReaderTest, AGoneReplacedOrForeignNameIsNeverAskedAbout) {
    int asked = 0;
    DriveHealthReader::Sources sources;
    sources.nvmeLog = [&](const QString&) -> std::expected<QByteArray, Failure> {
        ++asked;
        return std::unexpected(Failure::unsupported);
    };
    const DriveHealthReader reader(hardwareFixture(QStringLiteral("desktop")), sources);
    // Three identities that must stop before the source: a name with no disk behind it, a present
    // name whose id differs, and a name that would climb out of the device folder. Only the second
    // is a failure; the other two are unsupported.
    EXPECT_EQ(reader.read({QStringLiteral("1:1"), QStringLiteral("Old"), QStringLiteral("nvme9n1")}).state,
              HardwareReadState::unsupported);
    EXPECT_EQ(reader.read({QStringLiteral("1:7"), QStringLiteral("New"), QStringLiteral("nvme0n1")}).state,
              HardwareReadState::failed);
    EXPECT_EQ(reader.read({QStringLiteral("1:1"), QStringLiteral("x"), QStringLiteral("../../etc")}).state,
              HardwareReadState::unsupported);
    EXPECT_EQ(asked, 0);
    // The application's own NVMe source: no privileges, so the drive is not exposed.
    EXPECT_EQ(reader.read(*reader.identity(QStringLiteral("nvme0n1"))).statusText(),
              QStringLiteral("Not exposed by this device"));
    // The genuine identity does reach the source, which shows that the zero above came from the
    // checks and not from an unconnected source.
    EXPECT_EQ(asked, 1);
}

} // namespace
} // namespace talvorn::platform
