#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace talvorn {

class CaptureCoordinator;

// The capture settings a user reaches from the captures page: where captures are saved (Choose… asks
// through the coordinator), how long the card stays after a capture, and whether the desktop's icons
// are covered while capturing. Every change goes through the coordinator, which validates and stores
// it; the view follows what it publishes.
class CaptureOptionsView final : public QWidget {
public:
    // "Until I close it", then the seconds the card may stay, in the order the menu lists them.
    static const QList<int>& cardChoices();

    // `capture` must outlive the view.
    explicit CaptureOptionsView(CaptureCoordinator& capture, QWidget* parent = nullptr);

    QLabel* folderLabel() const { return m_folder; }
    QPushButton* chooseButton() const { return m_choose; }
    QPushButton* defaultButton() const { return m_default; }
    QComboBox* cardPicker() const { return m_card; }
    QCheckBox* coverToggle() const { return m_cover; }

private:
    void refresh();

    CaptureCoordinator& m_capture;
    QLabel* m_folder;
    QPushButton* m_choose;
    QPushButton* m_default;
    QComboBox* m_card;
    QCheckBox* m_cover;
};

} // namespace talvorn
