#pragma once

#include <QString>
#include <QStringList>
#include <Qt>

class QLabel;
class QWidget;

namespace talvorn {

// The pieces the shelf's review windows (a tool's result, a finished output) are built of.
namespace ShelfReviewPieces {

// A wrapping label that shows `text` as it is, never as markup.
QLabel* plain(const QString& text, QWidget* parent);
// A line with a theme icon in front of `content`; `iconAlignment` places the icon beside content that
// wraps onto more lines.
QWidget* symbolLine(const QString& icon, QWidget* content, QWidget* parent, Qt::Alignment iconAlignment = {});
// The texts of the labels `window` shows now, the empty ones left out: what the user reads.
QStringList shownTexts(const QWidget* window);

} // namespace ShelfReviewPieces

} // namespace talvorn
