#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace talvorn {

// Versions as update sources write them are free text; only plain dotted numbers are ordered, so a
// check says it cannot tell rather than announce a wrong update.
namespace AppVersions {

// The numbers of a plain dotted version ("1.10.2"), none for anything else.
std::optional<QList<quint32>> components(const QString& text);
// -1 when `a` is older, 0 when the same, +1 when newer; none when they can't be ordered.
std::optional<int> compare(const QString& a, const QString& b);
// Whether both are dotted numbers whose first numbers lie within a factor of ten of each other, so a
// source that counts its releases differently (10.0 against 1.0, 2024.1 against 5.0) is not compared.
bool sameScale(const QString& a, const QString& b);
// "major.minor.patch", the patch always written.
QString systemText(int major, int minor, int patch);

} // namespace AppVersions

} // namespace talvorn
