#pragma once

#include "TALVORN/kit/AdaptiveColor.h"

#include <QString>

class QWidget;

namespace talvorn {

// The dashboard's accent: every card title is set in it.
const AdaptiveColor& statisticsTeal();

// A dashboard card: the title in the accent over `content`, inset by 6 points inside the card's own
// padding. Takes over `content`.
QWidget* statisticsCard(const QString& title, QWidget* content, const QString& objectName);

} // namespace talvorn
