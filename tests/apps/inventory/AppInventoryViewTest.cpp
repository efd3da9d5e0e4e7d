#include "TALVORN/apps/inventory/AppInventoryController.h"
#include "TALVORN/apps/inventory/AppInventoryView.h"
#include "TALVORN/apps/inventory/AppListRow.h"
#include "TALVORN/kit/KitSearchField.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Empty.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <gtest/gtest.h>

namespace talvorn {
namespace {
using namespace talvorn::testing;

InstalledApplication app(const QString& name, const QString& id, const QString& source, const QString& version = "1.0") {
    InstalledApplication made;
    made.url = QUrl::fromLocalFile("/usr/share/applications/" + id + ".desktop");
    made.name = name;
    made.version = made.build = version;
    made.bundleID = id;
    made.sourceHint = source;
    return made;
}

class OnceReader final : public AppInventoryReading {
public:
    std::optional<AppInventorySnapshot> scan(const QStringList&, const std::atomic<bool>& cancelled) override {
        gate.acquire();
        if (cancelled.load())
            return std::nullopt;
        return next;
    }
    AppInventorySnapshot next;
    QSemaphore gate;
};

// The texts of the empty states the page shows now.
QStringList emptyTexts(QWidget& page) {
    QStringList texts;
    // V2Empty has no meta-object of its own, so it is told apart by its C++ type.
    for (QWidget* widget : page.findChildren<QWidget*>())
        if (auto* empty = dynamic_cast<V2Empty*>(widget); empty && empty->isVisibleTo(&page))
            texts << empty->textView()->text();
    return texts;
}

class ViewFixture : public ::testing::Test {
protected:
    void SetUp() override {
        reader = std::make_shared<OnceReader>();
        reader->next.apps = {app("Files", "org.gnome.Nautilus", "System package (dpkg)", "43.2"),
                             app("Café Reader", "org.example.Reader", "Flatpak"),
                             app("Paint", "org.example.Paint", "Flatpak", "Unavailable"),
                             app("Terminal", "org.gnome.Terminal", "System package (dpkg)", "3.46")};
        reader->next.capturedAt = QDateTime::currentDateTimeUtc();
        reader->next.issues = {"broken.desktop: metadata unavailable.", "/home/u/Applications: folder unavailable."};
        AppInventoryController::Dependencies deps;
        deps.reader = reader;
        deps.copyText = [this](const QString& text) {
            copied = text;
            return true;
        };
        controller = std::make_unique<AppInventoryController>(std::move(deps));
    }
    void TearDown() override { reader->gate.release(4); }
    AppInventoryView& view() {
        if (!m_view) {
            m_view = std::make_unique<AppInventoryView>(AppInventoryView::Dependencies{
                *controller, [this](QWidget*, const QString& suggested) -> std::optional<QString> {
                    suggestedName = suggested;
                    return savePath;
                }});
            m_view->resize(720, 640);
            m_view->show();
        }
        return *m_view;
    }
    void scan() {
        ASSERT_TRUE(controller->refresh());
        reader->gate.release();
        ASSERT_TRUE(waitUntil([this] { return !controller->isScanning(); }, 30000)) << "the scan to end";
        view().setShow(AppInventoryView::Show::all);
    }
    QList<AppListRow*> rows() { return view().findChildren<AppListRow*>(); }

    std::shared_ptr<OnceReader> reader;
    std::unique_ptr<AppInventoryController> controller;
    QString copied;
    QString suggestedName;
    std::optional<QString> savePath;

private:
    std::unique_ptr<AppInventoryView> m_view;
};

TEST_F(ViewFixture, OffScanningAndFoundEachShowTheirPage) {
    EXPECT_EQ(emptyTexts(view()), QStringList{"Installed Apps is off. Turn it on to list the apps on this computer."});
    writeShot(view(), "installed-apps-off");
    controller->setEnabled(true);
    EXPECT_EQ(emptyTexts(view()), QStringList{"See what's installed: names, versions and where each one updates from."});

    ASSERT_TRUE(controller->refresh());
    EXPECT_EQ(emptyTexts(view()), QStringList{"Finding your apps\u2026"});
    writeShot(view(), "installed-apps-scanning");
    reader->gate.release();
    ASSERT_TRUE(waitUntil([this] { return !controller->isScanning(); }, 30000)) << "the scan to end";
    EXPECT_EQ(emptyTexts(view()), QStringList{"Check for updates to see which apps have a new version."});
    writeShot(view(), "installed-apps-updates");
    view().setShow(AppInventoryView::Show::all);

    QStringList names;
    for (AppListRow* row : rows())
        names << row->app().name;
    EXPECT_EQ(names, (QStringList{"Café Reader", "Files", "Paint", "Terminal"}));
    // The scan's own "Found …" is said by the summary, not repeated in the message line.
    EXPECT_TRUE(view().messageLine().isEmpty());
    EXPECT_EQ(AppListRow::detailLine(rows()[2]->app()), "org.example.Paint");
    EXPECT_EQ(AppListRow::detailLine(rows()[1]->app()), "43.2 \u00B7 org.gnome.Nautilus");
    auto* issues = view().findChild<QPushButton*>("issuesButton");
    ASSERT_NE(issues, nullptr);
    EXPECT_EQ(issues->text(), "2 apps couldn't be read");
    EXPECT_TRUE(emptyTexts(view()).isEmpty());
    writeShot(view(), "installed-apps-all");
}

TEST_F(ViewFixture, SearchFoldsCaseAndAccentsAndLooksAtIdsAndSources) {
    controller->setEnabled(true);
    scan();
    struct Case {
        QString query;
        QStringList names;
    };
    const QList<Case> cases = {{"cafe", {"Café Reader"}},
                               {"NAUTILUS", {"Files"}},
                               {"flatpak", {"Café Reader", "Paint"}},
                               {"zzz", {}}};
    for (const Case& c : cases) {
        view().setQuery(c.query);
        QStringList names;
        for (AppListRow* row : rows())
            names << row->app().name;
        EXPECT_EQ(names, c.names) << c.query.toStdString();
    }
    view().setQuery("zzz");
    EXPECT_EQ(emptyTexts(view()), QStringList{"No app matches \u201Czzz\u201D."});
    // Copy All Details with no match touches nothing.
    view().copyAllDetails();
    EXPECT_TRUE(copied.isEmpty());
    EXPECT_EQ(controller->message(), "Found 4 applications. 2 folders or files were skipped or couldn't be read.");
}

TEST_F(ViewFixture, ExportWritesTheListedAppsAndItsMessageGivesWayToTheNext) {
    controller->setEnabled(true);
    scan();
    savePath = temporaryFolder() + "/apps.csv";
    view().setQuery("flatpak");
    view().exportCSV();
    EXPECT_EQ(suggestedName, "TALVORN-Installed-Apps.csv");
    EXPECT_EQ(view().messageLine(), "Exported 2 applications.");
    QFile written(*savePath);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll().count('\n'), 3);

    view().setQuery("zzz");
    view().exportCSV();
    EXPECT_EQ(view().messageLine(), "Exported 0 applications.");

    savePath = temporaryFolder() + "/missing/folder/apps.csv";
    view().exportCSV();
    EXPECT_TRUE(view().messageLine().startsWith("Export failed. ")) << view().messageLine().toStdString();
    EXPECT_TRUE(view().messageLine().endsWith(" Choose another file and try again."));

    // A new message of the controller replaces the export's.
    view().setQuery({});
    controller->copyDetails({rows()[0]->app()});
    EXPECT_EQ(view().messageLine(), "Application details copied.");

    // The menu offers what can be done now.
    QStringList items;
    emit view().menu()->aboutToShow();
    for (QAction* action : view().menu()->actions())
        items << action->text();
    EXPECT_EQ(items, (QStringList{"Find Apps Again", "Export List as CSV\u2026", "Copy All Details"}));
}

TEST(AppInventoryViewTimeTest, RelativeTimesReadInWords) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    EXPECT_EQ(AppInventoryView::relativeTime(now.addSecs(-5), now), "now");
    EXPECT_EQ(AppInventoryView::relativeTime(now.addSecs(-60), now), "1 minute ago");
    EXPECT_EQ(AppInventoryView::relativeTime(now.addSecs(-300), now), "5 minutes ago");
    EXPECT_EQ(AppInventoryView::relativeTime(now.addSecs(-7200), now), "2 hours ago");
    EXPECT_EQ(AppInventoryView::relativeTime(now.addDays(-3), now), "3 days ago");
}

} // namespace
} // namespace talvorn
