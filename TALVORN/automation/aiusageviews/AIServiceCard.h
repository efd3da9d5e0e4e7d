#pragma once

#include "TALVORN/automation/aiusage/AIService.h"

#include <QDateTime>
#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace talvorn {

class AIUsageController;

// The whole latest reading of one AI service: a header with its symbol, name, where its numbers come
// from or how old they are, account and plan; its last failure; a limit row per window; its facts.
class AIServiceCard final : public QWidget {
    Q_OBJECT
public:
    AIServiceCard(AIService service, AIUsageController& usage, bool compact, QWidget* parent = nullptr);

    // "Updated 5 minutes ago", "Reading…", "From Cursor on this computer", "With your API key".
    static QString subtitle(AIService service, const AIUsageController& usage, const QDateTime& now,
                            const QString& locale = {});
    QStringList shownTexts() const;

private:
    void refresh();
    AIService m_service;
    AIUsageController& m_usage;
    QVBoxLayout* m_column;
};

} // namespace talvorn
