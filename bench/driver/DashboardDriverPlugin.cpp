// Loaded into TALVORN by scripts/bench-dashboard as a Qt generic plugin (QT_QPA_GENERIC_PLUGINS), it
// takes the steps a user would take to the measured view by the widgets' names and texts, never by
// screen positions: Skip Tour, the Go menu's System, Turn On while sampling is off, Options → "Update interval"
// at 1 second → Done, then Details for the dashboard (BENCH_VIEW=dashboard) or nothing more
// (BENCH_VIEW=system). It writes "bench-driver: ready" or "bench-driver: <what it waited for>" to the
// standard error and then stops for good, so it costs nothing while the program is measured. With
// BENCH_VIEW=tour:N it instead takes the first-run tour to its slide N (scripts/bench-tour).
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGenericPlugin>
#include <QMenu>
#include <QMenuBar>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

constexpr int stepDeadlineMs = 30000;
constexpr int pollMs = 250;

QString plain(QString text) {
    return text.remove(QLatin1Char('&'));
}

template <typename T> T* visible(const std::function<bool(T*)>& matches) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        for (T* each : top->findChildren<T*>())
            if (each->isVisible() && matches(each))
                return each;
    }
    return nullptr;
}

QAbstractButton* button(const QString& accessibleOrText) {
    return visible<QAbstractButton>([&](QAbstractButton* each) {
        return each->isEnabled() && (each->accessibleName() == accessibleOrText || plain(each->text()) == accessibleOrText);
    });
}

QAction* goMenuAction(const QString& title) {
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QMenuBar* bar : top->findChildren<QMenuBar*>())
            for (QAction* menu : bar->actions())
                if (plain(menu->text()) == QStringLiteral("Go") && menu->menu())
                    for (QAction* item : menu->menu()->actions())
                        if (plain(item->text()) == title && item->isEnabled())
                            return item;
    return nullptr;
}

// One step: `act` is tried every poll until it answers true, for at most the deadline.
struct Step {
    QString waitsFor;
    std::function<bool()> act;
};

class Driver final : public QObject {
public:
    explicit Driver(QList<Step> steps)
        : m_steps(std::move(steps)) {
        connect(&m_timer, &QTimer::timeout, this, &Driver::poll);
        m_timer.start(pollMs);
        m_clock.start();
    }

private:
    void poll() {
        if (m_next >= m_steps.size()) {
            m_timer.stop();
            std::fprintf(stderr, "bench-driver: ready\n");
            std::fflush(stderr);
            return;
        }
        if (m_steps[m_next].act()) {
            ++m_next;
            m_clock.restart();
            return;
        }
        if (m_clock.elapsed() > stepDeadlineMs) {
            m_timer.stop();
            std::fprintf(stderr, "bench-driver: gave up waiting for %s\n", qPrintable(m_steps[m_next].waitsFor));
            std::fflush(stderr);
        }
    }

    QList<Step> m_steps;
    qsizetype m_next = 0;
    QTimer m_timer;
    QElapsedTimer m_clock;
};

QList<Step> steps(bool dashboard) {
    QList<Step> list{
        {QStringLiteral("the Go menu's System"),
         [] {
             // A fresh start opens the welcome tour over the window; a user skips it first.
             if (QAbstractButton* skip = button(QStringLiteral("Skip Tour"))) {
                 skip->click();
                 return false;
             }
             QAction* system = goMenuAction(QStringLiteral("System"));
             if (system)
                 system->trigger();
             return system != nullptr;
         }},
        {QStringLiteral("the System page, sampling on"),
         [] {
             if (!visible<QWidget>([](QWidget* each) { return each->objectName() == QStringLiteral("systemPage"); }))
                 return false;
             if (QAbstractButton* turnOn = visible<QAbstractButton>(
                     [](QAbstractButton* each) { return each->objectName() == QStringLiteral("turnOnButton"); })) {
                 turnOn->click();
                 return false;
             }
             return button(QStringLiteral("Open Options")) != nullptr;
         }},
        {QStringLiteral("the Options section"),
         [] {
             QAbstractButton* options = button(QStringLiteral("Open Options"));
             if (options)
                 options->click();
             return options != nullptr;
         }},
        {QStringLiteral("\"Update interval\" at 1 second"),
         [] {
             QComboBox* interval = visible<QComboBox>(
                 [](QComboBox* each) { return each->objectName() == QStringLiteral("Update interval"); });
             if (!interval)
                 return false;
             const int one = interval->findData(1);
             if (one < 0)
                 return false;
             interval->setCurrentIndex(one);
             emit interval->activated(one);
             return true;
         }},
        {QStringLiteral("the Options sheet's Done"),
         [] {
             QAbstractButton* done = button(QStringLiteral("Done"));
             if (done)
                 done->click();
             return done != nullptr;
         }},
    };
    if (dashboard)
        list.append({QStringLiteral("Details, the dashboard"), [] {
                         if (visible<QWidget>([](QWidget* each) {
                                 return each->objectName() == QStringLiteral("statisticsDashboard");
                             }))
                             return true;
                         if (QAbstractButton* details = button(QStringLiteral("Open Details")))
                             details->click();
                         return false;
                     }});
    return list;
}

// The first-run tour as a fresh start opens it, taken forward with its primary button ("Get Started",
// "Continue") until the slide `step` (0 the welcome slide) is on screen; nothing is switched on.
QList<Step> tourSteps(int step) {
    const auto shown = [](const QString& name) {
        return visible<QWidget>([&name](QWidget* each) { return each->objectName() == name; }) != nullptr;
    };
    QList<Step> list;
    for (int slide = 0; slide < step; ++slide)
        list.append({QStringLiteral("the tour's slide %1 and its primary button").arg(slide), [shown, slide] {
                         if (!shown(QStringLiteral("slide-%1").arg(slide)))
                             return false;
                         QAbstractButton* primary = visible<QAbstractButton>([](QAbstractButton* each) {
                             return each->objectName() == QStringLiteral("primary") && each->isEnabled();
                         });
                         if (primary)
                             primary->click();
                         return primary != nullptr;
                     }});
    list.append({QStringLiteral("the tour's slide %1").arg(step),
                 [shown, step] { return shown(QStringLiteral("slide-%1").arg(step)); }});
    return list;
}

} // namespace

class DashboardDriverPlugin final : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "driver.json")

public:
    QObject* create(const QString&, const QString&) override {
        const QString view = qEnvironmentVariable("BENCH_VIEW", QStringLiteral("dashboard"));
        const bool dashboard = view == QStringLiteral("dashboard");
        // "tour:N": the tour's slide N (scripts/bench-tour).
        const std::optional<int> tour = view.startsWith(QStringLiteral("tour:"))
                                            ? std::optional<int>(view.mid(5).toInt())
                                            : std::nullopt;
        // Made once the event loop runs, when the application's windows exist.
        auto* driver = new QObject;
        QTimer::singleShot(0, driver, [driver, dashboard, tour] {
            (new Driver(tour ? tourSteps(*tour) : steps(dashboard)))->setParent(driver);
        });
        return driver;
    }
};

#include "DashboardDriverPlugin.moc"
