/*
 * Keeps a two-part section in step with the enabled services held by the usage controller. The
 * buttons don't edit the grids themselves: a click changes the controller, its preferencesChanged
 * signal leads to refresh(), and refresh() works out both parts from enabledServices(). Cards of
 * added services are reused between refreshes through a map keyed by service, whereas the offers
 * hold no input and are rebuilt as a set. The static helpers supply the order and wording of the
 * offers without touching the widgets.
 */
#include "TALVORN/automation/aiusageviews/AIUsageServicesSection.h"

#include "TALVORN/automation/aiusage/AIUsageController.h"
#include "TALVORN/automation/aiusageviews/AIServiceCard.h"
#include "TALVORN/automation/aiusageviews/AIServiceKeyRow.h"
#include "TALVORN/automation/aiusageviews/AIUsageViewKit.h"
#include "TALVORN/kit/EqualGrid.h"
#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/kit/KitLinkButton.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3Idea.h"

#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace talvorn {

QList<AIService> AIUsageServicesSection::offered(const QList<AIService>& added) {
    QList<AIService> offers;
    for (AIService service : aiservice::allCases()) {
        if (!added.contains(service))
            offers.append(service);
    }
    return offers;
}

QString AIUsageServicesSection::offerText(AIService service) {
    return aiservice::detail(service)
           + (aiservice::usesLocalSignIn(service) ? QStringLiteral(" No key needed.") : QStringLiteral(" API key."));
}

QString AIUsageServicesSection::introduction(bool noneAdded) {
    if (noneAdded)
        return QStringLiteral("Add the services you use. Cursor and Gemini are read from their apps on this computer; "
                              "the rest use an API key you paste once. It stays in your keyring.");
    return QStringLiteral("Add more");
}

AIUsageServicesSection::AIUsageServicesSection(AIUsageController& usage, std::function<void(const QUrl&)> openLink,
                                               QWidget* parent)
    : QWidget(parent), m_usage(usage), m_openLink(std::move(openLink)) {
    setObjectName(QStringLiteral("ai-usage-services"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_added = new QWidget;
    m_addedGrid = new EqualGrid(340, 12, 2, m_added);
    column->addWidget(m_added);
    m_introduction = aiusageviews::text(QString(), 12, QFont::Normal, KitSystemColors::secondaryLabel());
    m_introduction->setMaxLines(0);
    column->addWidget(m_introduction);
    m_offerArea = new QWidget;
    m_offerGrid = new EqualGrid(200, 12, 4, m_offerArea);
    column->addWidget(m_offerArea);
    connect(&m_usage, &AIUsageController::preferencesChanged, this, &AIUsageServicesSection::refresh);
    // The first fill comes last, as refresh() uses both grids, their holder widgets and the
    // introduction without checking for null.
    refresh();
}

void AIUsageServicesSection::add(AIService service) {
    m_usage.setServiceEnabled(service, true);
    // The fetch waits for the event loop, so the click handler that called add() returns first.
    // The controller is the timer's context object: if it is destroyed before the timer fires, Qt
    // drops the call and the captured pointer is never used.
    QTimer::singleShot(0, &m_usage, [usage = &m_usage, service] { usage->refreshService(service); });
}

void AIUsageServicesSection::remove(AIService service) {
    m_usage.setServiceEnabled(service, false);
    m_usage.forgetService(service);
}

void AIUsageServicesSection::refresh() {
    const QList<AIService> added = m_usage.enabledServices();
    // The grid is laid out again only when the services or their order changed. m_order starts
    // empty, so with no service added the first refresh skips this.
    if (added != m_order) {
        // Deleting a layout item leaves its widget alive, so the surviving cards can go back in
        // below in the new order. Going from services 1 and 2 to services 2 and 3 drops the first
        // card, reuses the second and builds the third.
        while (QLayoutItem* item = m_addedGrid->takeAt(0))
            delete item;
        for (auto card = m_cards.begin(); card != m_cards.end();) {
            if (!added.contains(card.key())) {
                // Hidden at once because deleteLater() waits for the event loop. That delay also
                // lets a click on the card's own remove button return before the button is
                // destroyed.
                card.value()->hide();
                card.value()->deleteLater();
                card = m_cards.erase(card);
            } else {
                ++card;
            }
        }
        for (AIService service : added) {
            QWidget* card = m_cards.value(service);
            if (!card) {
                auto* surface = new V3Card(16);
                surface->setObjectName(QStringLiteral("ai-service-") + aiservice::rawValue(service));
                surface->addContent(new AIServiceCard(service, m_usage, false));
                if (!aiservice::usesLocalSignIn(service)) {
                    surface->addContent(aiusageviews::divider());
                    surface->addContent(new AIServiceKeyRow(service, m_usage, m_openLink));
                }
                auto* removeButton = new KitLinkButton(QStringLiteral("Remove ") + aiservice::title(service));
                removeButton->setObjectName(QStringLiteral("remove-") + aiservice::rawValue(service));
                connect(removeButton, &QAbstractButton::clicked, this, [this, service] { remove(service); });
                surface->addContent(removeButton);
                card = surface;
                m_cards.insert(service, card);
            }
            m_addedGrid->addWidget(card);
            card->show();
        }
        m_order = added;
    }
    m_added->setVisible(!added.isEmpty());

    const QList<AIService> offers = offered(added);
    if (offers != m_offers || m_offerGrid->count() != offers.size()) {
        while (QLayoutItem* item = m_offerGrid->takeAt(0)) {
            // Deleting the item alone would leave the old offer visible under the new ones, so its
            // widget is disposed of separately.
            if (QWidget* widget = item->widget()) {
                widget->hide();
                widget->deleteLater();
            }
            delete item;
        }
        for (AIService service : offers) {
            auto* idea = new V3Idea(aiservice::symbolName(service), aiservice::title(service), offerText(service),
                                    aiusageviews::serviceTint(), QStringLiteral("Add"));
            idea->setObjectName(QStringLiteral("offer-") + aiservice::rawValue(service));
            connect(idea, &QAbstractButton::clicked, this, [this, service] { add(service); });
            m_offerGrid->addWidget(idea);
        }
        m_offers = offers;
    }
    m_introduction->setText(introduction(added.isEmpty()));
    // Once every service is added there is nothing to offer, so the text and the offer area both
    // disappear and only cards remain.
    m_introduction->setVisible(!offers.isEmpty());
    m_offerArea->setVisible(!offers.isEmpty());
}

} // namespace talvorn
