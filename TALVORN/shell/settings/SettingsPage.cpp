#include "TALVORN/shell/settings/SettingsPage.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "platform/appearance/Appearance.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace talvorn {

SettingsPage::SettingsPage(QWidget* parent)
    : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // A resizable widget is sized by the column's height for the viewport's width, so wrapping texts
    // get their lines.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_canvas = new QWidget;
    m_canvas->setAutoFillBackground(false);
    auto* centring = new QHBoxLayout(m_canvas);
    centring->setContentsMargins(0, 0, 0, 0);
    m_column = new QWidget(m_canvas);
    m_column->setMaximumWidth(maximumColumnWidth);
    QSizePolicy columnPolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    columnPolicy.setHeightForWidth(true);
    m_column->setSizePolicy(columnPolicy);
    m_rows = new QVBoxLayout(m_column);
    m_rows->setContentsMargins(padding, padding, padding, padding);
    m_rows->setSpacing(spacing);
    // Room below the last block; a layout aligned to the top would instead shrink to its size hint,
    // which measures every text on one line.
    m_rows->addStretch(1);
    // The column takes all the width up to its maximum; what is left goes to the spacers on both
    // sides, which centre it.
    centring->addStretch(0);
    centring->addWidget(m_column, 1);
    centring->addStretch(0);
    m_scroll->setWidget(m_canvas);
    outer->addWidget(m_scroll);
}

void SettingsPage::addContent(QWidget* content) {
    if (!content)
        return;
    m_rows->insertWidget(m_rows->count() - 1, content);
}

void SettingsPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), KitSystemColors::windowBackground().resolve(KitEnvironment::appearance(this)));
}

} // namespace talvorn
