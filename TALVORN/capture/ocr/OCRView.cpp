/*
 * Builds the recognition page once in the constructor and afterwards only updates it: a change in
 * the controller runs the refresh, which shows, hides, enables and fills the widgets from the
 * controller's state. User input goes the other way, from buttons and controls into the
 * controller. Actions that would replace existing text pass through a confirmation first, with the
 * chosen action held until the answer. Export keeps its own snapshot of the bytes between the
 * click and the file dialog's answer. Switching the module off drops that waiting state and closes
 * open dialogs.
 */
#include "TALVORN/capture/ocr/OCRView.h"

#include "TALVORN/capture/ocr/OCRController.h"
#include "TALVORN/kit/CountedNoun.h"
#include "TALVORN/kit/DSStatusStrip.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/kit/KitSegmentedControl.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/LiteralTextEditor.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"
#include "platform/pasteboard/Pasteboard.h"

#include <QActionGroup>
#include <algorithm>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QShortcut>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvorn {

namespace {

const AdaptiveColor& accent() {
    static const AdaptiveColor color = V3Palette::adaptive(0x7357E8, 0x9D88FF, 0x5E43D6, 0x9D88FF);
    return color;
}

QFont textFont() { return KitFont::make(12, QFont::Normal); }
QFont smallFont() { return KitFont::make(11, QFont::Normal); }

KitText* line(const QFont& font, const AdaptiveColor& color, QWidget* parent = nullptr) {
    auto* text = new KitText(QString(), font, color, parent);
    return text;
}

QHBoxLayout* row(QWidget* owner, int spacing) {
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

// The dashed area that takes a dropped picture file.
class OCRDropArea final : public QWidget {
public:
    explicit OCRDropArea(std::function<bool(const QList<QUrl>&)> take) : m_take(std::move(take)) {
        setAcceptDrops(true);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto& appearance = KitEnvironment::appearance(this);
        QPainterPath shape;
        // The inset is half the 1.5 pen width, so the border is drawn wholly inside the widget and
        // not clipped at its edge.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 20, 20);
        painter.fillPath(shape, m_dropping ? accent().withOpacity(0.08).resolve(appearance)
                                           : V3Palette::surface().resolve(appearance));
        QPen border(m_dropping ? accent().resolve(appearance) : KitSystemColors::label().withOpacity(0.14).resolve(appearance),
                    1.5);
        // Qt measures dashes in pen widths, so the pixel lengths are divided by 1.5: a dash of 6
        // pixels is 4 widths, a gap of 5 pixels about 3.33.
        border.setDashPattern({6 / 1.5, 5 / 1.5});
        border.setMiterLimit(10);
        painter.setPen(border);
        painter.drawPath(shape);
    }
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (!event->mimeData()->hasUrls())
            return event->ignore();
        m_dropping = true;
        update();
        event->acceptProposedAction();
    }
    void dragLeaveEvent(QDragLeaveEvent*) override {
        m_dropping = false;
        update();
    }
    void dropEvent(QDropEvent* event) override {
        // A drop ends the drag without a leave event, so the highlight has to be cleared here too.
        m_dropping = false;
        update();
        if (m_take(event->mimeData()->urls()))
            event->acceptProposedAction();
        else
            event->ignore();
    }

private:
    std::function<bool(const QList<QUrl>&)> m_take;
    bool m_dropping = false;
};

// The busy row's rounded card behind the progress, the phase and Cancel.
class OCRBusyRow final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 14, 14);
        painter.fillPath(shape, V3Palette::surface().resolve(KitEnvironment::appearance(this)));
    }
};

// The picture at most 220 pixels high and never wider than the card gives it: a wide screenshot is
// shown smaller rather than widening the sheet past its window.
class OCRPreview final : public QWidget {
public:
    static constexpr int tallest = 220;

    void setPicture(const QPixmap& picture) {
        m_picture = picture;
        // The size hint depends on the picture, so the layout is told to ask again before the
        // repaint.
        updateGeometry();
        update();
    }
    QSize sizeHint() const override { return fitted(m_picture.width()); }
    // A zero minimum lets the layout shrink the preview below the picture's own width;
    // heightForWidth() then gives the matching height.
    QSize minimumSizeHint() const override { return QSize(0, 0); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return fitted(width).height(); }

protected:
    void paintEvent(QPaintEvent*) override {
        if (m_picture.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QRect(QPoint(0, (height() - fitted(width()).height()) / 2), fitted(width())), m_picture);
    }

private:
    // Neither side is ever enlarged. A picture of 800 × 200 in a width of 400 becomes 400 × 100;
    // one of 100 × 50 in the same width stays as it is. A null picture or a width of zero or less
    // gives an empty size.
    QSize fitted(int width) const {
        if (m_picture.isNull() || width <= 0)
            return QSize(0, 0);
        return m_picture.size().scaled(std::min(width, m_picture.width()), std::min(tallest, m_picture.height()),
                                       Qt::KeepAspectRatio);
    }

    QPixmap m_picture;
};

// Falls back to the home folder when the system names no pictures folder or the named one does not
// exist.
QString OCRView::imageFolder() {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return !pictures.isEmpty() && QDir(pictures).exists() ? pictures : QDir::homePath();
}

// Only empty entries of the dependencies are filled in, so a caller can supply its own dialogs and
// link opener. Widgets are created in the order they appear on the page, and the first refresh
// comes last because it touches nearly all of them.
OCRView::OCRView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent), m_controller(dependencies.controller), m_dependencies(std::move(dependencies)) {
    if (!m_dependencies.chooseImage)
        m_dependencies.chooseImage = [this](std::function<void(QString)> chosen) {
            auto* dialog = new QFileDialog(this, QStringLiteral("Choose an Image for OCR"), imageFolder(),
                                           QStringLiteral("Images (*.png *.jpg *.jpeg *.tif *.tiff *.bmp *.gif *.webp)"));
            dialog->setFileMode(QFileDialog::ExistingFile);
            dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Choose Image"));
            // open() returns at once, so the dialog must outlive this function; it deletes itself
            // when closed. The callback runs only when a file is picked, not on cancel.
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            connect(dialog, &QFileDialog::fileSelected, this, [chosen](const QString& path) { chosen(path); });
            dialog->open();
        };
    if (!m_dependencies.confirm)
        m_dependencies.confirm = [this](const QString& action, std::function<void()> confirmed) {
            auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Replace Current Text?"),
                                        QStringLiteral("Copy or export anything you want to keep first. A cancelled or "
                                                       "failed operation keeps the current image and text."),
                                        QMessageBox::NoButton, this);
            QPushButton* yes = box->addButton(action, QMessageBox::DestructiveRole);
            box->addButton(QMessageBox::Cancel);
            box->setAttribute(Qt::WA_DeleteOnClose);
            connect(box, &QMessageBox::buttonClicked, this, [yes, confirmed](QAbstractButton* clicked) {
                // Only the action button confirms; Cancel or Escape ends the box without calling
                // back.
                if (clicked == yes)
                    confirmed();
            });
            // Whatever way the box goes, no action stays waiting. The clicked handler runs earlier
            // and has taken the action out by then.
            connect(box, &QObject::destroyed, this, [this] { m_pending.reset(); });
            box->open();
        };
    if (!m_dependencies.chooseExport)
        m_dependencies.chooseExport = [this](std::function<void(std::optional<QString>)> chosen) {
            auto* dialog = new QFileDialog(this, QStringLiteral("Export Text"), exportName + QStringLiteral(".txt"),
                                           QStringLiteral("Plain text (*.txt)"));
            dialog->setAcceptMode(QFileDialog::AcceptSave);
            dialog->setDefaultSuffix(QStringLiteral("txt"));
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            // The path converts to an optional with a value. A cancelled dialog makes no call, so
            // the snapshot from exportText() stays until the next export or until the module goes
            // off.
            connect(dialog, &QFileDialog::fileSelected, this, [chosen](const QString& path) { chosen(path); });
            dialog->open();
        };
    if (!m_dependencies.openLink)
        m_dependencies.openLink = [](const QUrl& link) { QDesktopServices::openUrl(link); };

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    m_off = new V2Empty(QStringLiteral("text.viewfinder"),
                        QStringLiteral("Text from Screen is off. Turn it on to read the text in a picture or on the screen."));
    column->addWidget(m_off);

    m_on = new QWidget;
    auto* on = new QVBoxLayout(m_on);
    on->setContentsMargins(0, 0, 0, 0);
    on->setSpacing(16);
    column->addWidget(m_on);
    column->addStretch();

    // 1. The drop area, or the action row once there is something to act on.
    m_drop = new OCRDropArea([this](const QList<QUrl>& urls) { return acceptDrop(urls); });
    auto* drop = new QVBoxLayout(m_drop);
    drop->setContentsMargins(16, 32, 16, 32);
    drop->setSpacing(12);
    drop->setAlignment(Qt::AlignHCenter);
    auto* symbol = new SymbolTile(QStringLiteral("text.viewfinder"), 30, accent(), QSizeF(70, 70));
    symbol->setBackground(SymbolTile::Shape::roundedRect, accent().withOpacity(0.13), 20);
    drop->addWidget(symbol, 0, Qt::AlignHCenter);
    auto* title = new KitText(QStringLiteral("Get the text out of a picture"),
                              KitFont::make(19, QFont::Bold, KitFont::Design::rounded), KitSystemColors::label());
    title->setAlignment(Qt::AlignHCenter);
    drop->addWidget(title, 0, Qt::AlignHCenter);
    auto* hint = new KitText(QStringLiteral("Drop a screenshot, photo or scan here, or capture part of the screen. Up to 24 MB."),
                             textFont(), KitSystemColors::secondaryLabel());
    hint->setAlignment(Qt::AlignHCenter);
    drop->addWidget(hint);
    auto* dropButtons = new QWidget;
    auto* dropRow = row(dropButtons, 8);
    dropRow->setContentsMargins(0, 4, 0, 0);
    auto* choose = KitBorderedButton::acting(QStringLiteral("Choose Image…"), this, [this] { requestReplacement(Replacement::choose); });
    choose->setProminent(true);
    dropRow->addWidget(choose);
    m_dropCapture = KitBorderedButton::acting(QStringLiteral("Capture an Area…"), this, [this] { requestReplacement(Replacement::capture); });
    dropRow->addWidget(m_dropCapture);
    drop->addWidget(dropButtons, 0, Qt::AlignHCenter);
    on->addWidget(m_drop);

    m_actions = new QWidget;
    auto* actions = row(m_actions, 8);
    actions->addWidget(KitBorderedButton::acting(QStringLiteral("Another Image…"), this, [this] { requestReplacement(Replacement::choose); }));
    m_rowCapture = KitBorderedButton::acting(QStringLiteral("Capture an Area…"), this, [this] { requestReplacement(Replacement::capture); });
    actions->addWidget(m_rowCapture);
    actions->addStretch();
    m_clear = KitBorderedButton::acting(QStringLiteral("Clear"), this, [this] { requestReplacement(Replacement::clear); });
    actions->addWidget(m_clear);
    on->addWidget(m_actions);

    // 2. Screen access.
    m_accessButtons = new QWidget;
    auto* accessRow = row(m_accessButtons, 6);
    accessRow->addWidget(KitBorderedButton::acting(QStringLiteral("Allow…"), this, [this] { m_controller.requestScreenAccess(); },
                                KitBorderedButton::Size::small));
    accessRow->addWidget(KitBorderedButton::acting(QStringLiteral("Check Again"), this, [this] { m_controller.refreshScreenAccess(); },
                                KitBorderedButton::Size::small));
    m_access = new DSStatusStrip(DSStatusStrip::Tone::info,
                                 QStringLiteral("Pictures work right away. To capture part of the screen, this desktop "
                                                "must let TALVORN see the screen."),
                                 m_accessButtons);
    on->addWidget(m_access);

    // 3, 4. The controller's message and the export's.
    m_message = line(textFont(), KitSystemColors::secondaryLabel());
    on->addWidget(m_message);
    m_exportLine = line(textFont(), KitSystemColors::secondaryLabel());
    on->addWidget(m_exportLine);

    // 5. The busy row.
    m_busy = new OCRBusyRow;
    auto* busy = row(m_busy, 12);
    busy->setContentsMargins(12, 12, 12, 12);
    m_progress = new QProgressBar;
    m_progress->setTextVisible(false);
    m_progress->setFixedWidth(140);
    busy->addWidget(m_progress);
    m_phase = line(textFont(), KitSystemColors::secondaryLabel());
    busy->addWidget(m_phase, 1);
    auto* cancel = KitBorderedButton::acting(QStringLiteral("Cancel"), this, [this] { m_controller.cancel(); }, KitBorderedButton::Size::small);
    busy->addWidget(cancel);
    // The shortcut belongs to the whole view, not the Cancel button, so it can fire while the busy
    // row is hidden and has to test for a running job itself.
    auto* cancelKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Period), this);
    connect(cancelKey, &QShortcut::activated, this, [this] {
        if (m_controller.isBusy())
            m_controller.cancel();
    });
    on->addWidget(m_busy);

    // 6. The picture and how it is read.
    m_imageCard = new V3Card(16);
    m_preview = new OCRPreview;
    // The vertical policy is Fixed with height for width, so the layout takes the height that
    // heightForWidth() gives for the current width.
    QSizePolicy previewPolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    previewPolicy.setHeightForWidth(true);
    m_preview->setSizePolicy(previewPolicy);
    m_imageCard->addContent(m_preview);
    m_caption = line(smallFont(), KitSystemColors::secondaryLabel());
    m_imageCard->addContent(m_caption);
    m_optionsRow = new QWidget;
    auto* options = row(m_optionsRow, 12);
    m_quality = new KitSegmentedControl({QStringLiteral("Fast"), QStringLiteral("Accurate")});
    m_quality->setAccessibleName(QStringLiteral("Recognition"));
    // Changes one field in a copy of the current options and hands the whole set back, so the
    // output, language and correction settings survive a change of quality.
    connect(m_quality, &KitSegmentedControl::currentIndexChanged, this, [this](int index) {
        OCROptions changed = m_controller.options();
        changed.quality = index == 1 ? OCRQuality::accurate : OCRQuality::fast;
        m_controller.setOptions(changed);
    });
    options->addWidget(m_quality);
    m_output = new KitSegmentedControl({QStringLiteral("Plain"), QStringLiteral("Markdown")});
    m_output->setAccessibleName(QStringLiteral("Write as"));
    m_output->setToolTip(QStringLiteral("Markdown keeps paragraphs, lists and headings; Plain keeps the lines as they "
                                        "are on the picture."));
    connect(m_output, &KitSegmentedControl::currentIndexChanged, this, [this](int index) {
        OCROptions changed = m_controller.options();
        changed.output = index == 1 ? OCROutput::markdown : OCROutput::plain;
        m_controller.setOptions(changed);
    });
    options->addWidget(m_output);
    m_language = new QToolButton;
    m_language->setPopupMode(QToolButton::InstantPopup);
    m_language->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_languageMenu = new QMenu(m_language);
    m_language->setMenu(m_languageMenu);
    options->addWidget(m_language);
    options->addStretch();
    m_read = KitBorderedButton::acting(QStringLiteral("Read the Text"), this, [this] { requestReplacement(Replacement::recognize); });
    m_read->setProminent(true);
    auto* readKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_R), this);
    connect(readKey, &QShortcut::activated, this, [this] {
        // The shortcut works only when the button could be clicked, and goes through click() so
        // that the confirmation for existing text applies as well.
        if (m_read->isVisible() && m_read->isEnabled())
            m_read->click();
    });
    options->addWidget(m_read);
    m_imageCard->addContent(m_optionsRow);
    m_qualityHint = line(smallFont(), KitSystemColors::secondaryLabel());
    m_imageCard->addContent(m_qualityHint);
    m_resultLine = line(smallFont(), KitSystemColors::secondaryLabel());
    m_imageCard->addContent(m_resultLine);
    m_optionsChanged = new KitText(QStringLiteral("Options changed. Read it again to use them."), smallFont(),
                                   KitSystemColors::secondaryLabel());
    m_imageCard->addContent(m_optionsChanged);
    on->addWidget(m_imageCard);

    // 7. The text card.
    m_textCard = new V3Card(16);
    auto* titleRow = new QWidget;
    auto* titles = row(titleRow, 6);
    titles->addWidget(new KitText(QStringLiteral("The text"), KitFont::make(13, QFont::DemiBold), KitSystemColors::label()));
    m_edited = new KitText(QStringLiteral("Edited"), textFont(), KitSystemColors::secondaryLabel());
    titles->addWidget(m_edited);
    titles->addStretch();
    // Each press sends a number one higher than the last, so a second press differs from the first
    // even when nothing else has changed.
    m_editText = KitBorderedButton::acting(QStringLiteral("Edit Text"), this, [this] { m_editor->setFocusRequest(++m_editorFocus); },
                        KitBorderedButton::Size::small);
    titles->addWidget(m_editText);
    m_textCard->addContent(titleRow);
    m_codes = new QWidget;
    m_codeRows = new QVBoxLayout(m_codes);
    m_codeRows->setContentsMargins(10, 10, 10, 10);
    m_codeRows->setSpacing(6);
    m_textCard->addContent(m_codes);
    m_lowConfidence = line(smallFont(), KitSystemColors::secondaryLabel());
    m_textCard->addContent(m_lowConfidence);
    m_editor = new LiteralTextEditor(m_controller.text(), m_editorFocus, QStringLiteral("Recognized text"));
    m_editor->setFixedHeight(220);
    connect(m_editor, &LiteralTextEditor::textEdited, this, [this](const QString& text) { m_controller.setText(text); });
    m_textCard->addContent(m_editor);
    m_bytes = line(smallFont(), KitSystemColors::secondaryLabel());
    m_textCard->addContent(m_bytes);
    auto* outRow = new QWidget;
    auto* out = row(outRow, 8);
    m_copy = KitBorderedButton::acting(QStringLiteral("Copy Text"), this, [this] {
        // Asked again at the moment of the click, since the enabled state dates from the last
        // refresh.
        if (!m_controller.canCopyText())
            return;
        m_controller.copyText(m_dependencies.pasteboard);
        if (m_controller.onStateChanged)
            m_controller.onStateChanged();
    });
    m_copy->setProminent(true);
    out->addWidget(m_copy);
    // Without this dependency no send button is created, which is why refreshTextCard() tests
    // m_send before using it. The watch callback refreshes the card, whose send button also
    // depends on isEnabled() of the dependency and not only on the controller.
    if (const auto& textActions = m_dependencies.textActions) {
        m_send = KitBorderedButton::acting(QStringLiteral("Send to Text Actions"), this, [this] {
            m_controller.sendToTextActions(m_dependencies.textActions->receive);
        });
        out->addWidget(m_send);
        if (textActions->watch)
            textActions->watch(this, [this] { refreshTextCard(); });
    }
    out->addStretch();
    m_export = KitBorderedButton::acting(QStringLiteral("Export Text…"), this, [this] { exportText(); });
    out->addWidget(m_export);
    m_textCard->addContent(outRow);
    on->addWidget(m_textCard);

    // 8. Privacy.
    on->addWidget(new KitText(QStringLiteral("Read on this computer with Tesseract. Pictures and text stay here until you "
                                             "copy, export or clear them."),
                              smallFont(), KitSystemColors::secondaryLabel()));

    // Recorded before the first refresh, which compares against it to notice a switch from on to
    // off. Starting from the present state keeps a view built while the module is off from
    // treating that as a switch.
    m_wasEnabled = m_controller.isEnabled();
    connect(&m_controller, &OCRController::changed, this, &OCRView::refresh);
    refresh();
}

// Text is the only thing asked about: a picture with no text yet is replaced at once. The action
// is stored in m_pending, not captured, so switching the module off or closing the box can
// withdraw it.
void OCRView::requestReplacement(Replacement action) {
    if (m_controller.text().isEmpty())
        return performReplacement(action);
    m_pending = action;
    m_dependencies.confirm(action == Replacement::clear ? QStringLiteral("Clear Image and Text") : QStringLiteral("Replace Text"),
                           [this] {
                               // Taking the action out empties m_pending in the same step, so a
                               // second call finds nothing and the action runs at most once.
                               if (const auto action = std::exchange(m_pending, std::nullopt))
                                   performReplacement(*action);
                           });
}

void OCRView::performReplacement(Replacement action) {
    // Tested here and not only when the button is pressed: while the confirmation was open the
    // module may have been switched off or a job started.
    if (!m_controller.isEnabled() || m_controller.isBusy())
        return;
    switch (action) {
    case Replacement::capture:
        m_controller.captureAreaImage(true);
        return;
    case Replacement::recognize:
        m_controller.recognize(true);
        return;
    case Replacement::clear:
        m_controller.clear();
        return;
    case Replacement::choose:
        m_dependencies.chooseImage([this](const QString& path) {
            if (!path.isEmpty())
                m_controller.chooseImage(path, true);
        });
        return;
    }
}

// A drop skips the confirmation. The drop area is shown only while there is no picture, no text
// and no running job, so there is nothing to replace. Only the first URL is looked at.
bool OCRView::acceptDrop(const QList<QUrl>& urls) {
    if (urls.isEmpty())
        return false;
    const QUrl first = urls.front();
    if (!first.isLocalFile())
        return true;
    const QString path = first.toLocalFile();
    // Queued so that the drop event finishes before loading starts and the source of the drag is
    // not kept waiting. With this view as the context, the call is dropped if the view is deleted
    // first.
    QMetaObject::invokeMethod(this, [this, path] { m_controller.chooseImage(path, true); }, Qt::QueuedConnection);
    return true;
}

// The bytes are fixed at the click: edits made while the dialog is open do not reach the file.
// They have to be stored before chooseExport() runs, because finishExport() writes nothing without
// them.
void OCRView::exportText() {
    const auto bytes = m_controller.textDocumentData();
    if (!bytes) {
        m_exportMessage = bytes.error().message;
        return refresh();
    }
    m_document = *bytes;
    m_exportMessage.reset();
    refresh();
    m_dependencies.chooseExport([this](std::optional<QString> path) {
        if (path)
            finishExport(path);
    });
}

void OCRView::finishExport(const std::optional<QString>& path) {
    if (!m_document || !path)
        return;
    // Exactly the text's bytes: no byte-order mark, no line end added.
    QSaveFile file(*path);
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // write leaves an existing file as it was. A short write counts as a failure, and the file is
    // opened without text mode, so line ends are not translated.
    if (file.open(QIODevice::WriteOnly) && file.write(*m_document) == m_document->size() && file.commit())
        m_exportMessage = QStringLiteral("Text exported.");
    else
        m_exportMessage = QStringLiteral("Export failed. ") + file.errorString();
    m_document.reset();
    refresh();
}

// The waiting action and the export snapshot go first, so a late confirmation or save path finds
// nothing to run or write. The search covers the dialogs this view opened itself, as they are its
// children.
void OCRView::moduleSwitchedOff() {
    m_pending.reset();
    m_document.reset();
    m_exportMessage.reset();
    for (QDialog* open : findChildren<QDialog*>())
        open->close();
}

// Runs on each change of the controller and also by hand when only the export message changed.
// While the module is off it stops after showing the notice, so the other widgets keep old
// contents until it is on again.
void OCRView::refresh() {
    const OCRController& c = m_controller;
    // Only the step from on to off triggers the cleanup, not every refresh while off.
    if (m_wasEnabled && !c.isEnabled())
        moduleSwitchedOff();
    m_wasEnabled = c.isEnabled();
    m_off->setVisible(!c.isEnabled());
    m_on->setVisible(c.isEnabled());
    if (!c.isEnabled())
        return;
    // The drop area and the action row are opposites. A running job counts as not empty even with
    // nothing loaded yet, so the row then shows, disabled, together with the busy row.
    const bool empty = !c.image() && c.text().isEmpty() && !c.isBusy();
    m_drop->setVisible(empty);
    m_actions->setVisible(!empty);
    m_actions->setEnabled(!c.isBusy());
    m_dropCapture->setEnabled(c.hasScreenAccess());
    m_rowCapture->setEnabled(c.hasScreenAccess());
    m_clear->setEnabled(c.image() || !c.text().isEmpty());
    m_access->setVisible(!c.hasScreenAccess());
    m_accessButtons->setEnabled(!c.isBusy());
    m_message->setVisible(c.message().has_value());
    m_message->setText(c.message().value_or(QString()));
    m_exportLine->setVisible(m_exportMessage.has_value());
    m_exportLine->setText(m_exportMessage.value_or(QString()));
    m_busy->setVisible(c.isBusy());
    // The share is scaled to whole steps, so 0.5 becomes 500 of 1000. Without a share the range 0
    // to 0 makes Qt show the bar as a moving busy indicator.
    if (c.progress()) {
        m_progress->setRange(0, 1000);
        m_progress->setValue(int(*c.progress() * 1000));
    } else {
        m_progress->setRange(0, 0);
    }
    m_phase->setText(c.phase());
    m_imageCard->setVisible(c.image().has_value());
    m_textCard->setVisible(c.image().has_value() || !c.text().isEmpty());
    refreshImageCard();
    refreshTextCard();
}

void OCRView::refreshImageCard() {
    const OCRController& c = m_controller;
    if (!c.image())
        return;
    const OCRImage& image = *c.image();
    // Decoding and scaling run once per picture, not on each refresh: the identifier of the last
    // one shown is compared first. It is recorded before decoding, so a picture that fails to load
    // is not tried again each time.
    if (m_shownImage != image.id.toString()) {
        m_shownImage = image.id.toString();
        QImage picture;
        if (picture.loadFromData(image.data)) {
            const QPixmap pixmap = QPixmap::fromImage(picture);
            // Shrunk once to the tallest height the preview can show, with smooth scaling, so
            // repaints work on a small pixmap. A picture of 1760 × 880 is kept as 440 × 220.
            m_preview->setPicture(pixmap.height() > OCRPreview::tallest
                                      ? pixmap.scaledToHeight(OCRPreview::tallest, Qt::SmoothTransformation)
                                      : pixmap);
            m_preview->setAccessibleName(QStringLiteral("Source image: ") + image.name);
            m_preview->show();
        } else {
            m_preview->hide();
        }
        m_caption->setText(QStringLiteral("%1 · %2 × %3 pixels · %4")
                               .arg(image.name, QLocale().toString(image.width), QLocale().toString(image.height),
                                    QLocale().formattedDataSize(image.data.size(), 1, QLocale::DataSizeSIFormat)));
    }
    const OCROptions& options = c.options();
    m_optionsRow->setEnabled(!c.isBusy());
    // The indexes are set from the options here, so the signals are held back; otherwise the
    // handlers could write options into the controller in the middle of a refresh.
    const QSignalBlocker quiet(m_quality);
    const QSignalBlocker quietOutput(m_output);
    m_quality->setCurrentIndex(options.quality == OCRQuality::accurate ? 1 : 0);
    m_output->setCurrentIndex(options.output == OCROutput::markdown ? 1 : 0);
    rebuildLanguageMenu();
    m_read->setEnabled(!c.isBusy() && OCROptions::isValidLanguage(options.language));
    m_qualityHint->setText(options.quality == OCRQuality::accurate
                               ? QStringLiteral("Accurate reads the picture at twice its size: slower, better for small text.")
                               : QStringLiteral("Fast uses your system languages. Choose Accurate for harder text."));
    m_resultLine->setVisible(c.result().has_value());
    // Compares the options the result was made with against the current ones in all fields, so
    // switching back to the old choice hides the hint again.
    m_optionsChanged->setVisible(c.result() && c.result()->options != options);
    if (const auto& result = c.result()) {
        // The line describes the finished run, so language and quality come from the result's own
        // options, not from the controls.
        const QString language = result->options.language == OCROptions::automaticLanguage
                                     ? QStringLiteral("Automatic language")
                                     : result->options.language;
        m_resultLine->setText(QStringLiteral("%1 · %2 · %3 · %4")
                                  .arg(countedNoun(result->lineCount, QStringLiteral("line")),
                                       result->options.quality == OCRQuality::accurate ? QStringLiteral("Accurate")
                                                                                       : QStringLiteral("Fast"),
                                       language, QLocale().toString(result->completedAt.time(), QLocale::ShortFormat)));
    }
}

void OCRView::rebuildLanguageMenu() {
    const OCRController& c = m_controller;
    const QString current = c.options().language;
    QString title = QStringLiteral("Automatic language");
    if (current != OCROptions::automaticLanguage) {
        title = current;
        for (const OCRLanguage& language : c.languages())
            if (language.id == current) {
                title = language.name;
                break;
            }
    }
    m_language->setText(title);
    m_language->setEnabled(!c.isBusy());
    // The menu is rebuilt from nothing on each refresh; clear() deletes the actions it owns, and
    // their connections go with them.
    m_languageMenu->clear();
    auto* group = new QActionGroup(m_languageMenu);
    // The identifier is captured by value, as the language list may be replaced before the entry
    // is chosen. The shared group is exclusive by default in Qt, so checking one entry unchecks
    // the others.
    const auto choice = [this, group, current](const QString& name, const QString& id) {
        QAction* action = m_languageMenu->addAction(name);
        action->setCheckable(true);
        action->setChecked(id == current);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, id] {
            OCROptions changed = m_controller.options();
            changed.language = id;
            m_controller.setOptions(changed);
        });
    };
    choice(QStringLiteral("Automatic"), OCROptions::automaticLanguage);
    const bool listed = std::any_of(c.languages().cbegin(), c.languages().cend(),
                                    [&current](const OCRLanguage& language) { return language.id == current; });
    // A stored language that is not in the list still gets an entry, so the menu shows what is
    // selected instead of leaving no entry checked.
    if (current != OCROptions::automaticLanguage && !listed)
        choice(current + QStringLiteral(" (Refresh to Check)"), current);
    for (const OCRLanguage& language : c.languages())
        choice(language.name, language.id);
    // Kept out of the language group, so it toggles on its own. It is checked before the signal is
    // connected, so filling the menu does not write options back.
    QAction* correction = m_languageMenu->addAction(QStringLiteral("Language Correction"));
    correction->setCheckable(true);
    correction->setChecked(c.options().correctLanguage);
    connect(correction, &QAction::toggled, this, [this](bool on) {
        OCROptions changed = m_controller.options();
        changed.correctLanguage = on;
        m_controller.setOptions(changed);
    });
    m_languageMenu->addSeparator();
    connect(m_languageMenu->addAction(QStringLiteral("Refresh Languages")), &QAction::triggered, this,
            [this] { m_controller.refreshLanguages(); });
}

// Old rows are removed even when there is no result, so the list never shows codes of an earlier
// picture.
void OCRView::rebuildCodes() {
    emptyLayout(m_codeRows);
    const auto& result = m_controller.result();
    if (!result)
        return;
    for (const OCRCode& code : result->codes) {
        auto* line = new QWidget;
        auto* layout = row(line, 12);
        layout->addWidget(new SymbolTile(code.kind == QLatin1String("QR code") ? QStringLiteral("qrcode") : QStringLiteral("barcode"),
                                         16, accent(), QSizeF(22, 22)));
        auto* texts = new QWidget;
        auto* stack = new QVBoxLayout(texts);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(1);
        auto* payload = new KitText(code.payload, KitFont::make(13, QFont::Normal), KitSystemColors::label());
        payload->setMaxLines(2);
        stack->addWidget(payload);
        stack->addWidget(new KitText(code.kind, smallFont(), KitSystemColors::secondaryLabel()));
        layout->addWidget(texts, 1);
        // Only a payload that url() accepts gets an Open button, so a code with other content can
        // just be copied. The link is captured by value because the loop's reference points into a
        // result that may be replaced while the row is on screen.
        if (const auto link = code.url()) {
            auto* open = KitBorderedButton::acting(QStringLiteral("Open"), line, [this, link = *link] { m_dependencies.openLink(link); },
                                KitBorderedButton::Size::small);
            open->setToolTip(link->toString());
            layout->addWidget(open);
        }
        layout->addWidget(KitBorderedButton::acting(QStringLiteral("Copy"), line, [this, payload = code.payload] {
            if (m_dependencies.pasteboard)
                m_dependencies.pasteboard->write(platform::Pasteboard::plainTextItem(payload));
        }, KitBorderedButton::Size::small));
        m_codeRows->addWidget(line);
    }
}

void OCRView::refreshTextCard() {
    const OCRController& c = m_controller;
    m_edited->setVisible(c.isTextEdited());
    m_editText->setEnabled(!c.isBusy());
    // The identifiers joined in order act as a fingerprint of the rows on screen. Rows are rebuilt
    // only when it differs, so typing in the editor does not recreate the buttons. Comparing the
    // codes themselves would not notice new identifiers, as their equality looks at payload and
    // kind only.
    QString codesKey;
    if (c.result())
        for (const OCRCode& code : c.result()->codes)
            codesKey += code.id.toString();
    if (codesKey != m_shownCodes) {
        m_shownCodes = codesKey;
        rebuildCodes();
    }
    m_codes->setVisible(!codesKey.isEmpty());
    const int low = c.result() ? c.result()->lowConfidenceLines : 0;
    m_lowConfidence->setVisible(low > 0);
    m_lowConfidence->setText(QStringLiteral("%1 %2 reported with lower confidence. Check names, numbers, and "
                                            "punctuation against the image.")
                                 .arg(countedNoun(low, QStringLiteral("line")), low == 1 ? QStringLiteral("was")
                                                                                         : QStringLiteral("were")));
    // Written only when the two differ: after the user's own typing they already agree, and
    // setting the text again could move the cursor.
    if (m_editor->text() != c.text())
        m_editor->setText(c.text());
    m_editor->setEditable(!c.isBusy());
    // Counts encoded bytes, not characters, as the limit does: "é" adds 2. The line turns red only
    // past the limit; exactly 262,144 bytes is still in range.
    const qsizetype bytes = utf8Length(c.text());
    m_bytes->setText(QStringLiteral("%1 of %2 UTF-8 bytes")
                         .arg(QLocale().toString(qint64(bytes)), QLocale().toString(qint64(OCRResult::textByteLimit))));
    m_bytes->setColor(bytes > OCRResult::textByteLimit ? KitSystemColors::red() : KitSystemColors::secondaryLabel());
    m_copy->setEnabled(c.canCopyText());
    m_export->setEnabled(c.canCopyText());
    if (m_send) {
        // An isEnabled function left empty counts as off.
        const bool textActionsOn = m_dependencies.textActions->isEnabled && m_dependencies.textActions->isEnabled();
        m_send->setEnabled(c.canCopyText() && textActionsOn);
        m_send->setToolTip(textActionsOn ? QStringLiteral("Open the text editor with this text")
                                         : QStringLiteral("Enable Text Actions to send the result there"));
    }
}

} // namespace talvorn
