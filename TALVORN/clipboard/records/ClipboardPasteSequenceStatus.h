#pragma once

#include <QWidget>

class QGroupBox;
class QLabel;
class QPushButton;

namespace talvorn {

class ClipboardPasteSequence;

// A running Paste Sequence (which item is on the clipboard, and Back, Skip and Stop Sequence) or,
// after a run ended, how it ended with Dismiss. Takes no space while there is neither.
class ClipboardPasteSequenceStatus final : public QWidget {
    Q_OBJECT

public:
    explicit ClipboardPasteSequenceStatus(ClipboardPasteSequence& sequence, QWidget* parent = nullptr);

    // "Item 2 of 5 is on the clipboard: “Hello”".
    static QString positionText(int item, int total, const QString& preview);

    void back();
    void skip();
    void stop();
    void dismiss();

    QGroupBox& runningView() const { return *m_running; }
    QWidget& outcomeRow() const { return *m_outcomeRow; }
    QLabel& positionLabel() const { return *m_position; }
    QLabel& outcomeLabel() const { return *m_outcome; }
    QPushButton& backButton() const { return *m_back; }
    QPushButton& skipButton() const { return *m_skip; }
    QPushButton& stopButton() const { return *m_stop; }
    QPushButton& dismissButton() const { return *m_dismiss; }

private:
    void refresh();

    ClipboardPasteSequence& m_sequence;
    QGroupBox* m_running = nullptr;
    QLabel* m_position = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_skip = nullptr;
    QPushButton* m_stop = nullptr;
    QWidget* m_outcomeRow = nullptr;
    QLabel* m_outcome = nullptr;
    QPushButton* m_dismiss = nullptr;
};

} // namespace talvorn
