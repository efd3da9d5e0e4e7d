#pragma once

#include <QLocale>
#include <QString>
#include <QtGlobal>

namespace talvorn {

// A byte count as the file manager writes file sizes: decimal units (1 KB is 1,000 bytes), "0 bytes"
// for nothing, whole bytes below a kilobyte, whole kilobytes, one decimal for megabytes and two above,
// without trailing zeros; a figure that rounds up to 1,000 of a unit is written in the next one.
QString fileByteCount(qint64 bytes, const QLocale& locale = QLocale());

} // namespace talvorn
