#pragma once

#include "TALVORN/automation/aiusage/AIUsageRecords.h"

#include <QString>
#include <QWidget>
#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace talvorn {

class AIUsageController;
class KitSegmentedControl;
class V3IconButton;

// One coding agent's short summary in the panel's overview: name, plan, its limit rows and a way to
// its card.
class AIPanelSummary final : public QWidget {
    Q_OBJECT
public:
    AIPanelSummary(AIProvider provider, AIUsageController& usage, std::function<void()> more, QWidget* parent = nullptr);
    QWidget* detailsButton() const { return m_details; }

private:
    void refresh();
    AIProvider m_provider;
    AIUsageController& m_usage;
    QVBoxLayout* m_column;
    std::function<void()> m_more;
    QWidget* m_details = nullptr;
};

// The panel of the AI usage meter, 340 points wide: an overview of all AI usage or one agent's card,
// a refresh button and a way to the AI usage page.
class AIUsagePanel final : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 340;
    static constexpr int maximumScrollHeight = 560;

    // `open` closes the panel and shows the AI usage page.
    AIUsagePanel(AIUsageController& usage, std::function<void()> open, QWidget* parent = nullptr);

    QString tab() const { return m_tab; }
    void setTab(const QString& tab);
    KitSegmentedControl* picker() const { return m_picker; }
    V3IconButton* refreshButton() const { return m_refresh; }
    V3IconButton* openButton() const { return m_openButton; }
    QScrollArea* scrollArea() const { return m_scroll; }

private:
    void refresh();
    void rebuild();

    AIUsageController& m_usage;
    std::function<void()> m_open;
    QString m_tab = QStringLiteral("overview");
    KitSegmentedControl* m_picker;
    V3IconButton* m_refresh;
    V3IconButton* m_openButton;
    QScrollArea* m_scroll;
    QVBoxLayout* m_content;
    QList<int> m_servicesShown;
};

} // namespace talvorn
