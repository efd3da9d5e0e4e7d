#pragma once

#include "TALVORN/automation/aiusage/AIService.h"

#include <QMap>
#include <QUrl>
#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace talvorn {

class AIUsageController;
class EqualGrid;
class KitText;

// The "More services" section: a card for each service the user added (with its key row where it
// needs a key, and a button to remove it), then a card for each service not added yet, to add it.
// An added service's card keeps its place, and what was typed in its key row, while the rest changes.
class AIUsageServicesSection final : public QWidget {
    Q_OBJECT
public:
    AIUsageServicesSection(AIUsageController& usage, std::function<void(const QUrl&)> openLink = {},
                           QWidget* parent = nullptr);

    // Every service in the catalogue's order, less the added ones.
    static QList<AIService> offered(const QList<AIService>& added);
    static QString offerText(AIService service);
    static QString introduction(bool noneAdded);

    QList<AIService> shownCards() const { return m_order; }
    QList<AIService> shownOffers() const { return m_offers; }
    KitText* introductionText() const { return m_introduction; }
    // The card of an added service; null when it is not added.
    QWidget* cardOf(AIService service) const { return m_cards.value(service); }
    // Plays the user pressing "Add" or "Remove".
    void add(AIService service);
    void remove(AIService service);

private:
    void refresh();

    AIUsageController& m_usage;
    std::function<void(const QUrl&)> m_openLink;
    QWidget* m_added;
    EqualGrid* m_addedGrid;
    KitText* m_introduction;
    QWidget* m_offerArea;
    EqualGrid* m_offerGrid;
    QMap<AIService, QWidget*> m_cards;
    QList<AIService> m_order;
    QList<AIService> m_offers;
};

} // namespace talvorn
