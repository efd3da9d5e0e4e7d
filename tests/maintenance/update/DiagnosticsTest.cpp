/*
 * Checks the diagnostic report from its raw measurements to the file a user saves. The source
 * tests build a small fake file system under a temporary root and pass that root to the readers,
 * so results do not depend on the host's own files. The report test encodes a report and parses it
 * back. The view tests go through Page, which replaces the clock, the save panel, the error alert
 * and the usage reading with values the test controls. Preparation is asynchronous, so a test
 * waits for it to settle before it looks at rows, sections or saved bytes.
 */
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/maintenance/update/DiagnosticSources.h"
#include "TALVORN/maintenance/update/DiagnosticsView.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/maintenance/update/HangWatchdog.h"
#include "platform/appearance/Appearance.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace talvorn {
namespace {

using testing::temporaryFolder;
using testing::waitUntil;
using testing::writeShot;

// Creates the parent folders first, so a test can name a deep path such as /proc/self/stat under
// an empty root. A failed ASSERT leaves this helper but not the calling test, which then goes on
// without the file. The file closes when the function returns, so the bytes are on disk for the
// next reader.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The detection time is fixed and has no milliseconds, so a record can be compared for equality
// after a trip through JSON.
HangRecord hang(const QString& part, double seconds, bool recovered, bool launching,
                std::optional<QString> module = std::nullopt) {
    HangRecord record;
    record.part = part;
    record.moduleID = std::move(module);
    record.seconds = seconds;
    record.recovered = recovered;
    record.duringLaunch = launching;
    record.detected = QDateTime(QDate(2026, 3, 1), QTime(9, 30), Qt::UTC);
    return record;
}

// Every object's keys in the text appear in alphabetical order.
void expectSortedKeys(const QJsonValue& value) {
    if (value.isArray()) {
        for (const QJsonValue& element : value.toArray())
            expectSortedKeys(element);
    }
    // Plain values stop the recursion here, and so do arrays once their elements have been
    // visited.
    if (!value.isObject())
        return;
    const QStringList keys = value.toObject().keys();
    QStringList sorted = keys;
    sorted.sort();
    EXPECT_EQ(keys, sorted);
    for (const QJsonValue& child : value.toObject())
        expectSortedKeys(child);
}

// Encodes the same report twice: first with little more than a module, to see what is left out or
// filled in, then with process usage and hangs added.
TEST(DiagnosticReport, EncodesSortedPrettyJsonLeavingOutWhatWasNotMeasured) {
    DiagnosticReport report;
    report.createdUTC = QStringLiteral("2026-03-01T09:30:00Z");
    // A SHA-256 digest in hex has 64 characters, so this stand has the length of a real one.
    report.executableSHA256 = QString(64, QLatin1Char('a'));
    ModuleState state;
    state.module = TalvornModule::clipboard;
    state.isEnabled = true;
    state.runtime = ModuleRuntimeState::active;
    state.support = ModuleSupportState::verified;
    report.modules = {DiagnosticModuleStatus::of(state)};
    const QByteArray bare = report.exportJSON();
    const QJsonObject object = QJsonDocument::fromJson(bare).object();
    EXPECT_FALSE(object.contains(QStringLiteral("talvorn_process"))) << "absent, not null";
    EXPECT_EQ(object.value(QStringLiteral("hangs")).toArray().size(), 0);
    EXPECT_EQ(object.value(QStringLiteral("schema_version")).toInt(), 3);
    // The version was never set above, so the report carries its placeholder text and the key
    // stays present, unlike the process block.
    EXPECT_EQ(object.value(QStringLiteral("version")).toString(), QStringLiteral("Unavailable"));
    const QJsonObject module = object.value(QStringLiteral("modules")).toArray().first().toObject();
    EXPECT_EQ(module.value(QStringLiteral("id")).toString(), QStringLiteral("CLIP"));
    EXPECT_EQ(module.value(QStringLiteral("status")).toString(), QStringLiteral("Active"));
    EXPECT_EQ(module.value(QStringLiteral("support")).toString(), QStringLiteral("verified"));
    EXPECT_EQ(module.value(QStringLiteral("permission")).toString(), QStringLiteral("notRequired"));
    EXPECT_TRUE(bare.contains("\n    \"architecture\"")) << "pretty printed, first key first";

    // The third value is the running time in seconds, read back below as 61.
    report.process = DiagnosticProcessUsage{1024, 1.5, 61, 0, 4096};
    report.hangs = {hang(QStringLiteral("Running"), 6.4, true, false),
                    hang(QStringLiteral("Clipboard"), 9, false, true, QStringLiteral("CLIP"))};
    const QJsonObject full = QJsonDocument::fromJson(report.exportJSON()).object();
    expectSortedKeys(full);
    EXPECT_EQ(full.value(QStringLiteral("talvorn_process")).toObject().value(QStringLiteral("running_seconds")).toInt(), 61);
    const QJsonArray hangs = full.value(QStringLiteral("hangs")).toArray();
    // The first hang was made without a module, so its key must be missing. The second has one and
    // must survive the whole trip back into an equal record.
    EXPECT_FALSE(hangs.at(0).toObject().contains(QStringLiteral("moduleID")));
    EXPECT_EQ(HangRecord::fromJson(hangs.at(1).toObject()), report.hangs.at(1));
}

// Both readers take a root folder in front of their paths. The test starts with an empty root,
// fills it with good files, then replaces two of them with unusable ones.
TEST(DiagnosticSources, ReadsTheMachinesNameAndSystemFromTheirFilesWithTheirLimits) {
    const QString root = temporaryFolder();
    EXPECT_EQ(DiagnosticSources::readHardwareModel(root), std::nullopt);
    // With no release or kernel file to read, the name falls back to the bare system name instead
    // of an empty string.
    EXPECT_EQ(DiagnosticSources::operatingSystem(root), QStringLiteral("Linux"));

    writeFile(root + "/sys/class/dmi/id/sys_vendor", "LENOVO\n");
    // The length is given because a plain C string would end at the zero byte: 11 characters of
    // name, the zero and 4 more make 16. The expected model ends at the zero, so the tail must be
    // dropped.
    writeFile(root + "/sys/class/dmi/id/product_name", QByteArray("ThinkPad X1\0junk", 16));
    // The serial number sits beside the files that are read. The exact comparison below fails if
    // it ever finds its way into the model text.
    writeFile(root + "/sys/class/dmi/id/product_serial", "PF-SECRET-123\n");
    // The reader has to pick PRETTY_NAME rather than NAME, and take off the quotes around it.
    writeFile(root + "/etc/os-release", "NAME=Debian\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
    writeFile(root + "/proc/sys/kernel/osrelease", "6.1.0-26-amd64\n");
    EXPECT_EQ(DiagnosticSources::readHardwareModel(root), QStringLiteral("LENOVO ThinkPad X1"));
    EXPECT_EQ(DiagnosticSources::operatingSystem(root), QStringLiteral("Debian GNU/Linux 12 (bookworm), kernel 6.1.0-26-amd64"));

    // Both files must be unusable for the result to be absent. The vendor is empty once its
    // newline is trimmed, and the product name is one byte over the limit.
    writeFile(root + "/sys/class/dmi/id/sys_vendor", "\n");
    writeFile(root + "/sys/class/dmi/id/product_name", QByteArray(257, 'x'));
    EXPECT_EQ(DiagnosticSources::readHardwareModel(root), std::nullopt) << "empty and over 256 bytes count as absent";
}

TEST(DiagnosticSources, MeasuresTheProcessFromItsProcFilesOrNotAtAll) {
    const QString root = temporaryFolder();
    // The kernel counts CPU and start times in clock ticks. Asking for the rate here lets the
    // expected seconds hold on a system with any tick rate.
    const long ticks = ::sysconf(_SC_CLK_TCK);
    // Memory is the sum of both lines: 2048 kB resident plus 1 kB swapped gives 2049 kB, compared
    // below in bytes.
    writeFile(root + "/proc/self/status", "Name:\tTALVORN\nRssAnon:\t  2048 kB\nVmSwap:\t  1 kB\n");
    // utime 3 s, stime 1 s, started 10 s after boot; the name holds a space and a parenthesis.
    const QByteArray stat = QStringLiteral("42 (TAL (V) ORN) S 1 42 42 0 -1 4194560 0 0 0 0 %1 %2 0 0 20 0 9 0 %3 0 0")
                                .arg(3 * ticks)
                                .arg(1 * ticks)
                                .arg(10 * ticks)
                                .toLatin1();
    // CPU time is user plus system time, 3 s + 1 s = 4 s. Splitting the line at spaces from the
    // start would miscount the fields, because the process name contains a space; they have to be
    // counted from the last closing parenthesis.
    writeFile(root + "/proc/self/stat", stat);
    // The first number is the time since boot. The process started at 10 s, so it has run 75.4 -
    // 10 = 65.4 s, reported as 65 whole seconds.
    writeFile(root + "/proc/uptime", "75.40 100.00\n");
    EXPECT_EQ(DiagnosticSources::processUsage(root), std::nullopt) << "no io file: no measurement at all";
    // The rchar line is a decoy: it also counts reads served without touching the disk, while the
    // expected value comes from read_bytes.
    writeFile(root + "/proc/self/io", "rchar: 1\nread_bytes: 8192\nwrite_bytes: 512\n");
    const auto usage = DiagnosticSources::processUsage(root);
    ASSERT_TRUE(usage);
    EXPECT_EQ(usage->memoryFootprintBytes, 2049u * 1024u);
    EXPECT_DOUBLE_EQ(usage->cpuSeconds, 4.0);
    EXPECT_EQ(usage->runningSeconds, 65);
    EXPECT_EQ(usage->diskReadBytes, 8192u);
    EXPECT_EQ(usage->diskWrittenBytes, 512u);
}

// Covers the digest itself and each reason for refusing one: too large, cancelled, not a regular
// file and unreadable.
TEST(DiagnosticSources, HashesRegularFilesUpToTheLimitAndStopsWhenCancelled) {
    const QString folder = temporaryFolder();
    const QString file = folder + "/exe";
    writeFile(file, "abc");
    EXPECT_EQ(DiagnosticSources::sha256OfFile(file),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_TRUE(DiagnosticSources::sha256OfFile(file, {}, 3)) << "exactly the limit is read";
    // One byte over the limit gives an error, not the digest of a shortened file, which would look
    // valid and match nothing.
    EXPECT_EQ(DiagnosticSources::sha256OfFile(file, {}, 2).error(), DiagnosticSources::DigestFailure::tooLarge);
    std::stop_source stop;
    // The stop is requested before the call, so the outcome does not depend on timing.
    stop.request_stop();
    EXPECT_EQ(DiagnosticSources::sha256OfFile(file, stop.get_token()).error(), DiagnosticSources::DigestFailure::cancelled);
    // Opening a pipe for reading normally blocks until a writer appears, and none does here. The
    // file type has to be found out without such a wait, or this test would hang.
    const QString fifo = folder + "/fifo";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(DiagnosticSources::sha256OfFile(fifo).error(), DiagnosticSources::DigestFailure::notRegularFile);
    EXPECT_EQ(DiagnosticSources::sha256OfFile(folder + "/missing").error(), DiagnosticSources::DigestFailure::unreadable);
}

// Holds a view and everything it depends on. The callbacks keep a pointer to this object, so a
// Page must stay where it was built. The view is declared last and is therefore destroyed first,
// while the values its callbacks use still exist.
struct Page {
    QString folder = temporaryFolder();
    std::shared_ptr<platform::FakeDefaults> defaults = std::make_shared<platform::FakeDefaults>();
    // Read again on each call of the callback, so a test can change or reset it and prepare the
    // report once more. 3723 s is 1 h + 2 min + 3 s, which gives each unit of the duration text a
    // value.
    std::optional<DiagnosticProcessUsage> usage = DiagnosticProcessUsage{512ULL << 20, 12.25, 3723, 0, 1500000};
    // The answer of the save panel. An empty path means that the user cancelled.
    QString chosen;
    int saveErrors = 0;
    std::unique_ptr<DiagnosticsView> view;

    // Files and stored hangs are put in place before the view is built, because the view starts
    // preparing without a call from the test.
    explicit Page(bool readable = true, QList<HangRecord> hangs = {}) {
        writeFile(folder + "/exe", "the executable");
        if (!hangs.isEmpty()) {
            QJsonArray array;
            for (const HangRecord& each : hangs)
                array.append(each.toJson());
            // Stored as JSON bytes under the watchdog's own key, so the view finds the hangs where
            // it looks for the history.
            defaults->setValue(HangWatchdog::historyKey, QJsonDocument(array).toJson());
        }
        DiagnosticsView::Dependencies d;
        d.modules = [] {
            QList<ModuleState> states;
            // One module needs a permission and the other does not, so both kinds of row are
            // present.
            for (TalvornModule module : {TalvornModule::battery, TalvornModule::windows}) {
                ModuleState state;
                state.module = module;
                state.permission = module == TalvornModule::windows ? ModulePermissionState::required
                                                                    : ModulePermissionState::notRequired;
                states.append(state);
            }
            return states;
        };
        d.defaults = defaults;
        // The unreadable case names a file that does not exist yet. A test can create it later to
        // make a second attempt succeed.
        d.executable = readable ? folder + "/exe" : folder + "/missing";
        d.metadata.version = QStringLiteral("2.1");
        d.metadata.build = QStringLiteral("210");
        d.metadata.os = QStringLiteral("Debian GNU/Linux 12 (bookworm), kernel 6.1.0");
        d.metadata.architecture = QStringLiteral("x86_64");
        d.processUsage = [this] { return usage; };
        d.chooseSaveFile = [this](QWidget*, const QString& suggested) {
            EXPECT_EQ(suggested, QStringLiteral("TALVORN-Diagnostics.json"));
            return chosen;
        };
        d.showSaveError = [this](QWidget*) { ++saveErrors; };
        d.now = [] { return QDateTime(QDate(2026, 3, 1), QTime(9, 30, 5), Qt::UTC); };
        view = std::make_unique<DiagnosticsView>(std::move(d));
        KitEnvironment::setAppearance(view.get(), platform::AppearanceState{});
        view->resize(560, 900);
    }
    // True for a failed report as well as a ready one, so a caller has to check the state
    // afterwards. False means the wait ran out.
    bool settled() {
        return waitUntil([this] { return view->state() != DiagnosticsView::State::preparing; }, 5000);
    }
};

TEST(DiagnosticsView, PreparesTheReportThenShowsItsSectionsAndSavesItsExactBytes) {
    Page page(true, {hang(QStringLiteral("Starting TALVORN"), 6.4, true, true),
                     hang(QStringLiteral("Clipboard"), 12, false, true, QStringLiteral("CLIP"))});
    // Looked at before any waiting, while the report is still being prepared and there is nothing
    // to save.
    EXPECT_EQ(page.view->state(), DiagnosticsView::State::preparing);
    EXPECT_FALSE(page.view->saveButton()->isEnabled());
    writeShot(*page.view, QStringLiteral("diagnostics-preparing"));
    ASSERT_TRUE(page.settled());
    ASSERT_EQ(page.view->state(), DiagnosticsView::State::ready);
    writeShot(*page.view, QStringLiteral("diagnostics-ready"));
    // The digest beside it wraps; the label stays on one line, whole.
    auto* identifier = page.view->findChild<V3OptionRow*>(QStringLiteral("Build identifier"));
    ASSERT_TRUE(identifier);
    // The label needs at least the width of its unwrapped text and less height than two lines.
    // Either check alone would miss a label that is cut off or one that wraps.
    const QFontMetrics metrics(identifier->titleText()->font());
    EXPECT_GE(identifier->titleText()->width(), metrics.horizontalAdvance(QStringLiteral("Build identifier")));
    EXPECT_LT(identifier->titleText()->height(), 2 * metrics.lineSpacing());
    EXPECT_EQ(page.view->sectionTitles(),
              (QStringList{QStringLiteral("Report Details"), QStringLiteral("TALVORN Resource Use"),
                           QStringLiteral("Times TALVORN Stopped Responding"), QStringLiteral("Support by Module")}));
    EXPECT_EQ(page.view->rowValue(QStringLiteral("TALVORN")), QStringLiteral("2.1 (210)"));
    EXPECT_EQ(page.view->rowValue(QStringLiteral("Running for")), QStringLiteral("1h 2m 3s"));
    EXPECT_EQ(page.view->rowValue(QStringLiteral("Created (UTC)")), QStringLiteral("2026-03-01T09:30:05Z"));
    // 6.4 s is shown as 6 s. The start of the row's text is left open and only its ending is
    // compared.
    EXPECT_TRUE(page.view->rowValue(QStringLiteral("Starting TALVORN")).endsWith(QStringLiteral("6 s · recovered · while starting")));
    // Drops the first line of the row's text and compares what follows it.
    EXPECT_EQ(page.view->rowValue(QStringLiteral("Window Management")).section(QLatin1Char('\n'), 1),
              QStringLiteral("Needs Validation · Permission required"));
    EXPECT_EQ(page.view->report()->executableSHA256, *DiagnosticSources::sha256OfFile(page.folder + "/exe"));

    // Three saves in turn: a cancelled one, one that works, and one into a folder that does not
    // exist. The error count stays 0 after the first and is 1 at the end, so the successful save
    // raised no error either.
    page.chosen.clear();
    page.view->saveButton()->click();
    EXPECT_EQ(page.saveErrors, 0) << "a cancelled panel shows nothing";
    page.chosen = page.folder + "/TALVORN-Diagnostics.json";
    page.view->saveButton()->click();
    QFile saved(page.chosen);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The saved file must equal the view's document byte for byte, so what was prepared is what
    // gets written.
    EXPECT_EQ(saved.readAll(), page.view->document());
    page.chosen = page.folder + "/no-such-folder/report.json";
    page.view->saveButton()->click();
    EXPECT_EQ(page.saveErrors, 1);
}

TEST(DiagnosticsView, LeavesOutSectionsWithNothingToShowAndRetriesAFailure) {
    Page quiet;
    // Building the page has already started a preparation with usage present, so the reset needs a
    // new one to take effect.
    quiet.usage.reset();
    quiet.view->prepare();
    ASSERT_TRUE(quiet.settled());
    EXPECT_EQ(quiet.view->sectionTitles(), (QStringList{QStringLiteral("Report Details"), QStringLiteral("Support by Module")}));

    Page failing(false);
    ASSERT_TRUE(failing.settled());
    EXPECT_EQ(failing.view->state(), DiagnosticsView::State::failed);
    EXPECT_FALSE(failing.view->saveButton()->isEnabled());
    EXPECT_FALSE(failing.view->report());
    writeShot(*failing.view, QStringLiteral("diagnostics-failed"));
    // Creates the very path that failed, so trying again can succeed without a new view.
    writeFile(failing.folder + "/missing", "now it is there");
    failing.view->tryAgainButton()->click();
    // The click must leave the failed state at once. Otherwise the wait below would return
    // immediately on the old failure.
    EXPECT_EQ(failing.view->state(), DiagnosticsView::State::preparing);
    ASSERT_TRUE(failing.settled());
    EXPECT_EQ(failing.view->state(), DiagnosticsView::State::ready);
}

TEST(DiagnosticsView, FormatsDurationsBytesAndLabelsAsTheReportReads) {
    // Units that are zero are left out, as in 1h for 3600, but a duration of zero still reads 0s
    // and not an empty text.
    EXPECT_EQ(DiagnosticsView::durationText(0), QStringLiteral("0s"));
    EXPECT_EQ(DiagnosticsView::durationText(3600), QStringLiteral("1h"));
    EXPECT_EQ(DiagnosticsView::durationText(61), QStringLiteral("1m 1s"));
    EXPECT_EQ(DiagnosticsView::byteText(0, true), QStringLiteral("0 bytes"));
    EXPECT_EQ(DiagnosticsView::hangDetail(hang(QStringLiteral("Running"), 12.4, false, true)),
              QStringLiteral("12 s · had to quit · while starting"));
    // A value without a label of its own is shown as it is, so an unfamiliar state stays visible
    // in the report.
    EXPECT_EQ(DiagnosticsView::supportLabel(QStringLiteral("other")), QStringLiteral("other"));
    EXPECT_EQ(DiagnosticsView::permissionLabel(QStringLiteral("granted")), QStringLiteral("Permission granted"));
}

} // namespace
} // namespace talvorn
