#pragma once

#include <QDateTime>
#include <QStringList>
#include <QWidget>

namespace talvorn {

class AIUsageController;
class KitText;

// What both coding agents used and cost over the last 30 days, in four lines: the heading, the spend
// at list prices, the tokens with the share read from the cache, and how complete the pricing is.
// Redrawn at every change the controller publishes.
class AIUsageOverviewCard final : public QWidget {
    Q_OBJECT
public:
    explicit AIUsageOverviewCard(AIUsageController& usage, QWidget* parent = nullptr);

    // The four lines as of `now`.
    static QStringList lines(const AIUsageController& usage, const QDateTime& now, const QString& locale = {});
    QStringList shownLines() const;

private:
    void refresh();

    AIUsageController& m_usage;
    QList<KitText*> m_lines;
};

} // namespace talvorn
