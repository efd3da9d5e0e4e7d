#include "TALVORN/shell/modules/ModuleDetailView.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/shell/modules/ModuleContentView.h"
#include "platform/appearance/Appearance.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace talvorn {

bool ModuleDetailView::hasPage(TalvornModule module) {
    return module != TalvornModule::tasks && ModuleContentView::hasContent(module);
}

ModuleDetailView::ModuleDetailView(AppModel& model, TalvornModule module, QWidget* parent)
    : QWidget(parent)
    , m_module(module) {
    setWindowTitle(moduleTitle(module));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    m_scrollArea = new QScrollArea;
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    auto* across = new QWidget;
    auto* row = new QHBoxLayout(across);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_column = new QWidget;
    m_column->setMaximumWidth(maximumColumnWidth);
    m_column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* stack = new QVBoxLayout(m_column);
    stack->setContentsMargins(columnInset, columnInset, columnInset, columnInset);
    stack->setSpacing(columnSpacing);
    m_content = new ModuleContentView(model, module);
    stack->addWidget(m_content);
    stack->addStretch(1);

    // Between two spacers that grow only once the column is at its maximum width, the column fills a
    // narrow window and stands centred in a wide one.
    row->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Preferred, QSizePolicy::Minimum));
    row->addWidget(m_column);
    row->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Preferred, QSizePolicy::Minimum));

    m_scrollArea->setWidget(across);
    // The window background, painted below, shows through the scroll area, which fills its viewport
    // and its content by default.
    m_scrollArea->viewport()->setAutoFillBackground(false);
    across->setAutoFillBackground(false);
    outer->addWidget(m_scrollArea);
}

void ModuleDetailView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), KitSystemColors::windowBackground().resolve(KitEnvironment::appearance(this)));
}

} // namespace talvorn
