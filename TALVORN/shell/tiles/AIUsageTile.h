#pragma once

#include <QString>
#include <QWidget>

class QAbstractButton;

namespace talvorn {

class AIUsageController;
class DSChip;
class TileHeader;

// The AI Usage control tile: what is left of each agent's meter window, or the way to turn the tool on.
class AIUsageTile final : public QWidget {
    Q_OBJECT
public:
    explicit AIUsageTile(AIUsageController& usage, QWidget* parent = nullptr);

    // "Claude 72% · Codex 39%", "No limits yet", "Off".
    static QString subtitle(const AIUsageController& usage);
    QString shownSubtitle() const;
    QAbstractButton* turnOnChip() const;

private:
    void refresh();
    AIUsageController& m_usage;
    TileHeader* m_header;
    DSChip* m_turnOn;
};

} // namespace talvorn
