#pragma once

#include "TALVORN/windows/pages/WindowPageDependencies.h"
#include "TALVORN/kit/AdaptiveColor.h"
#include "TALVORN/kit/PageSheet.h"
#include "TALVORN/kit/V3SectionItem.h"
#include "TALVORN/vocabulary/WindowArrangement.h"
#include "TALVORN/windows/core/WindowSnapshot.h"
#include "platform/windows/WindowSystem.h"

#include <QFuture>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

class QVBoxLayout;

namespace talvorn {

class WindowManagementModel;
class Navigation;
class V3Page;
class V3Section;
class WindowExtrasSection;
class WindowSnappingSection;
class WindowWorkspacesView;

// The Windows page of the main window: arrange another application's window with one click, snapping
// by dragging, saved workspaces, and sheets for the window settings, the green button and tucking,
// several windows at once and every open window. It answers the router's request for the "options"
// sheet. Every action is the model's; the page holds only its view state. Main
// thread.
class WindowsPageV2 final : public QWidget {
    Q_OBJECT

public:
    struct Layout {
        WindowArrangement arrangement;
        QString title;
        QString symbol;
    };

    explicit WindowsPageV2(const WindowPageDependencies& dependencies, QWidget* parent = nullptr);
    ~WindowsPageV2() override;

    static const QList<V3SectionItem>& sections();
    static const QList<PageSheet>& sheets();
    // The sheet with `id`; none when the page has no such sheet.
    static std::optional<PageSheet> sheet(const QString& id);
    static const QList<Layout>& layouts();
    static AdaptiveColor pageTint();

    // Other applications' windows, in the model's order.
    QList<WindowSnapshot> windows() const;
    // The picked window while it is listed, else the window of another application that last had the
    // focus, else the first window; none without windows. A focus change to another application's
    // window drops the pick: the page follows the window the user went to.
    std::optional<WindowSnapshot> target() const;
    void setTargetID(std::optional<quint32> id);
    bool windowsReady() const;
    bool isBusy() const { return m_busy; }

    // Runs a one-click arrangement on the target.
    void arrange(WindowArrangement arrangement);
    void openSheet(const V3SectionItem& item);
    // What a sheet shows, by its id; the window list for any id the page does not know.
    QWidget* sheetContent(const PageSheet& sheet);

    V3Page* page() const { return m_page; }
    V3Section* arrangeSection() const { return m_arrange; }
    V3Section* snapSection() const { return m_snap; }
    V3Section* workspacesSection() const { return m_workspaces; }
    WindowWorkspacesView* workspacesView() const { return m_workspacesView; }
    // The green-button sheet's content while that sheet is open.
    WindowExtrasSection* extrasSection() const;
    QWidget* arrangeContent() const { return m_arrangeContent; }
    // The layout choices now shown, in grid order; empty unless window management is ready.
    QList<QWidget*> layoutChoices() const { return m_choices; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildArrange();
    QWidget* buildReady();
    void refreshSections();
    void answerRouter();
    void followActiveWindow(std::optional<quint32> id);

    const WindowPageDependencies m_dependencies;
    WindowManagementModel& m_model;
    Navigation& m_router;
    std::optional<quint32> m_targetID;
    std::optional<quint32> m_frontID;
    std::unique_ptr<platform::WindowSystem::ActiveWindowWatch> m_activeWatch;
    bool m_busy = false;
    V3Page* m_page = nullptr;
    V3Section* m_arrange = nullptr;
    V3Section* m_snap = nullptr;
    V3Section* m_workspaces = nullptr;
    QWidget* m_refresh = nullptr;
    QVBoxLayout* m_arrangeLayout = nullptr;
    QPointer<QWidget> m_arrangeContent;
    QList<QWidget*> m_choices;
    WindowSnappingSection* m_snapping = nullptr;
    WindowWorkspacesView* m_workspacesView = nullptr;
    // The green-button sheet while it is open; it follows the page's target.
    QPointer<WindowExtrasSection> m_extras;
};

} // namespace talvorn
