// The clipboard picker's opening on a real X server, over a library of 1,100 records (1,000 history and
// 100 favorites, texts of about 3 kB): from the press of its shortcut, typed through XTest by another
// client, through the grab on our shared connection, until the panel is mapped, exposed and painted with
// its list. Runs under scripts/bench-picker, which starts a private Xvfb with openbox.
#include "bench/BenchEventLoop.h"
#include "BenchFailure.h"
#include "TALVORN/shortcuts/GlobalShortcutRegistry.h"
#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "TALVORN/clipboard/controller/ClipboardPasteboard.h"
#include "TALVORN/clipboard/picker/ClipboardPickerController.h"
#include "TALVORN/clipboard/picker/ClipboardPickerPanel.h"
#include "TALVORN/clipboard/picker/ClipboardPickerView.h"
#include "TALVORN/clipboard/store/ClipboardDate.h"
#include "TALVORN/clipboard/store/ClipboardFileStore.h"
#include "TALVORN/clipboard/store/ClipboardProcessor.h"
#include "TALVORN/files/shelf/ShelfFileAccess.h"
#include "platform/hotkeys/HotKeysXcb.h"
#include "platform/pasteboard/PasteboardXcb.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeKeySender.h"
#include "platform/x11/XcbEventDispatcher.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

namespace {

using namespace talvorn;

using bench::processUntil;

// The user's keyboard: XTest on a connection of its own, as xdotool would type.
class Typist final {
public:
    // A null display name makes xcb use DISPLAY. The symbol table is built from the connection, so
    // m_connection has to stay declared before m_symbols.
    Typist()
        : m_connection(xcb_connect(nullptr, nullptr))
        , m_symbols(xcb_key_symbols_alloc(m_connection))
    {
    }
    ~Typist()
    {
        // The table refers to the connection, so it is freed first.
        xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_connection);
    }
    // A copy would free the same table and close the same connection a second time.
    Typist(const Typist&) = delete;
    Typist& operator=(const Typist&) = delete;

    // Presses the keys in order and releases them in reverse, as fingers do.
    bool chord(std::initializer_list<xcb_keysym_t> symbols)
    {
        // All keycodes are looked up before anything is pressed. A symbol missing from the
        // keyboard map thus returns false with no key left held down.
        std::vector<xcb_keycode_t> codes;
        for (const xcb_keysym_t symbol : symbols) {
            xcb_keycode_t* found = xcb_key_symbols_get_keycode(m_symbols, symbol);
            if (!found)
                return false;
            // A symbol can sit on several keys; the first one found is used. The array is
            // allocated by the library and belongs to the caller, hence the free.
            codes.push_back(found[0]);
            free(found);
        }
        for (const xcb_keycode_t code : codes)
            xcb_test_fake_input(m_connection, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        std::for_each(codes.rbegin(), codes.rend(), [this](xcb_keycode_t code) {
            xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        });
        // xcb only queues requests, so without the flush the keystrokes could stay in the client's
        // buffer. Presses and releases go out together: the keys are released without waiting for
        // the panel.
        xcb_flush(m_connection);
        return true;
    }

private:
    xcb_connection_t* m_connection;
    xcb_key_symbols_t* m_symbols;
};

// 1,000 history texts and 100 favorites, saved where the controller loads from.
bool saveLibrary(const QString& folder)
{
    ClipboardLibrary library = ClipboardLibrary::makeNew();
    const QUuid favorites = library.collections.first().id;
    const double now = ClipboardDate::now();
    for (int i = 0; i < 1'100; ++i) {
        QString text = QStringLiteral("Record %1\n").arg(i);
        // Forty lines bring record 500 to 2,561 characters: 11 for its heading, ten lines of 63
        // and thirty of 64.
        for (int line = 0; line < 40; ++line)
            text += QStringLiteral("line %1 of record %2, some words to read through in the picker\n").arg(line).arg(i);
        const ClipboardPayload payload = ClipboardPayload::text(text);
        // Here a higher i means a newer record: record 0 lies 5,000 before now and record 1,099
        // lies 3,901 before it. The first 100 are the favorites.
        library.entries.append({QUuid::createUuid(), payload.defaultTitle(), payload, now - 5'000 + i, std::nullopt,
                                i < 100 ? std::optional(favorites) : std::nullopt});
    }
    // Folder, file name and image folder must match those of the store given to the controller, or
    // it would look for the library elsewhere.
    ClipboardFileStore store(folder, QStringLiteral("library.json"), std::nullopt, QStringLiteral("images"));
    const auto bytes = library.encoded(true);
    if (!bytes)
        return false;
    // Waits for the save, so the file is in place before the controller starts to load.
    const auto saved = store.save(*bytes, std::nullopt).result();
    return saved.has_value();
}

// The set-up order matters: the library is saved, loaded into the controller, then the picker and
// its panel are built, and only then is the shortcut registered. With a fixed iteration count this
// function runs once per repetition, so each repetition builds all of it again.
void pickerShortcutUntilShown(benchmark::State& state)
{
    auto x = platform::XcbEventDispatcher::open();
    auto board = platform::PasteboardXcb::open();
    if (!x || !board) {
        bench::endRun("No X server answers; run under Xvfb with a window manager.");
    }
    // Deletes the folder when it goes out of scope. Being declared before the controller, it
    // outlasts the store that works in it.
    QTemporaryDir folder;
    if (!saveLibrary(folder.path())) {
        bench::endRun("The library could not be saved.");
    }
    platform::FakeDefaults defaults;
    ClipboardPreferences preferences;
    preferences.maximumItems = 1'000;
    preferences.keepsHistoryAfterRestart = true;
    defaults.setValue(ClipboardPreferences::defaultsKey, preferences.toJson());
    ClipboardController clipboard(ClipboardController::Dependencies{
        defaults,
        std::make_shared<ClipboardFileStore>(folder.path(), QStringLiteral("library.json"), std::nullopt,
                                             QStringLiteral("images")),
        std::make_shared<ClipboardProcessor>(std::make_shared<ShelfFileAccess>()),
        std::make_unique<ClipboardPasteboard>(*board, [] { return std::optional<ClipboardForeground>(); }), *board,
        false, [] { return ClipboardDate::now(); }, {}});
    // The preferences and the saved library must both be in place by now, as the wait below
    // expects this call to lead to a loaded history.
    clipboard.setEnabled(true);
    // Loading is set-up, not measured: a loaded machine may take its time.
    if (!processUntil([&] { return clipboard.isReady(); }, 60'000) || clipboard.library().entries.size() != 1'100)
        bench::endRun("The library of 1,100 records did not load.");

    platform::HotKeysXcb hotKeys(*x);
    platform::FakeKeySender keys;
    // Breaks a circle: the picker needs a callback that shows the panel, the panel needs the view,
    // and the view needs the picker. The callback captures this pointer by reference, so it sees
    // the panel once it is assigned below.
    ClipboardPickerPanel* panel = nullptr;
    ClipboardPickerController picker(ClipboardPickerController::Dependencies{
        clipboard, defaults,
        std::make_unique<GlobalShortcutRegistry>(hotKeys, GlobalShortcutRegistry::signatureFrom("TVCL")), keys,
        *board, [] { return std::optional<ClipboardPickerController::Target>(); }, [](quint32) {},
        [](qint64) { return true; }, [](const QString& text) { return text; }, {},
        [&panel](bool shown) {
            // As the application shows it: placed, raised and given the keyboard.
            if (!shown) {
                panel->hide();
                return;
            }
            panel->move(ClipboardPickerController::placement(ClipboardPickerPlacement::center, {},
                                                             ClipboardPickerController::panelSize, std::nullopt));
            panel->show();
            panel->raise();
            panel->activateWindow();
        }});
    auto* view = new ClipboardPickerView(picker);
    // Declared after the picker and so destroyed before it, since the view inside was built on the
    // picker.
    ClipboardPickerPanel shownPanel(view);
    panel = &shownPanel;
    picker.setEnabled(true);
    // Comes after the panel pointer is set, because a shortcut that fired earlier would make the
    // callback go through a null pointer.
    picker.registerShortcuts();
    // Yields null if the view has no list; the shown condition tests for that, so the loop cannot
    // get past its first wait without one.
    const auto list = view->findChild<QListWidget*>();
    // The picker's own flag is not enough. The native window may not exist yet, hence the check on
    // windowHandle(), and it counts as exposed only once the window system reports it so. The list
    // must have rows too, or an empty panel would end the measurement.
    const auto shown = [&] {
        return picker.isShown() && panel->windowHandle() && panel->windowHandle()->isExposed() && list
               && list->count() > 0;
    };

    // Command+Control+V, the picker's own shortcut, as Super+Ctrl+V.
    Typist typist;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // The clock is already running, so sending the keys counts too. A key that cannot be typed
        // and a panel that fails to appear within 20 seconds both end the run.
        if (!typist.chord({0xffeb /* Super_L */, 0xffe3 /* Control_L */, 'v'}) || !processUntil(shown, 20'000))
            bench::endRun("The picker did not open on its shortcut.");
        QCoreApplication::processEvents(); // the first paint of the exposed panel
        // Manual time is given in seconds: 85,000,000 ns becomes 0.085 and is reported as 85 ms.
        // It is read before the picker closes, so closing is not measured.
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        picker.close();
        // Waits for the window to be gone. If it were still exposed, the next iteration could take
        // the old panel for a newly opened one.
        processUntil([&] { return !panel->windowHandle()->isExposed(); });
    }
    state.counters["records"] = double(clipboard.library().entries.size());
    // Safe to read here only because an iteration that got this far found the list present and
    // filled.
    state.counters["rows"] = double(list->count());
}
// Twenty openings in each of five repetitions make 100 in all, of which only the aggregates are
// printed. Manual time is needed because the loop body also closes the picker.
BENCHMARK(pickerShortcutUntilShown)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    // Widgets and the event loop need the application first. No platform is forced here, since a
    // grabbed shortcut and an exposed window call for a real X server.
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
