#include "TALVORN/kit/KitScanPieces.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace talvorn {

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
    if (issues.size() < issueCount)
        lines.append(QStringLiteral("Only the first %1 issues are shown.").arg(issues.size()));
    return lines;
}

} // namespace talvorn
