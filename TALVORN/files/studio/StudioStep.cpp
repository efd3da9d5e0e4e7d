/*
 * Stacks a step's parts into one column in reading order, leaving the hint out entirely when none
 * is given.
 */
#include "TALVORN/files/studio/StudioStep.h"

#include "TALVORN/files/studio/StudioLayouts.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"

#include <QVBoxLayout>

namespace talvorn {

StudioStep::StudioStep(const QString& title, const std::optional<QString>& hint, QWidget* content, QWidget* parent)
    : QWidget(parent)
{
    auto* column = flushColumn(this, 6);
    column->addWidget(new KitText(title, KitFont::make(13, QFont::DemiBold), KitSystemColors::label()));
    // An absent hint adds no label and so no extra gap; an empty string still adds one.
    if (hint)
        column->addWidget(new KitText(*hint, KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel()));
    column->addWidget(content);
}

} // namespace talvorn
