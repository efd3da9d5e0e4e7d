#pragma once

#include "TALVORN/kit/KitPanelPieces.h"

#include <QStringList>
#include <QtGlobal>

class QLabel;
class QToolButton;

namespace talvorn {

// How a page that scans one chosen folder shows its scan, so that its controls and details read the
// same on every such page. With `kitScanButtons` for the controls themselves.

// While a scan runs only Cancel Scan shows and a new folder cannot be chosen; otherwise Scan Again and
// Clear Results show, each enabled when there is a folder to scan again or something to clear.
void kitShowScanButtons(const KitScanButtons& buttons, bool scanning, bool canScanAgain, bool canClear);

// The scan details under their disclosure, whose title says when the result is incomplete.
void kitShowScanDetails(QToolButton* toggle, QLabel* details, const QString& text, bool incomplete);

// The issues a scan kept, then a line when it met more than it kept.
QStringList kitScanIssueLines(const QStringList& issues, qint64 issueCount);

} // namespace talvorn
