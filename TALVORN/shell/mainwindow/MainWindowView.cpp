#include "TALVORN/shell/mainwindow/MainWindowView.h"

#include "TALVORN/kit/DSStatusStrip.h"
#include "TALVORN/maintenance/onboarding/OnboardingController.h"

#include "TALVORN/shell/entry/scenes/SafeModeBanner.h"
#include "TALVORN/shell/mainwindow/DestinationPage.h"
#include "TALVORN/shell/mainwindow/InterfaceSettings.h"
#include "TALVORN/shell/mainwindow/LiveStatisticsViewer.h"
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/shell/mainwindow/SettingsSaveBanner.h"
#include "TALVORN/shell/mainwindow/TalvornSidebar.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/model/SettingsSaveWatch.h"
#include "platform/Platform.h"
#include "platform/defaults/Defaults.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QPointer>
#include <QWindow>
#include <chrono>
#include <functional>
#include <utility>

namespace talvorn {

namespace {

// Runs `work` once, queued behind the drawing that the window's first exposure starts; a window that
// is never exposed (the window manager keeps it hidden) runs it after a bounded wait all the same.
class AfterFirstExposure final : public QObject {
public:
    AfterFirstExposure(QWindow& window, QObject* context, std::function<void()> work)
        : QObject(&window)
        , m_context(context)
        , m_work(std::move(work)) {
        window.installEventFilter(this);
        QTimer::singleShot(longestWait, this, [this] { run(); });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed())
            QTimer::singleShot(0, this, [this] { run(); });
        return QObject::eventFilter(watched, event);
    }

private:
    void run() {
        if (std::exchange(m_ran, true))
            return;
        if (m_context)
            m_work();
        deleteLater();
    }

    static constexpr std::chrono::milliseconds longestWait{1500};
    QPointer<QObject> m_context;
    std::function<void()> m_work;
    bool m_ran = false;
};

} // namespace

MainWindowView::MainWindowView(AppModel& model, std::optional<TalvornDestination> initial,
                               std::span<const DestinationPageRow> pages, QWidget* parent, Build build)
    : QWidget(parent)
    , m_model(model)
    , m_initial(initial)
    , m_pageRows(pages.begin(), pages.end())
    , m_ownRouter(initial ? std::make_unique<NavigationRouter>() : nullptr)
    , m_router(m_ownRouter ? m_ownRouter.get() : &model.router())
    , m_split(new QSplitter(Qt::Horizontal))
    , m_sidebar(new TalvornSidebar(model, *m_router, model.interfaceSettings(),
                                   [this](TalvornDestination destination) {
                                       return findDestinationPageRow(m_pageRows, destination) != nullptr;
                                   },
                                   SidebarBadge::rows(), nullptr,
                                   build == Build::whole ? TalvornSidebar::Rows::now : TalvornSidebar::Rows::atFill))
    , m_pages(new QStackedWidget)
    , m_applicationState(QGuiApplication::applicationState()) {
    setMinimumSize(minimumContentSize);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_split);
    m_split->setObjectName(QStringLiteral("mainSplit"));
    m_split->setChildrenCollapsible(false);
    m_split->setHandleWidth(1);

    // The banner belongs to the page column, so it never covers the sidebar.
    auto* detail = new QWidget;
    detail->setObjectName(QStringLiteral("detailColumn"));
    auto* layout = new QVBoxLayout(detail);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The reason never changes during a run, so the banner is there from the start or never.
    if (model.safeMode()) {
        m_banner = new SafeModeBanner(model);
        layout->addWidget(m_banner);
    }
    // What the settings store found as it opened (a settings file it would not open, with its path,
    // so this run saves nothing) stays in sight in every main window of the run, not only on stderr
    // or in a notification that no service may show.
    if (const auto& defaults = model.platform().defaults) {
        for (const QString& notice : defaults->notices()) {
            auto* strip = new DSStatusStrip(DSStatusStrip::Tone::warning, notice);
            strip->setObjectName(QStringLiteral("settingsNotice"));
            layout->addWidget(strip);
            // A database that could not be opened at the start and is written now: the notice is over.
            // While changes wait for that same database, the banner below says it alone.
            SettingsSaveWatch& saves = model.settingsSaves();
            const auto follow = [strip, &saves, notice] { strip->setVisible(saves.noticesBesideFailure().contains(notice)); };
            connect(&saves, &SettingsSaveWatch::failureChanged, strip, follow);
            follow();
        }
    }
    layout->addWidget(makeSettingsSaveBanner(model.settingsSaves()));
    layout->addWidget(m_pages, 1);
    m_split->addWidget(m_sidebar);
    m_split->addWidget(detail);
    m_split->setStretchFactor(0, 0);
    m_split->setStretchFactor(1, 1);
    m_split->setSizes({TalvornSidebar::idealWidth, minimumContentSize.width()});

    m_noPage = new QWidget;
    m_noPage->setObjectName(QStringLiteral("noPage"));
    m_pages->addWidget(m_noPage);

    // Whatever page it shows, a main window in sight keeps the statistics at the user's pace.
    new LiveStatisticsViewer(*this, [&model] { return model.statistics(); });

    connect(m_router, &NavigationRouter::destinationChanged, this, &MainWindowView::showRouterPage);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &MainWindowView::applicationStateChanged);
    if (build == Build::whole)
        fill();
}

MainWindowView::~MainWindowView() = default;

void MainWindowView::fill() {
    if (std::exchange(m_filled, true))
        return;
    m_sidebar->fill();
    // A window opened for a page is sent there when it is shown; until then it shows nothing of the
    // router's initial page.
    if (!m_initial)
        showRouterPage();
}

void MainWindowView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    const bool first = !m_shown;
    m_shown = true;
    if (m_initial) {
        if (first)
            m_ownRouter->showDestination(*m_initial);
    } else {
        offerTour();
    }
    if (first)
        applyWindowTitle();
}

void MainWindowView::offerTour() {
    // At most once per process, outside safe mode, until the tour is skipped or completed.
    if (!m_model.onboarding().takeAutomaticOpening() || !m_actions.openWelcome)
        return;
    // Once the main window has come forward and drawn its first frame, so the tour opens over it
    // rather than behind it, and building the tour (its pictures, the dictation it offers) does not
    // hold back the window the user started.
    QWindow* handle = window()->windowHandle();
    if (!handle || handle->isExposed()) {
        QTimer::singleShot(0, this, [open = m_actions.openWelcome] { open(); });
        return;
    }
    new AfterFirstExposure(*handle, this, m_actions.openWelcome);
}

void MainWindowView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Only a crossing of the compact width decides; a sidebar shown or hidden by hand stays so.
    const bool compact = event->size().width() < compactWidth;
    if (compact == m_wasCompact)
        return;
    m_wasCompact = compact;
    m_sidebar->setVisible(!compact);
}

bool MainWindowView::isSidebarShown() const {
    return !m_sidebar->isHidden();
}

void MainWindowView::setSidebarShown(bool shown) {
    m_sidebar->setVisible(shown);
}

void MainWindowView::applyWindowTitle() {
    if (window() == this)
        return;
    // Shown before it is filled, the window is mapped with the title of the page it is about to show,
    // so its title bar does not change as the page arrives.
    const bool pageToCome = !m_filled && !m_initial && findDestinationPageRow(m_pageRows, m_router->destination());
    window()->setWindowTitle(m_destinationPage ? m_destinationPage->windowTitle()
                             : pageToCome      ? destinationTitle(m_router->destination())
                                               : QString(titleWithoutPage));
}

void MainWindowView::showRouterPage() {
    const TalvornDestination destination = m_router->destination();
    // The router announces every assignment; a page that is already shown keeps its state.
    if (m_destinationPage && m_destinationPage->destination() == destination)
        return;
    if (m_destinationPage) {
        // A focused control leaving with its page would hand the focus down the tab chain as if Tab
        // had been pressed, and the first sidebar heading would take it with a ring: the page area
        // keeps the focus instead, quietly, and the next Tab starts from there.
        if (m_destinationPage->isAncestorOf(QApplication::focusWidget()))
            m_pages->setFocus(Qt::OtherFocusReason);
        m_pages->removeWidget(m_destinationPage);
        m_destinationPage->hide();
        // Ends the previous page with everything it kept. While a dialog one of its controls runs is
        // still open (a file panel, a confirmation), KitDialogOwners holds the deletion back until it
        // has gone, as it does for every window, sheet and page of the program.
        m_destinationPage->deleteLater();
        m_destinationPage = nullptr;
    }
    const DestinationPageRow* row = findDestinationPageRow(m_pageRows, destination);
    if (row) {
        m_destinationPage = new DestinationPage(m_model, *m_router, *row);
        m_pages->addWidget(m_destinationPage);
        m_pages->setCurrentWidget(m_destinationPage);
    } else {
        m_pages->setCurrentWidget(m_noPage);
    }
    applyWindowTitle();
}

void MainWindowView::applicationStateChanged(Qt::ApplicationState state) {
    const Qt::ApplicationState previous = m_applicationState;
    m_applicationState = state;
    // Coming back to TALVORN: the user may have given or taken away the window permission meanwhile.
    if (state != Qt::ApplicationActive || previous == Qt::ApplicationActive)
        return;
    // The first activation comes as the window is mapped, before its first frame: asking the X server
    // then held that frame back by a few milliseconds, for a reading the model had just made.
    QWindow* handle = window()->windowHandle();
    if (!handle || handle->isExposed()) {
        m_model.refreshWindowPermission();
        return;
    }
    if (std::exchange(m_permissionReadWaiting, true))
        return;
    new AfterFirstExposure(*handle, this, [this] {
        // Queued once more, behind the application's own step after the first exposure, which sends
        // the drawn frame to the X server: until then it waits in Qt's buffer.
        QTimer::singleShot(0, this, [this] {
            m_permissionReadWaiting = false;
            m_model.refreshWindowPermission();
        });
    });
}

QScrollArea* MainWindowView::hostPage(QWidget* page, const QString& name) {
    auto* scroller = new QScrollArea;
    scroller->setObjectName(name);
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(pagePadding, pagePadding, pagePadding, pagePadding);
    column->setSpacing(0);
    // An aligned item is laid out at its size hint, which left a page at the width of its widest line
    // and, measured at that narrow width, with every row stretched. Expanding between two spacers that
    // grow only once it is at its maximum, the page takes the whole width, centred beyond the maximum
    // it sets for itself; the stretch below keeps its rows at their natural height.
    page->setSizePolicy(QSizePolicy::Expanding, page->sizePolicy().verticalPolicy());
    auto* across = new QHBoxLayout;
    across->setSpacing(0);
    across->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Preferred, QSizePolicy::Minimum));
    across->addWidget(page);
    across->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Preferred, QSizePolicy::Minimum));
    column->addLayout(across);
    column->addStretch(1);
    scroller->setWidget(content);
    return scroller;
}

} // namespace talvorn
