#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace talvorn {

// A file's name is its bytes. The scanners keep names as text without losing one: valid UTF-8 is
// decoded as usual, and each byte that is not part of a valid sequence is kept as the lone surrogate
// U+DC80 + (byte - 0x80), which no valid UTF-8 decodes to, so the bytes come back exactly. Such text
// is an identity and a way back to the file; people see it through `shownFileName`.
QString fileNameText(QByteArrayView bytes);
QByteArray fileNameBytes(const QString& text);

// A name or path as the file manager shows it: each byte that is not UTF-8 as "\uFFFD", and control
// characters (a newline among them) as their visible pictures, so one name is always one line.
QString shownFileName(const QString& text);

} // namespace talvorn
