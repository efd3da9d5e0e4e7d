/*
 * Builds the frame and table of a scanning page and puts a scan's state into them. kitScanPage()
 * comes first, and the page keeps the returned pointers to fill and to pass to the functions that
 * update the buttons. Nothing is remembered here between calls, so the page must call again
 * whenever its scan state changes.
 */
#include "TALVORN/kit/KitScanPieces.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvorn {

KitScanPage kitScanPage(QWidget* page, const QString& symbol, const QString& offTitle, const QString& offText,
                        const QString& chooseTitle) {
    KitScanPage frame;
    // `page` must have no layout yet, as Qt refuses a second one.
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    frame.modes = new QStackedWidget;
    outer->addWidget(frame.modes);
    QLabel* offLabel = nullptr;
    // Added first, the Off panel has index 0 and is the face a new stack shows; the page must
    // switch to index 1 itself.
    frame.modes->addWidget(kitTitledEmpty(symbol, offText, &offLabel));
    offLabel->setText(offTitle);
    auto* on = new QWidget;
    frame.modes->addWidget(on);
    frame.column = new QVBoxLayout(on);
    frame.column->setContentsMargins(0, 0, 0, 0);
    frame.column->setSpacing(16);
    frame.header = new QHBoxLayout;
    frame.buttons = kitScanButtons(chooseTitle, frame.header);
    // Until this call the header belongs to no widget and its buttons have no parent; it hands
    // them to `on`.
    frame.column->addLayout(frame.header);
    return frame;
}

QTableWidget* kitScanTable(const QStringList& columns, const QList<int>& widths) {
    auto* table = new QTableWidget(0, int(columns.size()));
    table->setHorizontalHeaderLabels(columns);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    for (int column = 0; column < widths.size(); ++column)
        table->setColumnWidth(column, widths[column]);
    table->setTextElideMode(Qt::ElideMiddle);
    // Qt then only emits customContextMenuRequested, so no menu appears until the page connects to
    // it.
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    return table;
}

void kitShowScanButtons(const KitScanButtons& buttons, bool scanning, bool canScanAgain, bool canClear) {
    buttons.choose->setEnabled(!scanning);
    buttons.cancel->setVisible(scanning);
    buttons.again->setVisible(!scanning);
    buttons.again->setEnabled(canScanAgain);
    buttons.clear->setVisible(!scanning);
    buttons.clear->setEnabled(canClear);
}

void kitShowScanDetails(QToolButton* toggle, QLabel* details, const QString& text, bool incomplete) {
    toggle->setText(QStringLiteral("Scan Details") +
                    (incomplete ? QStringLiteral(" · Incomplete Coverage") : QString()));
    details->setText(text);
}

QStringList kitScanIssueLines(const QStringList& issues, qint64 issueCount) {
    QStringList lines = issues;
    // With 50 issues kept of 120 met, the result is 51 lines, the last naming 50; with 50 of 50
    // nothing is added.
    if (issues.size() < issueCount)
        lines.append(QStringLiteral("Only the first %1 issues are shown.").arg(issues.size()));
    return lines;
}

} // namespace talvorn
