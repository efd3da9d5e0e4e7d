/*
 * Checks a collection's name, measuring its limit in UTF-8 bytes rather than in characters.
 */
#include "TALVORN/clipboard/store/ClipboardCollection.h"

#include "TALVORN/clipboard/store/ClipboardText.h"

namespace talvorn {

bool ClipboardCollection::isValid() const
{
    return !ClipboardText::isBlank(name) && ClipboardText::utf8Length(name) <= 256;
}

} // namespace talvorn
