#include "TALVORN/shell/tiles/TileHeader.h"

#include "TALVORN/kit/DSIconBadge.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"

#include <QHBoxLayout>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// The open button's 20-point frame (a box layout puts no spacing beside a spacer).
constexpr int openButtonRoom = 20;

} // namespace

TileHeader::TileHeader(const QString& symbol, DSCategory category, bool active, const QString& title,
                       const std::optional<QString>& subtitle, QWidget* parent)
    : QWidget(parent), m_row(new QHBoxLayout(this)), m_category(category) {
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_row->addLayout(texts, 1);
    auto* heading = new KitText(title, KitFont::make(13, QFont::DemiBold), KitSystemColors::label());
    heading->setHeading(true);
    heading->setMaxLines(1);
    m_title = heading;
    m_titleLine = new QHBoxLayout;
    m_titleLine->setSpacing(0);
    m_titleLine->addWidget(heading, 1);
    // Room for the card's open button over the top trailing corner: the button's frame and the row's gap.
    m_openRoom = new QSpacerItem(openButtonRoom, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    m_titleLine->addItem(m_openRoom);
    texts->addLayout(m_titleLine);
    m_subtitle = new KitText(subtitle.value_or(QString()), KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
    // "Copies stay as they are" is wider than a half-width tile of the panel holds in DejaVu Sans.
    m_subtitle->setMaxLines(2);
    // In the layout first: a widget without a parent that is made visible becomes a window of its own.
    texts->addWidget(m_subtitle);
    m_subtitle->setVisible(subtitle.has_value());
    setSymbol(symbol, active);
}

void TileHeader::setOpenButtonRoom(bool room) {
    m_openRoom->changeSize(room ? openButtonRoom : 0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    m_titleLine->invalidate();
}

void TileHeader::setSymbol(const QString& symbol, bool active) {
    // The badge draws its state once: a new state is a new badge.
    if (m_badge && m_badge->symbol() == symbol && m_badge->isActive() == active)
        return;
    delete m_badge;
    m_badge = new DSIconBadge(symbol, m_category, active, 28);
    m_row->insertWidget(0, m_badge, 0, Qt::AlignVCenter);
    m_badge->show();
}

void TileHeader::setSubtitle(const QString& subtitle) {
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(true);
}

void TileHeader::setTitle(const QString& title) {
    m_title->setText(title);
}

QString TileHeader::title() const {
    return m_title->text();
}

QString TileHeader::subtitle() const {
    return m_subtitle->text();
}

} // namespace talvorn
