#include "TALVORN/kit/KitMessageBoxTitle.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QScreen>
#include <QSpacerItem>
#include <QVariant>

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

// The title a box was given, kept while a shortened one is shown, so a later show measures it again.
const char* const fullTitleProperty = "talvornFullTitle";
const char* const shownTitleProperty = "talvornShownTitle";

} // namespace

int KitMessageBoxTitle::widestBox(int screenWidth) {
    // Qt caps a message box at this width, wrapping its text anywhere to fit; a title widened past it
    // would be cut by the frame all the same.
    return screenWidth <= 1024 ? screenWidth : qMin(screenWidth - 480, 1000);
}

QString KitMessageBoxTitle::fitted(const QString& title, const QFont& font, int boxWidth) {
    if (widthFor(title, font) <= boxWidth)
        return title;
    QFont bold = font;
    bold.setBold(true);
    // The middle goes, so both the start of the question and its end (a name, the question mark) stay.
    return QFontMetrics(bold).elidedText(title, Qt::ElideMiddle, qMax(0, boxWidth - frameControls));
}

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
    QString title = box->windowTitle();
    if (title == box->property(shownTitleProperty).toString())
        title = box->property(fullTitleProperty).toString();
    int width = title.isEmpty() ? 0 : widthFor(title, box->font());
    if (const QScreen* screen = box->screen()) {
        const int widest = widestBox(screen->availableGeometry().width());
        const QString shown = fitted(title, box->font(), widest);
        box->setProperty(fullTitleProperty, shown == title ? QVariant() : QVariant(title));
        box->setProperty(shownTitleProperty, shown == title ? QVariant() : QVariant(shown));
        if (shown != box->windowTitle())
            box->setWindowTitle(shown);
        width = qMin(width, widest);
    }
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
