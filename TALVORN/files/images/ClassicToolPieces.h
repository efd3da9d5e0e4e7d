#pragma once

#include "TALVORN/kit/KitSystemColors.h"

#include <QByteArray>
#include <QFont>
#include <QPixmap>
#include <QString>
#include <optional>

class QWidget;

namespace talvorn {

class KitText;

// The pieces the classic tool pages (pictures, PDFs) are built of, so both read and look alike.
namespace ClassicToolPieces {

const QFont& headlineFont();
const QFont& calloutFont();
const QFont& captionFont();

KitText* text(const QString& value, const QFont& font = calloutFont(),
              const AdaptiveColor& color = KitSystemColors::label());
KitText* caption(const QString& value);
// A section's symbol and title on one line.
QWidget* titled(const QString& symbol, const QString& title);
// The centred symbol, title and sentence of an empty list.
QWidget* placeholder(const QString& symbol, const QString& title, const QString& description);
// A count with the locale's grouping.
QString grouped(qint64 value);
QPixmap pixmapOf(const QByteArray& png);
// "Phase · 3 of 10", or "Phase…" while the total is not known.
QString progressLine(const QString& phase, qint64 completed, qint64 total);
// The folder panel for a new output; `explanation` is its window title. Nothing when cancelled.
std::optional<QString> chooseOutputFolder(QWidget* parent, const QString& explanation);

} // namespace ClassicToolPieces

} // namespace talvorn
