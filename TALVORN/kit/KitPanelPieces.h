#pragma once

#include <QString>

class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QWidget;

namespace talvorn {

// Small pieces the tools' scan and review pages are made of, so that their captions, empty panels,
// disclosures and scan controls look and behave alike.

// A secondary text under a control or a figure: small, wrapping, in the placeholder colour.
QLabel* kitCaption(const QString& text = {});
// Lets the user select and copy a label's text (paths, sizes, messages); returns the label.
QLabel* kitSelectable(QLabel* label);
// An empty-state panel with its title above the kit's empty panel; `title` receives the title label,
// whose text changes with the state.
QWidget* kitTitledEmpty(const QString& symbol, const QString& text, QLabel** title);
// A flat disclosure button that shows `body` while it is open, its arrow turning with it. The body
// starts hidden.
QToolButton* kitDisclosure(QWidget* body, const QString& title = {});
// A busy bar for work whose length is unknown.
QProgressBar* kitBusySpinner();

// The controls of a page that scans one chosen folder: choose, cancel (Ctrl+.), scan again and clear,
// added to `row` in that order.
struct KitScanButtons {
    QPushButton* choose = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* again = nullptr;
    QPushButton* clear = nullptr;
};
KitScanButtons kitScanButtons(const QString& chooseTitle, QHBoxLayout* row);

} // namespace talvorn
