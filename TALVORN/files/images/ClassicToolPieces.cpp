#include "TALVORN/files/images/ClassicToolPieces.h"

#include "TALVORN/files/archives/ArchiveSelectableText.h"
#include "TALVORN/kit/FolderPanel.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QShortcut>
#include <QToolButton>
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
    return FolderPanel{explanation, QStringLiteral("Choose Destination")}.choose(parent);
}

QToolButton* disclosure(const QString& title)
{
    auto* toggle = new QToolButton;
    toggle->setText(title);
    toggle->setCheckable(true);
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setArrowType(Qt::RightArrow);
    toggle->setAutoRaise(true);
    toggle->setAccessibleName(title);
    QObject::connect(toggle, &QToolButton::toggled, toggle,
                     [toggle](bool open) { toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow); });
    return toggle;
}

void openDisclosure(QToolButton* toggle, QWidget* part, bool open)
{
    toggle->setChecked(open);
    part->setVisible(open);
}

QString shownText(const QWidget* page)
{
    QStringList lines;
    for (const KitText* shown : page->findChildren<KitText*>()) {
        if (shown->isVisibleTo(page) && !shown->text().isEmpty())
            lines.append(shown->text());
    }
    for (const ArchiveSelectableText* shown : page->findChildren<ArchiveSelectableText*>()) {
        if (shown->isVisibleTo(page) && !shown->text().isEmpty())
            lines.append(shown->text());
    }
    return lines.join(QLatin1Char('\n'));
}

KitBorderedButton* Buttons::make(const QString& title)
{
    auto* button = new KitBorderedButton(title);
    button->setAccessibleName(title);
    m_buttons.append(button);
    return button;
}

KitBorderedButton* Buttons::find(const QString& title) const
{
    for (KitBorderedButton* candidate : m_buttons) {
        if (candidate->accessibleName() == title)
            return candidate;
    }
    return nullptr;
}

QWidget* Frame::buildCleanup(const QString& title, const QString& sentence, ArchiveSelectableText* path,
                             KitBorderedButton* keep, int spacing)
{
    cleanup = new QWidget;
    auto* column = new QVBoxLayout(cleanup);
    if (spacing >= 0)
        column->setSpacing(spacing);
    column->addWidget(titled(QStringLiteral("exclamationmark.triangle"), title));
    column->addWidget(text(sentence));
    cleanupPath = path;
    column->addWidget(cleanupPath);
    column->addWidget(keep, 0, Qt::AlignLeft);
    return cleanup;
}

QWidget* Frame::buildBusy(QWidget* page, KitBorderedButton* cancelButton, const std::function<void()>& cancelJob,
                          QWidget* spinner)
{
    busyRow = new QWidget;
    auto* busy = new QVBoxLayout(busyRow);
    busy->setContentsMargins(0, 0, 0, 0);
    auto* line = new QHBoxLayout;
    if (spinner)
        line->addWidget(spinner);
    progress = text(QString());
    line->addWidget(progress, 1);
    cancel = cancelButton;
    line->addWidget(cancel);
    busy->addLayout(line);
    progressItem = caption(QString());
    progressItem->setMaxLines(2);
    busy->addWidget(progressItem);
    QObject::connect(cancel, &KitBorderedButton::clicked, page, cancelJob);
    auto* cancelKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Period), page);
    QObject::connect(cancelKey, &QShortcut::activated, page, cancelJob);
    return busyRow;
}

QWidget* Frame::buildOff(const QString& symbol, const QString& title, const QString& description,
                         KitBorderedButton* enable, const std::function<void()>& enableModule)
{
    off = new QWidget;
    auto* column = new QVBoxLayout(off);
    column->addWidget(placeholder(symbol, title, description));
    if (enable) {
        column->addWidget(enable, 0, Qt::AlignHCenter);
        QObject::connect(enable, &KitBorderedButton::clicked, off, enableModule);
    }
    return off;
}

QVBoxLayout* Frame::buildOn()
{
    on = new QWidget;
    auto* column = new QVBoxLayout(on);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    return column;
}

void Frame::show(const FrameState& state) const
{
    cleanup->setVisible(state.cleanupIssue.has_value());
    cleanupPath->setText(state.cleanupIssue.value_or(QString()));
    busyRow->setVisible(state.busy);
    progress->setText(state.progress);
    progressItem->setText(state.item);
    cancel->setText(state.cancelling ? QStringLiteral("Cancelling…") : QStringLiteral("Cancel"));
    cancel->setEnabled(!state.cancelling);
    for (const auto& [label, text] : state.sentences)
        showSentence(label, text);
    off->setVisible(!state.enabled);
    on->setVisible(state.enabled);
}

void showSentence(ArchiveSelectableText* label, const std::optional<QString>& text)
{
    label->setText(text.value_or(QString()));
    label->setVisible(text.has_value());
}

} // namespace talvorn::ClassicToolPieces
