/*
 * Shows a card with a title, a name line and a button that reveals an item. Both ways of setting
 * the result store a single path, and the button reads it when pressed, so it follows the latest
 * result. Full paths go into the tooltip, as the name line holds only file names.
 */
#include "TALVORN/files/studio/StudioDone.h"

#include "TALVORN/files/studio/StudioLayouts.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvorn {

StudioDone::StudioDone(std::function<void(const QString&)> reveal, QWidget* parent)
    : QWidget(parent)
    , m_reveal(std::move(reveal))
{
    auto* row = flushRow(this, 10);
    row->addWidget(new SymbolTile(QStringLiteral("checkmark.circle.fill"), 22, KitSystemColors::green(), QSizeF(28, 28)),
                   0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new KitText(QString(), KitFont::make(15, QFont::DemiBold), KitSystemColors::label());
    m_name = new KitText(QString(), KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel());
    m_name->setMaxLines(1);
    texts->addWidget(m_title);
    texts->addWidget(m_name);
    row->addLayout(texts, 1);
    m_show = new KitBorderedButton(QStringLiteral("Show in File Manager"), KitBorderedButton::Size::small);
    row->addWidget(m_show, 0, Qt::AlignVCenter);
    // Placed first: a button shown while it has no parent is mapped as a window of its own.
    m_show->setVisible(static_cast<bool>(m_reveal));
    // Before the first result, or after an empty list, the path is empty and a press does nothing.
    connect(m_show, &QAbstractButton::clicked, this, [this] {
        if (m_reveal && !m_path.isEmpty())
            m_reveal(m_path);
    });
}

void StudioDone::setDone(const QString& title, const QString& path)
{
    m_path = path;
    m_title->setText(title);
    m_name->setText(QFileInfo(path).fileName());
    m_name->setToolTip(path);
}

void StudioDone::setDone(const QString& title, const QStringList& paths)
{
    // An empty list comes through here as well: `value(0)` then gives an empty path instead of
    // reading past the end.
    if (paths.size() <= 1) {
        setDone(title, paths.value(0));
        return;
    }
    constexpr qsizetype named = 3;
    QStringList names;
    for (qsizetype i = 0; i < std::min(named, paths.size()); ++i)
        names.append(QFileInfo(paths[i]).fileName());
    QString text = names.join(QStringLiteral(", "));
    // Five files a to e give "a, b, c and 2 more"; exactly three give "a, b, c" without a count.
    if (paths.size() > named)
        text += QStringLiteral(" and %1 more").arg(paths.size() - named);
    m_path = paths.first();
    m_title->setText(title);
    m_name->setText(text);
    m_name->setToolTip(paths.join(QLatin1Char('\n')));
}

void StudioDone::addAction(QWidget* action)
{
    // The cast relies on the row the constructor made. The row adopts the widget and places it
    // after the actions added before it.
    if (action)
        static_cast<QHBoxLayout*>(layout())->addWidget(action, 0, Qt::AlignVCenter);
}

QString StudioDone::title() const
{
    return m_title->text();
}

QString StudioDone::itemName() const
{
    return m_name->text();
}

} // namespace talvorn
