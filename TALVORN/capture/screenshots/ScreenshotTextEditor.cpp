/*
 * Collects annotation text and a font size for one region of one image and hands them to the
 * controller as a text box edit. Typing, a size change and the controller's stateChanged all lead
 * to refresh(), which shows the image warning and enables the button from canApply(). Image id,
 * region and ink are fixed at construction, so a later selection does not move the text.
 */
#include "TALVORN/capture/screenshots/ScreenshotTextEditor.h"
#include "TALVORN/kit/KitFont.h"

#include "TALVORN/capture/screenshots/ScreenshotController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QVBoxLayout>

namespace talvorn {

ScreenshotTextEditor::ScreenshotTextEditor(ScreenshotController& controller, const QUuid& imageID,
                                           const ScreenshotRegion& region, const ScreenshotInk& ink, QWidget* parent)
    : QDialog(parent), m_controller(controller), m_imageID(imageID), m_region(region), m_ink(ink) {
    setWindowTitle(QStringLiteral("Add Text to Selection"));
    setFixedWidth(500);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    auto* title = new QLabel(QStringLiteral("Add Text to Selection"));
    title->setFont(KitFont::make(17, QFont::Bold));
    column->addWidget(title);
    m_text = new QPlainTextEdit;
    m_text->setFixedHeight(130);
    m_text->setAccessibleName(QStringLiteral("Annotation text"));
    column->addWidget(m_text);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(new QLabel(QStringLiteral("Font size")));
    m_size = new QSpinBox;
    // The field takes sizes outside 10 to 256; canApply() turns them down instead, so 300 stays
    // visible but disables Apply Text.
    m_size->setRange(0, 100000);
    m_size->setValue(24);
    m_size->setFixedWidth(80);
    m_size->setAccessibleName(QStringLiteral("Pixels"));
    sizeRow->addWidget(m_size);
    sizeRow->addWidget(new QLabel(QStringLiteral("pixels · ") + ink.name));
    sizeRow->addStretch();
    column->addLayout(sizeRow);
    auto* note = new QLabel(QStringLiteral("Text wraps and is clipped to the selected area. It is drawn into the image "
                                           "pixels when applied."));
    note->setWordWrap(true);
    note->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(note);
    m_changed = new QLabel(QStringLiteral("The image changed. Cancel and select a new area."));
    m_changed->setStyleSheet(QStringLiteral("color: #e67e00;"));
    column->addWidget(m_changed);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    // Return belongs to the text (a new line); Escape and Ctrl+Return are the sheet's keys.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    buttons->addStretch();
    m_apply = new QPushButton(QStringLiteral("Apply Text"));
    m_apply->setAutoDefault(false);
    connect(m_apply, &QPushButton::clicked, this, &ScreenshotTextEditor::apply);
    buttons->addWidget(m_apply);
    column->addLayout(buttons);
    auto* applyKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    // The shortcut does not go through the button, so the button's disabled state would not stop
    // it and canApply() is asked here.
    connect(applyKey, &QShortcut::activated, this, [this] {
        if (canApply())
            apply();
    });
    // Connected last because refresh() uses m_changed and m_apply, which must exist by then. The
    // closing call sets their first state.
    connect(m_text, &QPlainTextEdit::textChanged, this, &ScreenshotTextEditor::refresh);
    connect(m_size, &QSpinBox::valueChanged, this, &ScreenshotTextEditor::refresh);
    connect(&m_controller, &ScreenshotController::stateChanged, this, &ScreenshotTextEditor::refresh);
    refresh();
}

bool ScreenshotTextEditor::canApply() const {
    const QString text = m_text->toPlainText();
    const bool sameImage = m_controller.image() && m_controller.image()->id == m_imageID;
    // The limit counts UTF-8 bytes, not characters: 1024 two-byte letters make exactly 2048 and
    // pass, one more fails. Text of spaces alone counts as empty, but the trimming is only for
    // this test.
    return m_controller.canStartWork() && sameImage && !text.trimmed().isEmpty() && text.toUtf8().size() <= 2048
           && m_size->value() >= 10 && m_size->value() <= 256;
}

// Expects canApply() to hold; nothing is checked again here. The expected image id goes along with
// the edit, and the dialog closes without looking at the outcome.
void ScreenshotTextEditor::apply() {
    m_controller.applyEdit(ScreenshotEdit::textBox(m_region, m_text->toPlainText(), m_ink, m_size->value()), m_imageID);
    accept();
}

void ScreenshotTextEditor::refresh() {
    m_changed->setVisible(!m_controller.image() || m_controller.image()->id != m_imageID);
    m_apply->setEnabled(canApply());
}

} // namespace talvorn
