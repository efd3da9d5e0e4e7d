#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;

namespace talvorn {

class ClipboardPickerController;
struct ClipboardEntry;

// The picker panel's content: a search field, the matching records (the first nine numbered), a
// preview of the selected one, and the key hints; when nothing matches, why instead of the list.
// It draws the picker controller's state and turns clicks into its calls; the keys go to the
// controller. Main thread.
class ClipboardPickerView final : public QWidget {
    Q_OBJECT

public:
    explicit ClipboardPickerView(ClipboardPickerController& picker, QWidget* parent = nullptr);

    // One line of a record: the text with line feeds shown as " ⏎ ", a link's address, else the title.
    static QString rowTitle(const ClipboardEntry& entry);
    // "12 characters · from Editor", "example.org", "800 × 600", "2 files".
    static QString recordDetails(const ClipboardEntry& entry);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void showSelection();

    ClipboardPickerController& m_picker;
    QLineEdit* m_search;
    QLabel* m_historyOff;
    QListWidget* m_list;
    QLabel* m_preview;
    QLabel* m_details;
    QLabel* m_empty;
};

} // namespace talvorn
