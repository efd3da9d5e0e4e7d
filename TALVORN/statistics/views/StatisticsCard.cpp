/*
 * Nests a title and the caller's widget in one column and wraps that in a named card, which the
 * caller receives without a parent.
 */
#include "TALVORN/statistics/views/StatisticsCard.h"

#include "TALVORN/kit/DSCard.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitText.h"

#include <QVBoxLayout>

namespace talvorn {

const AdaptiveColor& statisticsTeal() {
    // Built on the first call and shared afterwards, so callers may keep the reference.
    static const AdaptiveColor color{QColor(48, 176, 199), QColor(64, 200, 224), QColor(0, 130, 153),
                                     QColor(93, 230, 255)};
    return color;
}

QWidget* statisticsCard(const QString& title, QWidget* content, const QString& objectName) {
    auto* inner = new QWidget;
    auto* layout = new QVBoxLayout(inner);
    layout->setContentsMargins(6, 0, 6, 6);
    layout->setSpacing(10);
    layout->addWidget(new KitText(title, KitFont::make(15, QFont::DemiBold), statisticsTeal()));
    layout->addWidget(content);
    auto* card = new DSCard(inner, 16);
    card->setObjectName(objectName);
    return card;
}

} // namespace talvorn
