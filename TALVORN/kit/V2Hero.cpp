/*
 * Shows a banner that switches between a one-row and a two-row arrangement according to its width.
 * The hero has no layout of its own: placementFor computes all child rectangles and the total
 * height for a given width, and the size hints, heightForWidth and place all draw on it, so
 * measuring and placing cannot drift apart. Resizing places the children again. Changing the texts
 * also compares the old and new measures, and disturbs the surrounding layouts only when these
 * differ.
 */
#include "TALVORN/kit/V2Hero.h"

#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Shadow.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvorn {

V2Hero::V2Hero(const QString& title, const std::optional<QString>& subtitle, QWidget* orb,
               const QList<QWidget*>& actions, QWidget* parent)
    : KitSurface(cornerRadius, parent)
    , m_orb(orb) {
    // With no layout on the hero to adopt the orb, its parent has to be set here.
    if (m_orb)
        m_orb->setParent(this);

    m_titleBlock = new QWidget(this);
    auto* block = new QVBoxLayout(m_titleBlock);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(4);
    m_title = new KitText(title, KitFont::make(24, QFont::Bold, KitFont::Design::rounded),
                          KitSystemColors::label(), m_titleBlock);
    m_title->setBalanced(true);
    block->addWidget(m_title);
    QString spoken = title;
    if (subtitle) {
        m_subtitle = new KitText(*subtitle, KitFont::make(15, QFont::Normal),
                                 KitSystemColors::secondaryLabel(), m_titleBlock);
        block->addWidget(m_subtitle);
        spoken += QStringLiteral(", ") + *subtitle;
    }
    m_titleBlock->setAccessibleName(spoken);

    QList<QWidget*> present;
    // Null entries are dropped first, so a list holding nothing else creates no action row and
    // m_actions stays null, which the measuring code reads as no actions.
    for (QWidget* action : actions) {
        if (action)
            present << action;
    }
    if (!present.isEmpty()) {
        m_actions = new QWidget(this);
        auto* row = new QHBoxLayout(m_actions);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(actionSpacing);
        for (QWidget* action : present)
            row->addWidget(action, 0, Qt::AlignVCenter);
    }

    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    new V2Shadow(this, cornerRadius);
}

// Takes the larger of hint and minimum in each dimension. A plain widget fixed at 64 by 64 may
// report a hint of -1 by -1, and still counts as 64 by 64.
QSize V2Hero::orbSize() const {
    return m_orb ? m_orb->sizeHint().expandedTo(m_orb->minimumSize()) : QSize(0, 0);
}

QSize V2Hero::actionsSize() const {
    return m_actions ? m_actions->sizeHint() : QSize(0, 0);
}

int V2Hero::titleIdealWidth() const {
    int width = m_title->sizeHint().width();
    if (m_subtitle)
        width = std::max(width, m_subtitle->sizeHint().width());
    return width;
}

// Example: an orb 64 wide, texts 200 and actions 150 need 200 + 12 + 24, plus 64 + 24, plus 24 +
// 150, which is 498. With the padding, the hero turns wide at 546 and is still narrow at 545.
int V2Hero::wideIdealWidth() const {
    int width = titleIdealWidth() + minimumGap + wideSpacing;
    if (m_orb)
        width += orbSize().width() + wideSpacing;
    if (m_actions)
        width += wideSpacing + actionsSize().width();
    return width;
}

V2Hero::Arrangement V2Hero::arrangementFor(int width) const {
    return wideIdealWidth() <= width - 2 * padding ? Arrangement::wide : Arrangement::narrow;
}

// Changes no state, so it can be asked about widths the hero does not have. Rectangles of absent
// children stay empty, and place skips them.
V2Hero::Placement V2Hero::placementFor(int width) const {
    Placement placement;
    const int inner = std::max(0, width - 2 * padding);
    const QSize orb = orbSize();
    const QSize actions = actionsSize();
    int x = padding;
    if (arrangementFor(width) == Arrangement::wide) {
        const int titleWidth = titleIdealWidth();
        const int titleHeight = m_titleBlock->heightForWidth(titleWidth);
        const int rowHeight = std::max({orb.height(), titleHeight, actions.height()});
        const auto centred = [&](int height) {
            return padding + (rowHeight - height) / 2;
        };
        if (m_orb) {
            placement.orb = QRect(QPoint(x, centred(orb.height())), orb);
            x += orb.width() + wideSpacing;
        }
        // The title block keeps its ideal width, so extra width widens the gap before the actions
        // instead. At the 546 of the example above it ends at 312 and the actions start at 372, 60
        // apart: two spacings of 24 and the minimum gap of 12.
        placement.titleBlock = QRect(x, centred(titleHeight), titleWidth, titleHeight);
        if (m_actions)
            placement.actions =
                QRect(QPoint(padding + inner - actions.width(), centred(actions.height())), actions);
        placement.height = rowHeight + 2 * padding;
        return placement;
    }

    // Here the title block takes what the orb leaves and wraps inside it: a hero 400 wide has 352
    // inside, and an orb of 64 leaves 352 - 64 - 16 = 272. The clamp keeps very small widths from
    // going negative.
    const int titleWidth = std::max(0, inner - (m_orb ? orb.width() + narrowSpacing : 0));
    const int titleHeight = m_titleBlock->heightForWidth(titleWidth);
    const int rowHeight = std::max(orb.height(), titleHeight);
    if (m_orb) {
        placement.orb = QRect(QPoint(x, padding + (rowHeight - orb.height()) / 2), orb);
        x += orb.width() + narrowSpacing;
    }
    placement.titleBlock = QRect(x, padding + (rowHeight - titleHeight) / 2, titleWidth, titleHeight);
    // The height grows from the top down: with a row of 64 and actions 44 high it is 24 + 64 + 16
    // + 44 + 24 = 172.
    int height = padding + rowHeight;
    if (m_actions) {
        height += narrowSpacing;
        placement.actions = QRect(QPoint(padding, height), actions);
        height += actions.height();
    }
    placement.height = height + padding;
    return placement;
}

// This is the smallest width at which the wide arrangement fits, so the hinted height belongs to
// that arrangement.
QSize V2Hero::sizeHint() const {
    const int width = wideIdealWidth() + 2 * padding;
    return {width, heightForWidth(width)};
}

// Narrow arrangement: the wider of the orb with the title's minimum and the action row decides.
// The subtitle's own minimum width is not counted.
QSize V2Hero::minimumSizeHint() const {
    int width = m_title->minimumSizeHint().width();
    if (m_orb)
        width += orbSize().width() + narrowSpacing;
    width = std::max(width, actionsSize().width()) + 2 * padding;
    return {width, heightForWidth(width)};
}

// Besides answering, it notes each distinct width for setTexts. The seventeenth is not stored but
// sets the flag, which ends the noting.
int V2Hero::heightForWidth(int width) const {
    if (!m_askedTooMany && !m_askedWidths.contains(width)) {
        if (m_askedWidths.size() >= 16)
            m_askedTooMany = true;
        else
            m_askedWidths << width;
    }
    return placementFor(width).height;
}

void V2Hero::setTexts(const QString& title, const QString& subtitle) {
    if (title == m_title->text() && (!m_subtitle || subtitle == m_subtitle->text()))
        return;
    // Both hints must be taken while the old texts are still set. They go through heightForWidth
    // and may add widths to the list, so they also have to run before the heights are collected.
    const QSize hint = sizeHint();
    const QSize minimum = minimumSizeHint();
    QList<int> heights;
    // Uses placementFor because heightForWidth could change the list being walked.
    for (const int width : std::as_const(m_askedWidths))
        heights << placementFor(width).height;
    m_title->setText(title);
    QString spoken = title;
    if (m_subtitle) {
        m_subtitle->setText(subtitle);
        spoken += QStringLiteral(", ") + subtitle;
    }
    m_titleBlock->setAccessibleName(spoken);
    // The children are placed by hand, so a text that wraps differently needs a new placement and a
    // new height from the parent's layout.
    bool sameMeasures = !m_askedTooMany && sizeHint() == hint && minimumSizeHint() == minimum;
    // Heights pair with widths by index. The hints measured again may have appended widths, but
    // only at the end, so the first heights.size() entries still match.
    for (qsizetype i = 0; sameMeasures && i < heights.size(); ++i)
        sameMeasures = placementFor(m_askedWidths[i]).height == heights[i];
    // The layouts will ask again after updateGeometry, so the noted widths start afresh.
    if (!sameMeasures) {
        m_askedWidths.clear();
        m_askedTooMany = false;
        updateGeometry();
    }
    // Needed even when the measures match: beside an orb 64 high, a title block going from 50 to
    // 30 high leaves the hero's height alone but moves its own top from 31 to 41.
    place();
}

void V2Hero::resizeEvent(QResizeEvent*) {
    place();
}

void V2Hero::place() {
    const Placement placement = placementFor(width());
    if (m_orb)
        m_orb->setGeometry(placement.orb);
    m_titleBlock->setGeometry(placement.titleBlock);
    if (m_actions)
        m_actions->setGeometry(placement.actions);
}

} // namespace talvorn
