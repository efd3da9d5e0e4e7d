/*
 * Builds a label from the given title, sets its type, colour and heading flag, and hands it back
 * for the caller to place.
 */
#include "TALVORN/kit/V3SheetHeading.h"

#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"

namespace talvorn {

KitText* V3SheetHeading::make(const QString& title, QWidget* parent) {
    auto* text = new KitText(title, KitFont::make(15, QFont::Bold, KitFont::Design::rounded),
                             KitSystemColors::label(), parent);
    text->setHeading(true);
    return text;
}

} // namespace talvorn
