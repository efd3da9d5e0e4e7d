#include "TALVORN/kit/KitMessageBoxTitle.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QScreen>
#include <QSpacerItem>

namespace talvorn {
namespace {

// The box's own spacer across its grid, looked for in the grid at each show so a title changed
// meanwhile is measured anew. Qt lays a box out afresh in a new grid when its informative text, icon,
// details or check box change, and deletes the old grid with the spacer in it: only a spacer still in
// the box's grid is ever touched.
class TitleSpacer final : public QSpacerItem {
public:
    using QSpacerItem::QSpacerItem;
};

TitleSpacer* titleSpacer(const QGridLayout& grid) {
    for (int i = 0; i < grid.count(); ++i)
        if (auto* spacer = dynamic_cast<TitleSpacer*>(grid.itemAt(i)))
            return spacer;
    return nullptr;
}

} // namespace

KitMessageBoxTitle::KitMessageBoxTitle(QApplication& application)
    : QObject(&application) {
    application.installEventFilter(this);
}

int KitMessageBoxTitle::widthFor(const QString& title, const QFont& font) {
    QFont bold = font;
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(title) + frameControls;
}

bool KitMessageBoxTitle::eventFilter(QObject* watched, QEvent* event) {
    // Before the box's own show handling, which fixes its size from its layout's.
    if (event->type() != QEvent::Show)
        return false;
    auto* box = qobject_cast<QMessageBox*>(watched);
    auto* grid = box ? qobject_cast<QGridLayout*>(box->layout()) : nullptr;
    if (!grid)
        return false;
    int width = box->windowTitle().isEmpty() ? 0 : widthFor(box->windowTitle(), box->font());
    if (const QScreen* screen = box->screen())
        width = qMin(width, screen->availableGeometry().width() * 9 / 10);
    const QMargins margins = grid->contentsMargins();
    width = qMax(0, width - margins.left() - margins.right());
    if (TitleSpacer* spacer = titleSpacer(*grid); !spacer)
        grid->addItem(new TitleSpacer(width, 0, QSizePolicy::Fixed, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      qMax(1, grid->columnCount()));
    else
        spacer->changeSize(width, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
    grid->invalidate();
    return false;
}

} // namespace talvorn
