#pragma once

#include "TALVORN/automation/aiusageviews/AIUsageServicesSection.h"
#include "TALVORN/kit/AdaptiveColor.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/PageSheet.h"
#include "TALVORN/kit/V3Page.h"
#include "TALVORN/kit/V3SectionItem.h"

#include <QList>
#include <QAbstractButton>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

namespace talvorn::platform {
class Defaults;
}

namespace talvorn {

class AIUsageController;

// The AI usage page: what Claude Code and Codex used and cost, how full their limits are and the
// further services the user added, with the History, Options and Prices sheets. Off, it shows only
// the way to turn the tool on. Main thread only.
class AIUsagePageV2 final : public QWidget {
    Q_OBJECT
public:
    struct Dependencies {
        AIUsageController& usage;
        platform::Defaults& defaults;
        // Opens a provider's key page in the browser; null opens it with the desktop.
        std::function<void(const QUrl&)> openLink;
    };

    AIUsagePageV2(V3PageDestination destination, Dependencies dependencies, QWidget* parent = nullptr);
    ~AIUsagePageV2() override;

    static const QList<V3SectionItem>& sections();
    static const QList<PageSheet>& sheets();
    static std::optional<PageSheet> sheetFor(const QString& id);
    static const AdaptiveColor& tint();
    static QString headline();

    using Rows = QList<std::pair<QString, qint64>>;
    // "By model": both agents' models by counted tokens, largest first, Claude's first among equals.
    static Rows modelRows(const AIUsageController& usage);
    // "By project": counts of one name under both agents added together, largest first.
    static Rows projectRows(const AIUsageController& usage);

    V3Page* page() const { return m_page; }
    // The "Turn On" button while off; null while on.
    QAbstractButton* turnOnButton() const { return m_turnOn; }
    KitBorderedButton* refreshButton() const { return m_refresh; }
    KitText* updatedText() const { return m_updated; }
    AIUsageServicesSection* servicesSection() const { return m_services; }
    void openSheet(const QString& id);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    QWidget* content();
    QWidget* sheetContent(const PageSheet& sheet);
    QWidget* historySheet();
    void refreshBar();

    V3PageDestination m_destination;
    Dependencies m_dependencies;
    QPointer<V3Page> m_page;
    std::optional<bool> m_builtEnabled;
    QPointer<QAbstractButton> m_turnOn;
    QPointer<KitBorderedButton> m_refresh;
    QPointer<KitText> m_updated;
    QPointer<QWidget> m_servicesBusy;
    QPointer<AIUsageServicesSection> m_services;
};

} // namespace talvorn
