// Every page the sidebar reaches, every sheet its section menu opens and every menu its buttons hold,
// shot in light and dark and at scale 2 into build/shots/sweep/, and checked for what a new user
// would notice: a symbol drawn as the plain ring, a label or button narrower than its own text, a
// window larger than the screen.

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitStyle.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Page.h"
#include "TALVORN/kit/V3SheetFrame.h"
#include "TALVORN/shell/entry/scenes/SceneBridge.h"
#include "TALVORN/shell/entry/scenes/Scenes.h"
#include "TALVORN/shell/mainwindow/DestinationPage.h"
#include "TALVORN/shell/mainwindow/DestinationPageRow.h"
#include "TALVORN/shell/mainwindow/MainWindowView.h"
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/vocabulary/TalvornDestination.h"
#include "platform/appearance/Appearance.h"
#include "platform/power/Power.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeKeepAwake.h"
#include "platform/testing/FakePower.h"
#include "platform/testing/FakePowerEvents.h"
#include "platform/testing/FakePowerSource.h"
#include "platform/testing/FakeProcessExits.h"
#include "platform/testing/FakeSystemReadings.h"
#include "platform/testing/FakeUserProcesses.h"
#include "tests/shell/entry/scenes/SceneTestModel.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <cstdlib>
#include <gtest/gtest.h>
#include <iostream>

namespace talvorn {
namespace {

constexpr const char* runVariable = "TALVORN_SWEEP_RUN";

struct SweepRun {
    const char* name;
    bool dark;
    const char* scale;
};
constexpr SweepRun runs[] = {{"light", false, "1"}, {"dark", true, "1"}, {"light-scale2", false, "2"}};

// A screen the size of a common laptop's, so "larger than the screen" means what it does on one.
QString screenConfiguration() {
    const QString path = testing::temporaryFolder() + QStringLiteral("/screen.json");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(R"({"screens":[{"name":"sweep","x":0,"y":0,"width":1920,"height":1080,)"
                   R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
    return path;
}

QString slug(const QString& text) {
    QString result;
    for (const QChar c : text.toLower())
        result += c.isLetterOrNumber() ? c : QLatin1Char('-');
    return result;
}

// What the sweep found, one line each, and where the shots go.
class Sweep {
public:
    explicit Sweep(QString run)
        : m_run(std::move(run)) {}

    void settle() {
        // A few turns of the loop: layouts, deferred deletes and zero-time timers.
        (void)testing::waitUntil([] { return false; }, 30);
    }

    void shoot(QWidget& window, const QString& name) {
        const char* configured = std::getenv("TALVORN_SHOTS_DIR");
        const QString shots = configured && *configured
                                  ? QString::fromLocal8Bit(configured)
                                  : QCoreApplication::applicationDirPath() + QStringLiteral("/../shots");
        QDir().mkpath(shots + QStringLiteral("/sweep/") + m_run);
        testing::writeShot(window, QStringLiteral("sweep/%1/%2").arg(m_run, slug(name)));
        check(window, name);
        checkTexts(window, name);
    }

    // A control narrower than it asks to be cuts its text: a layout squeezed it below its minimum.
    void check(QWidget& window, const QString& where) {
        const QRect screen = window.screen()->availableGeometry();
        if (window.isWindow() && (window.frameGeometry().width() > screen.width() ||
                                  window.frameGeometry().height() > screen.height()))
            m_faults.append(QStringLiteral("%1: the window is %2 × %3 on a %4 × %5 screen")
                                .arg(where)
                                .arg(window.frameGeometry().width())
                                .arg(window.frameGeometry().height())
                                .arg(screen.width())
                                .arg(screen.height()));
        for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
            if (!button->isVisibleTo(&window) || button->text().isEmpty() || button->width() <= 0)
                continue;
            if (button->width() + 1 < button->minimumSizeHint().width())
                m_faults.append(QStringLiteral("%1: the button “%2” is %3 wide for %4 of text")
                                    .arg(where, button->text())
                                    .arg(button->width())
                                    .arg(button->minimumSizeHint().width()));
        }
        for (QLabel* label : window.findChildren<QLabel*>()) {
            if (!label->isVisibleTo(&window) || label->wordWrap() || label->text().isEmpty() ||
                label->text().contains(QLatin1Char('<')) || label->width() <= 0)
                continue;
            if (label->width() + 1 < label->minimumSizeHint().width())
                m_faults.append(QStringLiteral("%1: the label “%2” is %3 wide for %4 of text")
                                    .arg(where, label->text())
                                    .arg(label->width())
                                    .arg(label->minimumSizeHint().width()));
        }
    }

    // The kit's own texts cut a line they have no room for with "…": a title or name cut so is a label
    // wider than its control too.
    void checkTexts(QWidget& window, const QString& where) {
        for (KitText* text : window.findChildren<KitText*>()) {
            if (!text->isVisibleTo(&window) || text->width() <= 0 || !text->isTruncated())
                continue;
            m_faults.append(QStringLiteral("%1: the text “%2” is cut to “%3”")
                                .arg(where, text->text(), text->visibleLines().join(QLatin1Char(' '))));
        }
    }

    void shootMenus(QWidget& root, const QString& where) {
        for (QAbstractButton* button : root.findChildren<QAbstractButton*>()) {
            QMenu* menu = nullptr;
            if (auto* push = qobject_cast<QPushButton*>(button))
                menu = push->menu();
            else if (auto* tool = qobject_cast<QToolButton*>(button))
                menu = tool->menu();
            if (!menu || !button->isVisibleTo(&root))
                continue;
            menu->popup(button->mapToGlobal(QPoint(0, button->height())));
            settle();
            shoot(*menu, where + QStringLiteral(" menu ") + button->text());
            menu->hide();
        }
    }

    const QStringList& faults() const { return m_faults; }

private:
    QString m_run;
    QStringList m_faults;
};

} // namespace

TEST(ScreenshotSweepTest, EveryPageSheetAndMenuInLightDarkAndAtScaleTwo) {
    if (qEnvironmentVariableIsSet(runVariable))
        GTEST_SKIP() << "this is one run of the sweep";
    const QString configuration = screenConfiguration();
    QElapsedTimer timer;
    timer.start();
    for (const SweepRun& run : runs) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                           QStringLiteral("offscreen:configfile=") + configuration);
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(run.scale));
        environment.insert(QString::fromLatin1(runVariable), QString::fromLatin1(run.name));
        environment.insert(QStringLiteral("TALVORN_SWEEP_DARK"),
                           run.dark ? QStringLiteral("1") : QStringLiteral("0"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=ScreenshotSweepRun.*")});
        ASSERT_TRUE(child.waitForFinished(240'000)) << run.name << " did not finish";
        const QString output = QString::fromLocal8Bit(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << run.name << ":\n" << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    }
    std::cout << "the sweep took " << timer.elapsed() << " ms\n";
}

TEST(ScreenshotSweepRun, OneAppearanceAndScale) {
    if (!qEnvironmentVariableIsSet(runVariable))
        GTEST_SKIP() << "runs in a child process of ScreenshotSweepTest, with its own scale";
    Sweep sweep(qEnvironmentVariable(runVariable));
    // The look the program starts with: stock buttons, sliders and scroll bars in the kit's style, and the
    // focus ring. Without it the shots show Qt's own style, which no user sees.
    if (!dynamic_cast<KitStyle*>(QApplication::style()))
        KitStyle::apply(*qApp);
    // The power tools on fakes too, so their pages and sheets show what they hold.
    testing::SceneTestModel app{std::nullopt, {}, [](platform::Platform& platform) {
                                    platform::Power power = platform::fakePower();
                                    platform.power = std::make_unique<platform::Power>(std::move(power));
                                }};
    app.model->setModuleEnabled(TalvornModule::awake, true);
    app.model->setModuleEnabled(TalvornModule::battery, true);
    // The Windows page shows its arrangement cards with their key caps only while the module is on.
    app.model->setModuleEnabled(TalvornModule::windows, true);
    // The main window as the application opens it, sized for the screen.
    SceneBridge bridge;
    Scenes scenes(*app.model, bridge);
    bridge.showMainWindow();
    ASSERT_EQ(scenes.mainWindows().size(), 1);
    QMainWindow& window = *scenes.mainWindows()[0];
    auto* view = qobject_cast<MainWindowView*>(window.centralWidget());
    ASSERT_NE(view, nullptr);
    platform::AppearanceState appearance;
    if (qEnvironmentVariable("TALVORN_SWEEP_DARK") == QLatin1String("1"))
        appearance.colorScheme = platform::ColorScheme::dark;
    KitEnvironment::setAppearance(&window, appearance);
    sweep.settle();

    int pages = 0;
    int sheets = 0;
    for (const DestinationPageRow& row : destinationPageRows()) {
        const QString title = destinationTitle(row.destination);
        view->router().showDestination(row.destination);
        sweep.settle();
        ++pages;
        sweep.shoot(window, title);
        sweep.shootMenus(window, title);
        // The page the view shows now; the one before may still wait for its deferred delete.
        QWidget* shown = view->destinationPage();
        QPointer<V3Page> page = shown ? shown->findChild<V3Page*>() : nullptr;
        if (!page || !page->isVisibleTo(&window))
            continue;
        for (const V3SectionItem& item : QList<V3SectionItem>(page->sections())) {
            if (item.isInline)
                continue;
            page->choose(item);
            sweep.settle();
            if (!page)
                break;
            V3SheetFrame* frame = page->sheetFrame();
            EXPECT_NE(frame, nullptr)
                << title.toStdString() << ": “" << item.title.toStdString() << "” opened no sheet";
            if (!frame)
                continue;
            ++sheets;
            const QString where = title + QStringLiteral(" sheet ") + item.title;
            sweep.shoot(*frame->window(), where);
            sweep.shootMenus(*frame->window(), where);
            if (page)
                page->setSheet(std::nullopt);
            sweep.settle();
        }
    }
    EXPECT_GE(pages, 5) << "the page table holds every built page";
    std::cout << pages << " pages and " << sheets << " sheets\n";
    EXPECT_TRUE(sweep.faults().isEmpty()) << sweep.faults().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(KitSymbols::unmappedRequests().isEmpty())
        << "drawn as the plain ring: "
        << KitSymbols::unmappedRequests().join(QStringLiteral(", ")).toStdString();
}

} // namespace talvorn
