/*
 * Declares a dialog that keeps its target image, region and ink for its lifetime and exposes its
 * fields, its apply test and the apply step.
 */
#pragma once

#include "TALVORN/capture/screenshots/ScreenshotEdit.h"

#include <QDialog>
#include <QUuid>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace talvorn {

class ScreenshotController;

// The sheet in which the user types a text annotation for the selected area of one picture.
class ScreenshotTextEditor final : public QDialog {
    Q_OBJECT

public:
    ScreenshotTextEditor(ScreenshotController& controller, const QUuid& imageID, const ScreenshotRegion& region,
                         const ScreenshotInk& ink, QWidget* parent = nullptr);

    QPlainTextEdit* textField() const { return m_text; }
    QSpinBox* sizeField() const { return m_size; }
    QPushButton* applyButton() const { return m_apply; }
    bool canApply() const;
    void apply();

private:
    void refresh();

    // Held by reference, so the controller has to outlive the dialog.
    ScreenshotController& m_controller;
    QUuid m_imageID;
    ScreenshotRegion m_region;
    ScreenshotInk m_ink;
    // The constructor fills these four; the dialog owns them as Qt children.
    QPlainTextEdit* m_text = nullptr;
    QSpinBox* m_size = nullptr;
    QLabel* m_changed = nullptr;
    QPushButton* m_apply = nullptr;
};

} // namespace talvorn
