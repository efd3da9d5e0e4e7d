#include "TALVORN/files/images/ClassicToolPieces.h"

#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>

namespace talvorn::ClassicToolPieces {

const QFont& headlineFont()
{
    static const QFont font = KitFont::make(13, QFont::DemiBold);
    return font;
}

const QFont& calloutFont()
{
    static const QFont font = KitFont::make(12, QFont::Normal);
    return font;
}

const QFont& captionFont()
{
    static const QFont font = KitFont::make(11, QFont::Normal);
    return font;
}

KitText* text(const QString& value, const QFont& font, const AdaptiveColor& color)
{
    return new KitText(value, font, color);
}

KitText* caption(const QString& value)
{
    return text(value, captionFont(), KitSystemColors::secondaryLabel());
}

QWidget* titled(const QString& symbol, const QString& title)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SymbolTile(symbol, 13, KitSystemColors::secondaryLabel(), QSizeF(18, 18)));
    layout->addWidget(text(title, headlineFont()), 1);
    return row;
}

QWidget* placeholder(const QString& symbol, const QString& title, const QString& description)
{
    auto* block = new QWidget;
    block->setMinimumHeight(150);
    auto* column = new QVBoxLayout(block);
    column->setAlignment(Qt::AlignCenter);
    column->addWidget(new SymbolTile(symbol, 28, KitSystemColors::secondaryLabel(), QSizeF(36, 36)), 0, Qt::AlignHCenter);
    KitText* heading = text(title, headlineFont());
    heading->setAlignment(Qt::AlignHCenter);
    heading->setHeading(true);
    KitText* body = text(description, calloutFont(), KitSystemColors::secondaryLabel());
    body->setAlignment(Qt::AlignHCenter);
    column->addWidget(heading);
    column->addWidget(body);
    return block;
}

QString grouped(qint64 value)
{
    return QLocale().toString(value);
}

QPixmap pixmapOf(const QByteArray& png)
{
    QPixmap pixmap;
    pixmap.loadFromData(png, "PNG");
    return pixmap;
}

QString progressLine(const QString& phase, qint64 completed, qint64 total)
{
    if (total > 0)
        return phase + QStringLiteral(" · ") + QString::number(completed) + QStringLiteral(" of ") + QString::number(total);
    return phase + QStringLiteral("…");
}

std::optional<QString> chooseOutputFolder(QWidget* parent, const QString& explanation)
{
    QFileDialog panel(parent);
    panel.setFileMode(QFileDialog::Directory);
    panel.setOption(QFileDialog::ShowDirsOnly);
    panel.setLabelText(QFileDialog::Accept, QStringLiteral("Choose Destination"));
    panel.setWindowTitle(explanation);
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return std::nullopt;
    return panel.selectedFiles().first();
}

} // namespace talvorn::ClassicToolPieces
