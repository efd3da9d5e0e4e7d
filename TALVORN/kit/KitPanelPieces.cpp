/*
 * Builds small widgets for pages to assemble: captions, a titled empty panel, a disclosure button,
 * a busy bar and a row of scan buttons. The new widgets start without a parent, so the caller must
 * place them in a layout or delete them.
 */
#include "TALVORN/kit/KitPanelPieces.h"

#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/V2Empty.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvorn {

QLabel* kitCaption(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    // A palette role rather than a fixed colour, so the caption follows later palette changes.
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setFont(KitFont::make(11, QFont::Normal));
    return label;
}

QLabel* kitSelectable(QLabel* label) {
    // This replaces the label's flags, so links in its text stop responding to the mouse.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// `title` is written without a check and must not be null. The label belongs to the panel and dies
// with it.
QWidget* kitTitledEmpty(const QString& symbol, const QString& text, QLabel** title) {
    auto* panel = new QWidget;
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    *title = new QLabel;
    (*title)->setFont(KitFont::make(15, QFont::DemiBold));
    column->addWidget(*title);
    column->addWidget(new V2Empty(symbol, text));
    column->addStretch(1);
    return panel;
}

QToolButton* kitDisclosure(QWidget* body, const QString& title) {
    auto* toggle = new QToolButton;
    toggle->setCheckable(true);
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setArrowType(Qt::RightArrow);
    toggle->setAutoRaise(true);
    toggle->setText(title);
    body->setVisible(false);
    // With `body` as context, the connection ends when either widget is destroyed, so the lambda
    // never runs on a deleted one.
    QObject::connect(toggle, &QToolButton::toggled, body, [toggle, body](bool open) {
        toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        body->setVisible(open);
    });
    return toggle;
}

QProgressBar* kitBusySpinner() {
    auto* spinner = new QProgressBar;
    // Equal limits of zero put QProgressBar in its busy mode, with no percentage.
    spinner->setRange(0, 0);
    spinner->setFixedWidth(60);
    spinner->setTextVisible(false);
    return spinner;
}

KitScanButtons kitScanButtons(const QString& chooseTitle, QHBoxLayout* row) {
    KitScanButtons buttons;
    buttons.choose = new QPushButton(QIcon::fromTheme(QStringLiteral("folder")), chooseTitle);
    buttons.cancel = new QPushButton(QStringLiteral("Cancel Scan"));
    // QAbstractButton::setText replaces a button's shortcut, so changing this text later means
    // setting the shortcut again.
    buttons.cancel->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Period));
    buttons.again =
        new QPushButton(QIcon::fromTheme(QStringLiteral("view-refresh")), QStringLiteral("Scan Again"));
    buttons.clear = new QPushButton(QStringLiteral("Clear Results"));
    for (QPushButton* button : {buttons.choose, buttons.cancel, buttons.again, buttons.clear})
        row->addWidget(button);
    return buttons;
}

} // namespace talvorn
