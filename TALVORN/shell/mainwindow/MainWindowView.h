#pragma once

#include "TALVORN/shell/mainwindow/DestinationPageRow.h"
#include "TALVORN/shell/mainwindow/MainWindowActions.h"
#include "TALVORN/vocabulary/TalvornDestination.h"

#include <QWidget>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class QScrollArea;
class QSplitter;
class QStackedWidget;

namespace talvorn {

class AppModel;
class DestinationPage;
class NavigationRouter;
class SafeModeBanner;
class TalvornSidebar;

// The content of every window of the "main" group: the sidebar on the left and, beside it, the safe-mode
// banner on top while the model runs in safe mode and below it the page area, which shows the page of
// its router's destination once that page exists. The sidebar hides itself when the window narrows
// below compactWidth and shows again when it widens to it; in between it stays as the user left it. The
// ordinary main window follows the model's router; a window opened for one page has a router of its own, so
// navigating there moves no other window. While it is on screen in a window that can be seen, it is a
// live viewer of the statistics. Main thread only.
class MainWindowView final : public QWidget {
    Q_OBJECT

public:
    // Padding around a page, on every side.
    static constexpr int pagePadding = 24;
    // The smallest content a main window can be given.
    static constexpr QSize minimumContentSize{720, 520};
    // Narrower than this, the window shows the page alone.
    static constexpr int compactWidth = 760;
    // The window's title while no destination page is shown.
    static constexpr QLatin1StringView titleWithoutPage{"TALVORN"};

    // What the constructor builds: the whole view, or only its frame (its size, the page area, an
    // empty sidebar) for a window that is shown first and filled right after, so that the window
    // manager maps the window while the sidebar's rows and the page are built.
    enum class Build { whole, frameFirst };

    // `initial`: the page the window was opened for; none for the ordinary main window. `pages`: the
    // page table.
    explicit MainWindowView(AppModel& model, std::optional<TalvornDestination> initial = std::nullopt,
                            std::span<const DestinationPageRow> pages = destinationPageRows(),
                            QWidget* parent = nullptr, Build build = Build::whole);
    ~MainWindowView() override;

    // Builds the sidebar's rows and, in the ordinary main window, the router's page; once. Made before
    // the window returns to the event loop, they are in its first frame. A window opened for a page
    // is sent there as it is shown, as ever.
    void fill();

    // Wraps `page` in the vertically scrolling container the page area shows, named `name`: the page
    // spans the width inside the padding (up to its own maximum width, centred beyond it) and keeps its
    // natural height. Takes over `page`.
    static QScrollArea* hostPage(QWidget* page, const QString& name);

    // Installed by the scenes; views inside find them through MainWindowActions::around.
    const MainWindowActions& actions() const { return m_actions; }
    void setActions(MainWindowActions actions) { m_actions = std::move(actions); }

    TalvornSidebar* sidebar() const { return m_sidebar; }
    bool isSidebarShown() const;
    // Shows or hides the sidebar by hand; it stays so until the width next crosses compactWidth.
    void setSidebarShown(bool shown);

    // None outside safe mode.
    SafeModeBanner* safeModeBanner() const { return m_banner; }
    QStackedWidget* pageArea() const { return m_pages; }
    // The router this window follows: the model's, or its own for a window opened for a page.
    NavigationRouter& router() const { return *m_router; }
    // The page shown for the router's destination; none while that destination has no page.
    DestinationPage* destinationPage() const { return m_destinationPage; }

protected:
    void showEvent(QShowEvent* event) override;
    // Opens the tour by itself when the onboarding says so; each time the content comes on screen.
    void offerTour();
    void resizeEvent(QResizeEvent* event) override;

private:
    void showRouterPage();
    // The shown page's title, or titleWithoutPage, on the window that holds this view.
    void applyWindowTitle();
    void applicationStateChanged(Qt::ApplicationState state);

    AppModel& m_model;
    const std::optional<TalvornDestination> m_initial;
    const std::vector<DestinationPageRow> m_pageRows;
    std::unique_ptr<NavigationRouter> m_ownRouter;
    NavigationRouter* m_router;
    MainWindowActions m_actions;
    QSplitter* m_split;
    TalvornSidebar* m_sidebar;
    bool m_wasCompact = false;
    SafeModeBanner* m_banner = nullptr;
    QStackedWidget* m_pages;
    // Shown while the router's destination has no page yet: the window shows nothing rather than
    // another page.
    QWidget* m_noPage;
    DestinationPage* m_destinationPage = nullptr;
    bool m_shown = false;
    bool m_filled = false;
    Qt::ApplicationState m_applicationState;
    // A reading of the window permission waits for the window's first frame.
    bool m_permissionReadWaiting = false;
};

} // namespace talvorn
