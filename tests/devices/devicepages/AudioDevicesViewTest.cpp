/*
 * Shows the audio devices page over the real controller, engines and monitor, with a fake sound
 * server underneath. A test fills `server`, hands it to the fake, and the controller reads it into
 * a snapshot that the page draws; clicks on the page travel the other way and end up in the fake's
 * call log. Reads finish later, so tests wait for settled() before they look at results. Whether
 * the page is opened before or after the first read matters, because a page that is already open
 * gets its first device selected by that read.
 */
#include "TALVORN/devices/devicepages/AudioDevicesView.h"

#include "TALVORN/devices/audio/AudioDeviceController.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitSearchField.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Empty.h"
#include "platform/testing/FakeAudioSystem.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/kit/KitShots.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Outputs get two channels and inputs one, which the table's channel columns show. Indexes are
// counted separately for outputs and inputs, so index 0 appears in both; the name tells devices
// apart and comes back as the uid in the page's selection.
platform::AudioSystem::ServerDevice device(bool output, quint32 index, QString name, QString description,
                                           QString bus = QStringLiteral("usb")) {
    platform::AudioSystem::ServerDevice d;
    d.output = output;
    d.index = index;
    d.name = std::move(name);
    d.description = std::move(description);
    d.bus = std::move(bus);
    d.channels = output ? 2 : 1;
    d.sampleRate = 48000;
    return d;
}

struct AudioDevicesViewTest : ::testing::Test {
    void SetUp() override {
        server.devices = {device(true, 0, QStringLiteral("alsa_output.pci"), QStringLiteral("Speakers"), QStringLiteral("pci")),
                          device(true, 1, QStringLiteral("alsa_output.usb-DAC"), QStringLiteral("USB DAC")),
                          device(false, 0, QStringLiteral("alsa_input.pci"), QStringLiteral("Internal Microphone"), QStringLiteral("pci")),
                          device(false, 1, QStringLiteral("alsa_input.usb-headset"), QStringLiteral("Headset Microphone"))};
        server.defaultSink = QStringLiteral("alsa_output.pci");
        server.defaultSource = QStringLiteral("alsa_input.pci");
        audio.setServerDevices(server);
    }
    // Runs before the members are destroyed, so a test that stops on a failed ASSERT while reads
    // are held still lets them go on before the controller goes.
    ~AudioDevicesViewTest() override { audio.holdDeviceReads(false); }
    // Not part of SetUp(), since tests differ in whether the module is switched on before the page
    // exists.
    void open() {
        view = std::make_unique<AudioDevicesView>(AudioDevicesView::Dependencies{controller});
        view->resize(820, 1300);
        view->show();
    }
    // The device watch starts beside the first read and says so when it is in place: a page drawn
    // before that is drawn again under the test's hands, so both are waited for.
    bool settled() const { return controller.snapshot() && !controller.isBusy() && controller.isMonitoring(); }
    QStringList tableNames() const {
        QStringList names;
        for (int row = 0; row < view->table()->rowCount(); ++row)
            names << view->table()->item(row, 0)->text();
        return names;
    }
    // Gives an empty string both for a missing widget and for one that is hidden in the page, so a
    // match with real text also proves that it is shown.
    QString text(const char* name) const {
        // Rows added to a shown page show on the next turn of the event loop.
        QCoreApplication::processEvents();
        if (auto* k = view->findChild<KitText*>(QString::fromLatin1(name)))
            return k->isVisibleTo(view.get()) ? k->text() : QString();
        auto* l = view->findChild<QLabel*>(QString::fromLatin1(name));
        return l && l->isVisibleTo(view.get()) ? l->text() : QString();
    }
    void search(const QString& query) {
        // Typing adds to what is there: without the clearing, "usb-DAC" after "HEADSET" would
        // search for "HEADSETusb-DAC". An empty query therefore only clears.
        if (!view->search()->text().isEmpty())
            view->search()->clearButton()->click();
        if (!query.isEmpty())
            QTest::keyClicks(view->search()->lineEdit(), query);
    }
    void shot(const QString& name) const {
        testing::waitUntil([] { return false; }, 50);
        KitEnvironment::setAppearance(view.get(), testing::lightAppearance());
        testing::writeShot(*view, name);
    }

    platform::AudioSystem::ServerDevices server;
    platform::FakeAudioSystem audio;
    platform::FakeDefaults defaults;
    // Built from the members above and used by the view below, so the reverse order of destruction
    // takes the view down first and the fake only after the controller.
    AudioDeviceController controller{std::make_shared<AudioDeviceEngine>(std::make_shared<AudioServerHardware>(audio)),
                                     std::make_shared<MicrophoneMuteEngine>(std::make_shared<MicrophoneMuteHardware>(audio)),
                                     std::make_shared<AudioDeviceMonitor>(audio), &defaults};
    std::unique_ptr<AudioDevicesView> view;
};

TEST_F(AudioDevicesViewTest, OffItShowsOnlyWhyAndOnTheDefaultsTheTableAndTheFoldedExplanations) {
    open();
    EXPECT_TRUE(view->findChild<V2Empty*>(QStringLiteral("audioDevicesOff"))->isVisibleTo(view.get()));
    EXPECT_FALSE(view->table()->isVisibleTo(view.get()));
    shot(QStringLiteral("audio-devices-off"));

    // Held, or a quick read may end before the page is looked at.
    audio.holdDeviceReads(true);
    controller.setEnabled(true);
    ASSERT_TRUE(controller.isBusy()) << "the first read runs";
    EXPECT_TRUE(view->findChild<QAbstractButton*>(QStringLiteral("cancelDevices"))->isVisibleTo(view.get()));
    EXPECT_FALSE(view->findChild<V2Empty*>(QStringLiteral("audioDevicesUnavailable"))->isVisibleTo(view.get()))
        << "nothing is assumed while the first read runs";
    shot(QStringLiteral("audio-devices-busy"));
    audio.holdDeviceReads(false);
    ASSERT_TRUE(testing::waitUntil([this] { return settled(); }));
    EXPECT_FALSE(view->findChild<QAbstractButton*>(QStringLiteral("cancelDevices"))->isVisibleTo(view.get()));

    QStringList routes;
    for (QLabel* label : view->findChild<QWidget*>(QStringLiteral("defaultRoutes"))->findChildren<QLabel*>())
        routes << label->text();
    EXPECT_EQ(routes, (QStringList{QStringLiteral("Speakers"), QStringLiteral("Internal Microphone"), QStringLiteral("Speakers")}))
        << "app output, input, and system sounds, which follow the output here";
    EXPECT_EQ(text("deviceCount"), QStringLiteral("4 devices"));
    EXPECT_EQ(tableNames().size(), 4);
    ASSERT_TRUE(view->selection()) << "the first read after an empty page selects its first device";
    EXPECT_EQ(*view->selection(), controller.snapshot()->devices.first().uid);
    // device() gives a single channel to inputs only, so the 1 means that a microphone heads the
    // table although the server lists the speakers first.
    EXPECT_EQ(view->table()->item(0, 2)->text(), QStringLiteral("1"));
    EXPECT_EQ(view->table()->item(0, 4)->text(), QStringLiteral("Available"));

    auto* paragraphs = view->findChild<QWidget*>(QStringLiteral("audioRoutingParagraphs"));
    EXPECT_FALSE(paragraphs->isVisibleTo(view.get())) << "the explanations start folded";
    view->routingDetails()->click();
    EXPECT_TRUE(paragraphs->isVisibleTo(view.get()));
    shot(QStringLiteral("audio-devices-on"));
}

TEST_F(AudioDevicesViewTest, TheSelectedRowShowsItsDetailsAndMakesItTheDefault) {
    // Switched on before the page opens, so the read that would select the first device is already
    // over.
    controller.setEnabled(true);
    ASSERT_TRUE(testing::waitUntil([this] { return settled(); }));
    open();
    EXPECT_FALSE(view->selection()) << "no selection on first display, even with devices listed";
    EXPECT_FALSE(view->detail()->isVisibleTo(view.get()));
    // The table has an order of its own, so the row is looked up by name; indexOf() gives -1 for a
    // missing one, which the next line catches.
    const int usbRow = int(tableNames().indexOf(QStringLiteral("USB DAC")));
    ASSERT_GE(usbRow, 0);
    view->table()->selectRow(usbRow);
    ASSERT_TRUE(view->selectedDevice());
    EXPECT_EQ(text("detailName"), QStringLiteral("USB DAC"));
    EXPECT_TRUE(AudioDevicesView::detailCaption(*view->selectedDevice()).endsWith(QStringLiteral(" Hz")));
    auto* output = view->findChild<QAbstractButton*>(QStringLiteral("makeDefaultOutput"));
    auto* input = view->findChild<QAbstractButton*>(QStringLiteral("makeDefaultInput"));
    EXPECT_TRUE(output->isEnabled());
    EXPECT_FALSE(input->isEnabled()) << "an output can't record";
    shot(QStringLiteral("audio-devices-detail"));

    output->click();
    ASSERT_TRUE(testing::waitUntil([this] { return settled(); }));
    // Filtering leaves other calls out of the comparison. Exactly one change must reach the
    // server, and it must carry the sink's name, not its description.
    EXPECT_EQ(audio.calls().filter(QStringLiteral("setDefault")), QStringList{QStringLiteral("setDefault output alsa_output.usb-DAC")});
    EXPECT_EQ(view->selection(), QStringLiteral("alsa_output.usb-DAC")) << "the list did not change, the selection stays";
    // The buttons are looked up afresh after each change, as the detail may have been built anew
    // by the read.
    EXPECT_FALSE(view->findChild<QAbstractButton*>(QStringLiteral("makeDefaultOutput"))->isEnabled()) << "it is the default now";

    view->findChild<QAbstractButton*>(QStringLiteral("preferForOutput"))->click();
    ASSERT_TRUE(testing::waitUntil([this] { return controller.preferences().outputs.size() == 1; }));
    EXPECT_FALSE(view->findChild<QAbstractButton*>(QStringLiteral("preferForOutput"))->isEnabled()) << "listed once";
    QStringList entries;
    for (KitText* line : view->findChild<QWidget*>(QStringLiteral("preferredOutput"))->findChildren<KitText*>())
        entries << line->text();
    EXPECT_TRUE(entries.contains(QStringLiteral("1. USB DAC"))) << entries.join(QLatin1Char('|')).toStdString();

    // Unplugged: the next read moves the selection to the first device.
    server.devices.removeAt(1);
    server.defaultSink = QStringLiteral("alsa_output.pci");
    // The fake takes the whole set at once, so the missing DAC and a default that still exists
    // arrive together.
    audio.setServerDevices(server);
    controller.refreshNow();
    // The size is part of the wait because settled() alone can already be true for the old
    // snapshot of four devices.
    ASSERT_TRUE(testing::waitUntil([this] { return settled() && controller.snapshot()->devices.size() == 3; }));
    ASSERT_TRUE(view->selection());
    EXPECT_EQ(*view->selection(), controller.snapshot()->devices.first().uid);
}

TEST_F(AudioDevicesViewTest, TheSearchFiltersByAnyFieldAndSaysWhatItHides) {
    controller.setEnabled(true);
    ASSERT_TRUE(testing::waitUntil([this] { return settled(); }));
    open();
    view->table()->selectRow(0);
    // Kept as a copy, since the searches below take the row out of the table for a while.
    const QString selected = *view->selection();
    search(QStringLiteral("HEADSET"));
    EXPECT_EQ(tableNames(), QStringList{QStringLiteral("Headset Microphone")}) << "case ignored";
    EXPECT_EQ(text("showingCaption"), QStringLiteral("Showing 1 of 4 devices. Input and output columns show channel counts."));
    // The device's name is "USB DAC" with a space, so it is the uid alsa_output.usb-DAC that
    // matches this query.
    search(QStringLiteral("usb-DAC"));
    EXPECT_EQ(tableNames(), QStringList{QStringLiteral("USB DAC")}) << "part of a UID matches";
    search(QStringLiteral("nothing like it"));
    EXPECT_TRUE(tableNames().isEmpty());
    EXPECT_EQ(text("deviceCount"), QStringLiteral("4 devices")) << "the header counts every device";
    EXPECT_EQ(text("noDevices"), QStringLiteral("No devices match this search."));
    search(QString());
    EXPECT_EQ(view->selection(), selected) << "clearing the search brings the selection back";
    EXPECT_TRUE(view->detail()->isVisibleTo(view.get()));

    controller.setEnabled(false);
    EXPECT_FALSE(view->selection()) << "turning the module off clears the selection";
    EXPECT_TRUE(view->search()->text().isEmpty()) << "and the search";

    // Queries are not trimmed: neither "Lone" nor "x" holds a blank, so nothing is left, whereas
    // an empty query filters nothing.
    AudioDeviceSnapshot one;
    AudioDeviceRecord lone;
    lone.uid = QStringLiteral("x");
    lone.name = QStringLiteral("Lone");
    one.devices = {lone};
    EXPECT_EQ(AudioDevicesView::filtered(one, QStringLiteral(" ")).size(), 0) << "a blank is a query of its own";
    // The rate is optional, and without one the caption ends in words where the USB DAC above
    // ended in Hz.
    lone.sampleRate.reset();
    EXPECT_TRUE(AudioDevicesView::detailCaption(lone).endsWith(QStringLiteral(" · Sample rate unavailable")));
}

} // namespace
} // namespace talvorn
