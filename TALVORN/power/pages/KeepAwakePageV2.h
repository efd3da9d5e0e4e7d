#pragma once

#include "TALVORN/power/pages/PowerPageDependencies.h"
#include "TALVORN/kit/PageSheet.h"
#include "TALVORN/kit/V3SectionItem.h"
#include "TALVORN/power/editor/KeepAwakeSessionDraft.h"
#include "TALVORN/power/keepawake/KeepAwakeLength.h"
#include "TALVORN/power/pages/KeepAwakeSessionsView.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace talvorn {

class Navigation;

class KeepAwakeController;
class KeepAwakeTriggerController;
class SleepDiagnosticsController;
class V3Page;
class KeepAwakeControls;

// The Keep Awake page: a hero with the time left, quick lengths and stop-condition cards, the running
// and waiting sessions, the automatic rules with their switches, and the editor and options sheets.
// It keeps only the open sheet and the editor's draft; everything else is read from the keep-awake
// and rule controllers and every action is a call into them. Main thread only.
class KeepAwakePageV2 final : public QWidget {
    Q_OBJECT

public:
    static inline const PageSheet newSheet{QStringLiteral("new"), QStringLiteral("Stay Awake"), false};
    static inline const PageSheet optionsSheet{QStringLiteral("options"), QStringLiteral("Keep Awake Options"), false};
    static inline const PageSheet rulesSheet{QStringLiteral("rules"), QStringLiteral("Stay Awake Automatically"), false};
    static inline const PageSheet historySheet{QStringLiteral("history"), QStringLiteral("Sleep History"), false};

    explicit KeepAwakePageV2(const PowerPageDependencies& dependencies, QWidget* parent = nullptr);
    ~KeepAwakePageV2() override;

    V3Page* page() const { return m_page; }
    // The keep-awake module's own card in the "running" section, while a session is active or waiting.
    KeepAwakeControls* controls() const;
    // The running and waiting sessions, on that card, while there are any.
    KeepAwakeSessionsView* sessionsView() const;
    const std::optional<PageSheet>& sheet() const;
    void setSheet(const std::optional<PageSheet>& sheet);
    KeepAwakeSessionDraft& draft() { return m_draft; }

    // The section menu now ("running" only while a session is active or waiting).
    QList<V3SectionItem> sections() const;
    // A fresh draft of `kind` in the editor sheet.
    void openSessionEditor(KeepAwakeSessionKind kind);
    void startQuickSession(const KeepAwakeLength& length);
    // Acts on the router's section and clears it.
    void showSection();
    // Draws everything again from the controllers.
    void refresh();

private:
    void buildPage();
    void fillContent();
    QWidget* hero();
    QWidget* staySection();
    QWidget* runningSection();
    QWidget* automaticSection();
    QWidget* sleepSection();
    QDateTime now() const;
    void awakeChanged();

    const PowerPageDependencies m_dependencies;
    Navigation& m_router;
    KeepAwakeController* m_awake;
    KeepAwakeTriggerController* m_triggers;
    SleepDiagnosticsController* m_sleep;
    KeepAwakeSessionDraft m_draft;
    V3Page* m_page = nullptr;
    QWidget* m_content = nullptr;
    std::optional<PageSheet> m_carriedSheet;
    QList<V3SectionItem> m_builtSections;
    qsizetype m_activeCount = 0;
    QTimer m_heroTimer;
    // Kept across redraws so that a row's open rename sheet, the countdown and the card's draft survive them.
    QPointer<KeepAwakeControls> m_controls;
};

} // namespace talvorn
