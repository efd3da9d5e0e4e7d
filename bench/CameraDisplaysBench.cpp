// The camera's and the displays' hot paths: one read of a display with 1,024 modes on an X server of
// the benchmark's own, beside `xrandr --verbose` reading the same server; a 1920 × 1080 camera picture
// taken through the frame gate down to 1280 × 720; and a 1280 × 720 photo rendered to its PNG.
#include "BenchFailure.h"

#include "TALVORN/devices/camera/CameraCaptureEngine.h"
#include "TALVORN/devices/camera/CameraSnapshotRenderer.h"
#include "TALVORN/devices/displays/DisplayInventoryReader.h"
#include "platform/camera/CameraSystem.h"
#include "platform/displays/DisplayServerRandr.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>

#include <benchmark/benchmark.h>
#include <xcb/randr.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using namespace std::chrono_literals;
using talvorn::bench::endRun;

constexpr int modeCount = 1024;

// Xvfb at 3840 × 2160, numbered by the server itself, killed when the program ends; it keeps the
// modes added when their client disconnects (-noreset).
class BenchXServer {
public:
    BenchXServer() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            endRun("Xvfb is not installed");
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                               QStringLiteral("0"), QStringLiteral("3840x2160x24"), QStringLiteral("-nolisten"),
                               QStringLiteral("tcp"), QStringLiteral("-noreset")});
        if (!m_process.waitForStarted(5000))
            endRun("Xvfb did not start");
        QByteArray written;
        const QDeadlineTimer deadline(10000);
        while (!written.contains('\n') && !deadline.hasExpired() && m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
            written += m_process.readAllStandardOutput();
        }
        bool number = false;
        const int display = written.trimmed().toInt(&number);
        if (!number)
            endRun("Xvfb did not say which display it took within 10 seconds");
        m_display = QStringLiteral(":%1").arg(display);
    }
    ~BenchXServer() {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    const QString& display() const { return m_display; }

private:
    QProcess m_process;
    QString m_display;
};

// Adds `count` modes with real timings to the server's one output, as `xrandr --newmode` and
// `--addmode` would, in one round of requests.
void addModes(const QString& display, int count) {
    xcb_connection_t* c = xcb_connect(display.toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(c))
        endRun("the benchmark's X server took no connection");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_randr_get_screen_resources_current_reply_t* resources =
        xcb_randr_get_screen_resources_current_reply(c, xcb_randr_get_screen_resources_current(c, root), nullptr);
    if (!resources || xcb_randr_get_screen_resources_current_outputs_length(resources) < 1)
        endRun("the benchmark's X server reports no output");
    const xcb_randr_output_t output = xcb_randr_get_screen_resources_current_outputs(resources)[0];
    free(resources);
    for (int i = 0; i < count; ++i) {
        const auto width = quint16(640 + (i % 64) * 40);
        const auto height = quint16(480 + (i / 64) * 40);
        const QByteArray name = QStringLiteral("%1x%2_bench%3").arg(width).arg(height).arg(i).toLatin1();
        xcb_randr_mode_info_t info{};
        info.width = width;
        info.height = height;
        info.hsync_start = quint16(width + 48);
        info.hsync_end = quint16(width + 80);
        info.htotal = quint16(width + 160);
        info.vsync_start = quint16(height + 3);
        info.vsync_end = quint16(height + 8);
        info.vtotal = quint16(height + 30);
        // 60 Hz from the timings, plus a little per mode so no two rates are alike.
        info.dot_clock = quint32(double(info.htotal) * info.vtotal * (60.0 + i / 1000.0));
        info.name_len = quint16(name.size());
        xcb_randr_create_mode_reply_t* created =
            xcb_randr_create_mode_reply(c, xcb_randr_create_mode(c, root, info, quint32(name.size()), name.constData()), nullptr);
        if (!created) {
            std::fprintf(stderr, "mode %d not created\n", i);
            endRun("the server refused to create a mode");
        }
        xcb_generic_error_t* refused = xcb_request_check(c, xcb_randr_add_output_mode_checked(c, output, created->mode));
        free(created);
        if (refused) {
            std::fprintf(stderr, "mode %d: X error %d\n", i, int(refused->error_code));
            free(refused);
            endRun("the server refused to add a mode to its output");
        }
    }
    xcb_disconnect(c);
}

BenchXServer& server() {
    static BenchXServer* x = [] {
        auto* made = new BenchXServer;
        addModes(made->display(), modeCount);
        std::atexit([] { delete x; });
        return made;
    }();
    return *x;
}

// The display server's own read: outputs, modes with their timings, EDID, monitors, DPMS.
void BM_DisplayTopologyRead(benchmark::State& state) {
    talvorn::platform::DisplayServerRandr randr(server().display());
    for (auto _ : state) {
        auto topology = randr.readTopology();
        if (!topology)
            endRun("the topology read failed");
        if (topology->modes.size() < modeCount) {
            std::fprintf(stderr, "%lld modes read\n", static_cast<long long>(topology->modes.size()));
            endRun("the read saw fewer modes than were added");
        }
        benchmark::DoNotOptimize(topology);
    }
    state.counters["modes"] = double(randr.readTopology()->modes.size());
}
BENCHMARK(BM_DisplayTopologyRead)->Unit(benchmark::kMillisecond);

// The inventory read the Displays page waits on: the topology turned into records with every mode's
// size, rate and flags, at its limit of 1,024 modes.
void BM_DisplayInventoryRead1024Modes(benchmark::State& state) {
    talvorn::platform::DisplayServerRandr randr(server().display());
    talvorn::DisplayInventoryReader reader(randr);
    const auto cancel = std::make_shared<std::atomic_bool>(false);
    qsizetype modes = 0;
    for (auto _ : state) {
        auto snapshot = reader.readNow({}, cancel);
        if (!snapshot || snapshot->displays.isEmpty())
            endRun("the inventory read failed");
        modes = snapshot->displays.front().modes.size();
        benchmark::DoNotOptimize(snapshot);
    }
    if (modes != talvorn::DisplayInventoryReader::modeLimit)
        endRun("the inventory read did not list 1,024 modes");
    state.counters["modes"] = double(modes);
}
BENCHMARK(BM_DisplayInventoryRead1024Modes)->Unit(benchmark::kMillisecond);

// The peer: `xrandr --verbose` on the same server, process start included, as a user runs it.
void BM_XrandrVerbose(benchmark::State& state) {
    const QString xrandr = QStandardPaths::findExecutable(QStringLiteral("xrandr"));
    if (xrandr.isEmpty())
        endRun("xrandr is not installed");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), server().display());
    for (auto _ : state) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(xrandr, {QStringLiteral("--verbose")});
        if (!process.waitForFinished(10000) || process.exitCode() != 0)
            endRun("xrandr --verbose failed or took over 10 seconds");
        benchmark::DoNotOptimize(process.readAllStandardOutput());
    }
}
BENCHMARK(BM_XrandrVerbose)->Unit(benchmark::kMillisecond);

QImage cameraPicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(30, 60, 90));
    gradient.setColorAt(1, QColor(220, 180, 140));
    painter.fillRect(image.rect(), gradient);
    for (int i = 0; i < 40; ++i)
        painter.fillRect(QRect((i * 97) % width, (i * 53) % height, 120, 80), QColor::fromHsv((i * 37) % 360, 160, 200));
    return image;
}

// One 1920 × 1080 picture through the frame gate: paced, size-checked, scaled to 1280 × 720, RGBA8 sRGB.
void BM_CameraFrame1080pTo720p(benchmark::State& state) {
    const QImage picture = cameraPicture(1920, 1080);
    const talvorn::platform::CameraBuffer buffer{true, 1920, 1080, [picture] { return picture; }};
    std::chrono::nanoseconds now = 10s;
    for (auto _ : state) {
        std::chrono::nanoseconds last = now - 1s;
        std::optional<talvorn::CameraFrame> frame = talvorn::CameraCaptureEngine::takeBuffer(buffer, now, last);
        if (!frame || frame->image.size() != QSize(1280, 720))
            endRun("the frame gate did not hand out a 1280 × 720 picture");
        benchmark::DoNotOptimize(frame);
        now += 67ms;
    }
}
BENCHMARK(BM_CameraFrame1080pTo720p)->Unit(benchmark::kMillisecond);

// A 1280 × 720 live picture rendered to the photo's PNG, mirrored as the page takes it by default.
void BM_CameraPhotoPNG(benchmark::State& state) {
    const talvorn::CameraFrame frame{cameraPicture(1280, 720).convertToFormat(QImage::Format_RGBA8888), 0ns};
    qint64 bytes = 0;
    for (auto _ : state) {
        talvorn::CameraSnapshotOutcome photo = talvorn::CameraSnapshotRenderer::renderNow(frame, true);
        if (!photo)
            endRun("the photo did not render");
        bytes = photo->png.size();
        benchmark::DoNotOptimize(photo);
    }
    state.counters["pngBytes"] = double(bytes);
}
BENCHMARK(BM_CameraPhotoPNG)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // QImage and QProcess want an application object; no display is opened here.
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
