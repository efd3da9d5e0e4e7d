#pragma once

#include "TALVORN/kit/KitPanelPieces.h"

#include <QList>
#include <QStringList>
#include <QtGlobal>

class QHBoxLayout;
class QLabel;
class QStackedWidget;
class QTableWidget;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace talvorn {

// How a page that scans one chosen folder shows its scan, so that its controls and details read the
// same on every such page. With `kitScanButtons` for the controls themselves.

// The frame of such a page, built into `page`: a stack whose first face is the Off panel, shown while
// the tool is off, and whose second is the column the page is built into while it is on. The column
// begins with a header row holding the scan buttons, to which the page adds its own controls.
struct KitScanPage {
    QStackedWidget* modes = nullptr;
    QVBoxLayout* column = nullptr;
    QHBoxLayout* header = nullptr;
    KitScanButtons buttons;
};
KitScanPage kitScanPage(QWidget* page, const QString& symbol, const QString& offTitle, const QString& offText,
                        const QString& chooseTitle);

// The read-only table of a scan's items: whole rows selected one at a time, long paths elided in the
// middle, and a context menu the page supplies. `widths` gives the first columns' widths.
QTableWidget* kitScanTable(const QStringList& columns, const QList<int>& widths);

// While a scan runs only Cancel Scan shows and a new folder cannot be chosen; otherwise Scan Again and
// Clear Results show, each enabled when there is a folder to scan again or something to clear.
void kitShowScanButtons(const KitScanButtons& buttons, bool scanning, bool canScanAgain, bool canClear);

// The scan details under their disclosure, whose title says when the result is incomplete.
void kitShowScanDetails(QToolButton* toggle, QLabel* details, const QString& text, bool incomplete);

// The issues a scan kept, then a line when it met more than it kept.
QStringList kitScanIssueLines(const QStringList& issues, qint64 issueCount);

} // namespace talvorn
