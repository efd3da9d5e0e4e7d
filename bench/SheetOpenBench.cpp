// First paint of the heaviest sheets on a real X server: from the click on what opens a sheet in the
// main window until the sheet's window is mapped and the server shows its body painted. The main window
// holds every page over fakes of the platform, as the application builds them. Runs under
// scripts/bench-sheets, which starts a private Xvfb with openbox; prints the median of each sheet and
// fails when one is over 100 ms.
#include "bench/BenchEventLoop.h"
#include "TALVORN/kit/KitStyle.h"
#include "TALVORN/kit/V3Page.h"
#include "TALVORN/kit/V3SectionMenu.h"
#include "TALVORN/kit/V3SheetFrame.h"
#include "TALVORN/shell/mainwindow/DestinationPage.h"
#include "TALVORN/shell/mainwindow/MainWindowView.h"
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/model/LocalSettingsStore.h"
#include "platform/Platform.h"
#include "platform/testing/FakeAccessibilityTrust.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeHotKeys.h"
#include "platform/testing/FakeKeyboardState.h"
#include "platform/testing/FakeNotifications.h"
#include "platform/testing/FakeProcessLauncher.h"
#include "platform/testing/FakeRunningApplications.h"
#include "platform/testing/FakeTrash.h"
#include "platform/power/Power.h"
#include "platform/testing/FakePower.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeKeepAwake.h"
#include "platform/testing/FakePowerEvents.h"
#include "platform/testing/FakePowerSource.h"
#include "platform/testing/FakeProcessExits.h"
#include "platform/testing/FakeSystemReadings.h"
#include "platform/testing/FakeUserProcesses.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMainWindow>
#include <QMouseEvent>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using namespace talvorn;

// Odd, so that the middle of the sorted times is a real measurement: index 9 / 2 = 4, the fifth of
// nine. The loop below opens each sheet once more than this.
constexpr int repetitions = 9;
// Compared with whole milliseconds that are already cut down, so a median of 100.9 ms counts as
// 100 and passes. The limit is also written out in the text of the result line, which has to
// change with it.
constexpr qint64 budgetMilliseconds = 100;

// The default limit is the "10 s" the failure message names. A condition that stays false turns
// the call into a plain wait that keeps events running, which is how the pauses below are made.
bool processUntil(const std::function<bool()>& done, int milliseconds = 10'000) {
    return bench::processUntil(done, milliseconds);
}

// Whether the server shows the sheet drawn: its title's ink in the header and the colours of a body
// (surface, cards, text) below it. A window the server has not been given pixels for is one colour.
bool serverShowsSheet(QWidget& window) {
    // Read back from the X server, not rendered from the widget, so drawing that has not reached
    // the server does not count.
    const QImage image = window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    // This also catches a failed grab, whose image has no size. The header scan reads down to row
    // 49 without a check of its own and relies on this minimum height.
    if (image.height() < 120 || image.width() < 120)
        return false;
    int ink = 0;
    // Only the title's corner is scanned, columns 10 to 299 at most. Dark pixels count as ink, so
    // the test needs a dark title on a light header.
    for (int y = 10; y < 50; ++y)
        for (int x = 10; x < std::min(image.width(), 300); ++x)
            ink += image.pixelColor(x, y).lightness() < 110 ? 1 : 0;
    QSet<QRgb> colours;
    // Every eighth pixel each way is enough and keeps the poll short. The mask drops the low four
    // bits of each channel, so near shades count once: 0xfafafa and 0xf5f5f5 both become 0xf0f0f0.
    for (int y = 80; y < image.height() - 10; y += 8)
        for (int x = 10; x < image.width() - 10; x += 8)
            colours.insert(image.pixel(x, y) & 0xf0f0f0);
    return ink >= 20 && colours.size() >= 4;
}

// Both events are delivered directly, not queued, so whatever the button does on a click has run
// by the time this returns.
void click(QAbstractButton& button) {
    const QPoint centre = button.rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, centre, button.mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // The set of held buttons is empty here because Qt reports the state after the release.
    QMouseEvent release(QEvent::MouseButtonRelease, centre, button.mapToGlobal(centre), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&button, &press);
    QApplication::sendEvent(&button, &release);
}

// What opens one sheet: a page, and the button on it (or in its section menu) that a user clicks.
struct Sheet {
    const char* name;
    TalvornDestination destination;
    // Gives null while the button is not there yet, so callers can poll it, and is asked again
    // after every opening.
    std::function<QAbstractButton*(V3Page&)> opener;
};

// The text must match exactly. Hidden buttons with the same title are passed over, and the first
// match in child order wins.
QAbstractButton* buttonTitled(QWidget& root, const QString& title) {
    for (QAbstractButton* button : root.findChildren<QAbstractButton*>())
        if (button->text() == title && button->isVisibleTo(root.window()))
            return button;
    return nullptr;
}

// Entries and their buttons are paired by position. The double bound keeps the index valid while
// the two lists differ in length; an id without a row gives null, as a missing menu does.
QAbstractButton* menuEntry(V3Page& page, const QString& id) {
    if (!page.sectionMenu())
        return nullptr;
    const QList<V3SectionItem>& items = page.sectionMenu()->items();
    const QList<QAbstractButton*> rows = page.sectionMenu()->rows();
    for (qsizetype i = 0; i < items.size() && i < rows.size(); ++i)
        if (items[i].id == id)
            return rows[i];
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    // Has to come before the application object, which loads its platform plugin on construction.
    // It overrides the caller's setting because the check reads pixels from an X server.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    // In the look the program starts with, so stock controls cost what they cost there.
    KitStyle::apply(application);
    // Declared first so that it is destroyed last: the window, the model and the platform built on
    // this folder's paths are gone before it is deleted.
    QTemporaryDir folder;

    platform::Platform platform;
    platform.paths = platform::Paths::under(folder.path());
    platform.defaults = std::make_shared<platform::FakeDefaults>(QVariantMap{});
    platform.runningApplications = std::make_unique<platform::FakeRunningApplications>();
    platform.processLauncher = std::make_unique<platform::FakeProcessLauncher>();
    platform.keyboardState = std::make_unique<platform::FakeKeyboardState>();
    platform.hotKeys = std::make_unique<platform::FakeHotKeys>();
    platform.accessibilityTrust = std::make_unique<platform::FakeAccessibilityTrust>();
    platform.notifications = std::make_unique<platform::FakeNotifications>();
    platform.trash = std::make_unique<platform::FakeTrash>();
    platform::Power power = platform::fakePower();
    platform.power = std::make_unique<platform::Power>(std::move(power));
    AppModel model(AppModel::Dependencies{
        .settingsStore = LocalSettingsStore::standard(platform.defaults),
        .platform = platform,
        .safeMode = std::nullopt,
        .frontmostWindowProvider = [] { return std::optional<WindowSnapshot>(); },
        .fansReadable = false,
    });

    // Switched on before the view is built, since the sheets measured are on the keepAwake and
    // battery pages.
    model.setModuleEnabled(TalvornModule::awake, true);
    model.setModuleEnabled(TalvornModule::battery, true);
    processUntil([] { return false; }, 200);

    QMainWindow window;
    auto* view = new MainWindowView(model);
    // The window takes ownership of the view, so nothing deletes it here.
    window.setCentralWidget(view);
    window.resize(1100, 720);
    window.show();
    if (!processUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); })) {
        std::fprintf(stderr, "talvorn_sheet_bench: the main window was never shown.\n");
        return 1;
    }

    const Sheet sheets[] = {
        {"Stay Awake, Until a time", TalvornDestination::keepAwake,
         [](V3Page& page) { return buttonTitled(page, QStringLiteral("Until a time")); }},
        {"Battery History", TalvornDestination::battery,
         [](V3Page& page) { return menuEntry(page, QStringLiteral("history")); }},
        {"Stay Awake Automatically", TalvornDestination::keepAwake,
         [](V3Page& page) { return menuEntry(page, QStringLiteral("rules")); }},
    };
    // A slow sheet only clears this flag and the rest are still measured, while a sheet that
    // cannot be opened or painted ends the run at once.
    bool allWithin = true;
    for (const Sheet& sheet : sheets) {
        view->router().showDestination(sheet.destination);
        V3Page* page = nullptr;
        QAbstractButton* opener = nullptr;
        // The result is not needed: the last poll leaves its findings in `page` and `opener`, and
        // a null `opener` means the time ran out.
        processUntil([&] {
            // The page shown now; the one before may still wait for its deferred delete.
            QWidget* shown = view->destinationPage();
            page = shown ? shown->findChild<V3Page*>() : nullptr;
            opener = page && page->isVisible() ? sheet.opener(*page) : nullptr;
            return opener != nullptr;
        });
        if (!opener) {
            QStringList ids;
            if (page)
                for (const V3SectionItem& item : page->sections())
                    ids << item.id;
            std::fprintf(stderr, "talvorn_sheet_bench: nothing opens %s (menu %s; entries %s).\n", sheet.name,
                         page && page->sectionMenu() ? "shown" : "missing", qPrintable(ids.join(QLatin1Char(' '))));
            return 1;
        }
        std::vector<qint64> times;
        qint64 firstOpening = 0;
        // Ten rounds: round 0 goes to `firstOpening`, rounds 1 to 9 to `times`.
        for (int i = 0; i < repetitions + 1; ++i) {
            QElapsedTimer timer;
            // Started before the click, so the work done inside the click handler is part of the
            // figure.
            timer.start();
            click(*opener);
            QWidget* sheetWindow = nullptr;
            const bool painted = processUntil([&] {
                // Looked up on every poll because the frame may not exist yet. The cheap checks
                // come first, since each grab of the window runs inside the measured time.
                V3SheetFrame* frame = page->sheetFrame();
                sheetWindow = frame ? frame->window() : nullptr;
                return sheetWindow && sheetWindow->windowHandle() && sheetWindow->windowHandle()->isExposed() &&
                       serverShowsSheet(*sheetWindow);
            });
            const qint64 elapsed = timer.elapsed();
            if (!painted) {
                std::fprintf(stderr, "talvorn_sheet_bench: %s was not painted within 10 s (%s).\n", sheet.name,
                             !page->sheetFrame()                     ? "no sheet opened"
                             : !sheetWindow->windowHandle()->isExposed() ? "its window was never exposed"
                                                                         : "the server never showed its body");
                // The variable's value is the file that receives what the server showed; its
                // suffix picks the image format.
                if (sheetWindow && qEnvironmentVariableIsSet("TALVORN_SHEET_BENCH_KEEP"))
                    sheetWindow->screen()->grabWindow(sheetWindow->winId()).save(qEnvironmentVariable("TALVORN_SHEET_BENCH_KEEP"));
                return 1;
            }
            // The first opening also loads what every later one shares: reported, not in the median.
            if (i > 0)
                times.push_back(elapsed);
            else
                firstOpening = elapsed;
            page->setSheet(std::nullopt);
            processUntil([&] { return !sheetWindow->isVisible(); });
            // A further 50 ms of events after the timer was read, so work left over from closing
            // does not fall into the next opening.
            processUntil([] { return false; }, 50);
            // Asked for again because the button clicked before may have been replaced in the
            // meantime.
            opener = sheet.opener(*page);
            if (!opener) {
                std::fprintf(stderr, "talvorn_sheet_bench: %s cannot be opened again.\n", sheet.name);
                return 1;
            }
        }
        // Sorting also puts the fastest time at the front and the slowest at the back for the line
        // printed below.
        std::sort(times.begin(), times.end());
        const qint64 median = times[times.size() / 2];
        const bool within = median <= budgetMilliseconds;
        allWithin = allWithin && within;
        std::printf("%-28s first paint median %4lld ms (fastest %lld, slowest %lld; first opening %lld) %s\n",
                    sheet.name, static_cast<long long>(median), static_cast<long long>(times.front()),
                    static_cast<long long>(times.back()), static_cast<long long>(firstOpening),
                    within ? "" : "over 100 ms");
    }
    std::fflush(stdout);
    return allWithin ? 0 : 1;
}
