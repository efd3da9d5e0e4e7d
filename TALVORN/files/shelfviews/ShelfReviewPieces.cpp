/*
 * Builds the plain-text labels and icon rows a review window is laid out from, and reads back the
 * text such a window shows.
 */
#include "TALVORN/files/shelfviews/ShelfReviewPieces.h"

#include "TALVORN/files/studio/StudioLayouts.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>

namespace talvorn::ShelfReviewPieces {

QLabel* plain(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QWidget* symbolLine(const QString& icon, QWidget* content, QWidget* parent, Qt::Alignment iconAlignment)
{
    auto* line = new QWidget(parent);
    auto* layout = flushRow(line);
    auto* symbol = new QLabel(line);
    symbol->setPixmap(QIcon::fromTheme(icon).pixmap(16, 16));
    layout->addWidget(symbol, 0, iconAlignment);
    // The row becomes the parent of the content, so whoever holds just the content can reach and
    // hide the row through parentWidget().
    content->setParent(line);
    layout->addWidget(content, 1);
    return line;
}

QStringList shownTexts(const QWidget* window)
{
    QStringList texts;
    // isVisibleTo() also answers before the window is open, and is false for a label inside a
    // hidden row.
    for (const QLabel* label : window->findChildren<QLabel*>())
        if (!label->text().isEmpty() && label->isVisibleTo(window))
            texts.append(label->text());
    return texts;
}

} // namespace talvorn::ShelfReviewPieces
