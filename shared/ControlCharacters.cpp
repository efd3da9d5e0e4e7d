/*
 * Looks at whole scalars rather than UTF-16 units, so format characters above U+FFFF, stored as
 * surrogate pairs, are found too.
 */
#include "shared/ControlCharacters.h"

#include <QList>
#include <QStringView>

namespace talvorn {

bool containsControlCharacters(const QString& text)
{
    for (const char32_t scalar : QStringView(text).toUcs4()) {
        const QChar::Category category = QChar::category(scalar);
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            return true;
    }
    return false;
}

} // namespace talvorn
