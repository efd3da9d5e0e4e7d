/*
 * Maps destinations to factories that build their page widgets, and answers whether a destination
 * has a page at all. The table is built on first use and kept for the rest of the run; lookups
 * scan it and return a pointer to the row. A factory receives the model and the router and passes
 * on references, pointers and callbacks into them, so both must outlive the page. Services the
 * platform may lack are checked here and reach the page as a null pointer, an empty function or a
 * callback that answers false.
 */
#include "TALVORN/app/mainwindow/DestinationPageRow.h"

#include "TALVORN/app/home/HomeView.h"
#include "TALVORN/app/mainwindow/NavigationRouter.h"
#include "TALVORN/app/mainwindow/PageHeader.h"
#include "TALVORN/app/model/AppModel.h"
#include "TALVORN/app/mainwindow/NavigationRouter.h"
#include "TALVORN/clipboard/cleanpaste/CleanPastePageV2.h"
#include "TALVORN/clipboard/page/ClipboardPageV2.h"
#include "TALVORN/clipboard/records/ClipboardPasteSequenceStatus.h"
#include "TALVORN/clipboard/records/ClipboardView.h"
#include "TALVORN/power/charge/ChargeControlController.h"
#include "TALVORN/power/charge/ChargeLimitSection.h"
#include "TALVORN/power/charge/NativeChargeLimitController.h"
#include "TALVORN/power/pages/BatteryPageV2.h"
#include "TALVORN/power/pages/KeepAwakePageV2.h"
#include "TALVORN/power/pages/SystemPageV2.h"
#include "TALVORN/windows/pages/WindowsPageV2.h"
#include "platform/Platform.h"
#include "platform/input/KeySender.h"
#include "platform/power/Power.h"

#include <QDir>
#include <QVBoxLayout>
#include <vector>

namespace talvorn {

// The rows live in a function-local static, so the span and pointers to its rows stay valid after
// the call. Factories run only after the table is complete, which lets the home page call
// hasDestinationPage, and so this function, while it is being built.
std::span<const DestinationPageRow> destinationPageRows() {
    // Each page adds its row here, in the destinations' declaration order, when it lands.
    static const std::vector<DestinationPageRow> rows{
        {TalvornDestination::home,
         [](AppModel& model, NavigationRouter& router) -> QWidget* {
             // Home alone has its header drawn by the window; the board scrolls beneath it.
             auto* page = new QWidget;
             page->setObjectName(QStringLiteral("homePage"));
             auto* column = new QVBoxLayout(page);
             column->setContentsMargins(0, 0, 0, 0);
             column->setSpacing(0);
             column->addWidget(new PageHeader(TalvornDestination::home));
             // The stretch of 1 gives the home view all the height the header leaves. It receives
             // hasDestinationPage as a function, so it asks this table rather than keeping a list
             // of its own.
             column->addWidget(new HomeView(model, router, model.interfaceSettings(), hasDestinationPage), 1);
             return page;
         }},
        {TalvornDestination::keepAwake,
         [](AppModel& model, NavigationRouter& router) -> QWidget* { return new KeepAwakePageV2(model, router); }},
        {TalvornDestination::battery,
         [](AppModel& model, NavigationRouter& router) -> QWidget* {
             ChargeControlController* charging = model.chargeControl();
             std::function<ChargeLimitSection*()> makeChargeLimit;
             // The section needs the charge controller and the power clock. If either is absent,
             // makeChargeLimit stays an empty function, which the page must test before calling.
             if (charging && model.platform().power && model.platform().power->clock) {
                 // The section is made when the page calls this, not now. `charging` is captured
                 // by value because the local pointer is gone by then, while the model and router
                 // are held by reference.
                 makeChargeLimit = [&model, &router, charging] {
                     return new ChargeLimitSection(ChargeLimitSection::Inputs{
                         *charging, model.makeNativeChargeLimit(), *model.platform().power->clock,
                         [&router] { router.setSection(PageSection::batteryCharging); },
                         ChargeLimitSection::desktopBatterySettings()});
                 };
             }
             return new BatteryPageV2(model, router, std::move(makeChargeLimit));
         }},
        {TalvornDestination::system,
         [](AppModel& model, NavigationRouter& router) -> QWidget* { return new SystemPageV2(model, router); }},
        {TalvornDestination::windows,
         [](AppModel& model, NavigationRouter& router) -> QWidget* { return new WindowsPageV2(model, router); }},
        {TalvornDestination::clipboard,
         [](AppModel& model, NavigationRouter& router) -> QWidget* {
             constexpr TalvornDestination page = TalvornDestination::clipboard;
             ClipboardController* clipboard = model.clipboard();
             // Without a clipboard on this platform the page has nothing to show but its title.
             if (!clipboard)
                 return new PageHeader(page);
             // Reached only with a controller, so it can be bound by reference. The controller and
             // the settings defaults are required here; the remaining dependencies are filled in
             // one by one below.
             ClipboardPageV2::Dependencies dependencies{*clipboard, *model.settingsStore().defaults()};
             dependencies.cleanPaste = &model.cleanPaste();
             dependencies.picker = &model.clipboardPicker();
             dependencies.setShortcutRecording = [&model](bool recording) { model.setShortcutRecording(recording); };
             // The key sender is looked up once, when the page is made, but its ability to post
             // keys is asked on every call. Without a sender the answer is false.
             dependencies.canPasteForUser = [keys = model.platform().keySender.get()] { return keys && keys->canPostKeys(); };
             dependencies.showCleanPaste = [&router] { router.showDestination(TalvornDestination::cleanPaste); };
             dependencies.importEnvironment = {QDir::homePath(), QDir::tempPath(), nullptr, {}, {}};
             dependencies.identity = model.platform().applicationIdentity.get();
             dependencies.makeRecordsView = [](ClipboardController& controller) -> QWidget* {
                 return new ClipboardView(controller);
             };
             dependencies.makeSequenceStatus = [](ClipboardPasteSequence& sequence) -> QWidget* {
                 return new ClipboardPasteSequenceStatus(sequence);
             };
             return new ClipboardPageV2(V3PageDestination{destinationName(page), destinationTitle(page),
                                                          destinationSymbol(page), destinationCategory(page)},
                                        std::move(dependencies));
         }},
        {TalvornDestination::cleanPaste,
         [](AppModel& model, NavigationRouter&) -> QWidget* {
             constexpr TalvornDestination page = TalvornDestination::cleanPaste;
             // Unlike the clipboard page, this one is built even without a clipboard controller;
             // only its picker is then null.
             return new CleanPastePageV2(
                 V3PageDestination{destinationName(page), destinationTitle(page), destinationSymbol(page),
                                   destinationCategory(page)},
                 CleanPastePageV2::Dependencies{
                     model.cleanPaste(), *model.settingsStore().defaults(), model.platform().applicationIdentity.get(), {},
                     [] { return QDateTime::currentDateTime(); }, model.clipboard() ? &model.clipboardPicker() : nullptr,
                     [&model](bool recording) { model.setShortcutRecording(recording); },
                     [keys = model.platform().keySender.get()] { return keys && keys->canPostKeys(); }});
         }},
    };
    return rows;
}

// Returns the first row for the destination, so a second row for the same one would never be
// reached. The pointer refers into the caller's rows and is valid only as long as they are.
const DestinationPageRow* findDestinationPageRow(std::span<const DestinationPageRow> rows,
                                                 TalvornDestination destination) {
    for (const DestinationPageRow& row : rows) {
        if (row.destination == destination)
            return &row;
    }
    return nullptr;
}

// A destination counts as having a page once its row is in the table, even if its factory falls
// back to a bare header, as the clipboard's does without a controller.
bool hasDestinationPage(TalvornDestination destination) {
    return findDestinationPageRow(destinationPageRows(), destination) != nullptr;
}

} // namespace talvorn
