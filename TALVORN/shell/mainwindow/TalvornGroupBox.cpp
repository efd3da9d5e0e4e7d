/*
 * Stacks a heading label over the content in one column, wraps that column in a card and lets the
 * card fill the group box to its edges.
 */
#include "TALVORN/shell/mainwindow/TalvornGroupBox.h"

#include "TALVORN/kit/DSCard.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Palette.h"

#include <QVBoxLayout>

namespace talvorn {

TalvornGroupBox::TalvornGroupBox(const QString& label, QWidget* content, const AdaptiveColor&,
                                 QWidget* parent)
    : QWidget(parent)
    , m_label(new KitText(label, V3Palette::heading(), KitSystemColors::label()))
    , m_content(content) {
    setObjectName(QStringLiteral("talvornGroupBox"));
    m_label->setHeading(true);
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    // The inner column adds no margin of its own; the 16 pixels of padding are handed to the card.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    column->addWidget(m_label);
    // Only the horizontal policy is replaced; the content keeps its own vertical behaviour.
    m_content->setSizePolicy(QSizePolicy::Expanding, m_content->sizePolicy().verticalPolicy());
    column->addWidget(m_content);
    m_card = new DSCard(inner, padding);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_card);
}

} // namespace talvorn
