/*
 * Builds a row of checkable buttons and keeps at most one of them checked. Each button's id in the
 * group is its title's index, so presses, lookups and the selection share the same numbers. The
 * checked states are the only record of the choice, and a press goes through the same setter that
 * callers use.
 */
#include "TALVORN/files/studio/StudioChips.h"

#include "TALVORN/files/studio/StudioKit.h"
#include "TALVORN/files/studio/StudioLayouts.h"
#include "TALVORN/kit/AdaptiveColor.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

namespace talvorn {

StudioChips::StudioChips(const QStringList& titles, const QString& accessibleName, QWidget* parent)
    : QWidget(parent)
    , m_titles(titles)
    , m_group(new QButtonGroup(this))
{
    setAccessibleName(accessibleName);
    auto* row = flushRow(this, 6);
    // Exclusivity is ours: a group that is exclusive cannot show none chosen.
    m_group->setExclusive(false);
    const QString accent = studioAccentColor().light.name();
    for (int i = 0; i < titles.size(); ++i) {
        auto* chip = new QPushButton(titles.at(i));
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid palette(mid); border-radius: 11px; padding: 3px 10px; }"
                                           "QPushButton:checked { background: %1; color: white; border-color: %1; }")
                                .arg(accent));
        m_group->addButton(chip, i);
        row->addWidget(chip);
    }
    row->addStretch(1);
    // The click has already toggled the chip, so a press on the chosen one has just unchecked it.
    // Setting the index checks it again before anyone hears: with chip 1 chosen, pressing it
    // leaves 1 chosen and emits `chosen(1)` once more.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        setCurrentIndex(id);
        Q_EMIT chosen(id);
    });
}

void StudioChips::setCurrentIndex(int index)
{
    if (index < -1 || index >= m_titles.size())
        return;
    // Ids start at 0, so -1 matches none and clears the row.
    for (QAbstractButton* button : m_group->buttons())
        button->setChecked(m_group->id(button) == index);
}

int StudioChips::currentIndex() const
{
    for (QAbstractButton* button : m_group->buttons())
        if (button->isChecked())
            return m_group->id(button);
    return -1;
}

QPushButton* StudioChips::chip(int index) const
{
    return qobject_cast<QPushButton*>(m_group->button(index));
}

} // namespace talvorn
