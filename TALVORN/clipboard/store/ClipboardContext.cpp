/*
 * Checks the record of where a copy came from and picks the name to show for it.
 */
#include "TALVORN/clipboard/store/ClipboardContext.h"

#include "TALVORN/clipboard/store/ClipboardText.h"

namespace talvorn {

bool ClipboardContext::isValid() const
{
    if (!ClipboardText::isValidBundleIdentifier(frontmostBundleID))
        return false;
    if (frontmostName.isEmpty() || ClipboardText::utf8Length(frontmostName) > 256)
        return false;
    // An empty declared source passes just like a missing one; other values must be valid
    // identifiers.
    return !declaredSource || declaredSource->isEmpty() || ClipboardText::isValidBundleIdentifier(*declaredSource);
}

QString ClipboardContext::shownName() const {
    if (frontmostName == frontmostBundleID && frontmostName.startsWith(QLatin1String("local.")))
        return frontmostName.mid(6);
    return frontmostName;
}

} // namespace talvorn
