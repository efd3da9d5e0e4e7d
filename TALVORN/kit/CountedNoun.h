#pragma once

#include <QString>
#include <QtGlobal>

namespace talvorn {

// A count with its noun, singular for exactly one: "1 item", "0 items", "1,204 lines" (the count in the
// user's locale). `many` is the plural where adding "s" does not make it ("1 entry", "2 entries").
QString countedNoun(qint64 count, const QString& one, const QString& many = {});

} // namespace talvorn
