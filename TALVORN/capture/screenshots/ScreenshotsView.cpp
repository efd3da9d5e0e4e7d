/*
 * Builds a page for taking in an image, selecting and marking an area and exporting the result,
 * and keeps it in step with a ScreenshotController. User actions either call the controller or
 * change the page's own mode, target, region, arrow or ink. The controller's stateChanged and the
 * local setters end in refresh(), which rewrites the widgets from both sets of state. While it
 * does so m_refreshing is raised, so that widget signals are not taken for user input. A new image
 * passes through beginNewSource(), which asks first if one would be replaced.
 */
#include "TALVORN/capture/screenshots/ScreenshotsView.h"
#include "TALVORN/kit/KitFont.h"

#include "TALVORN/capture/screenshots/ScreenshotController.h"
#include "TALVORN/capture/screenshots/ScreenshotSelectionView.h"
#include "TALVORN/capture/screenshots/ScreenshotTextEditor.h"
#include "TALVORN/kit/FolderPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QVBoxLayout>

namespace talvorn {
namespace {

QLabel* caption(const QString& text, QWidget* parent = nullptr) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setFont(KitFont::make(11, QFont::Normal));
    return label;
}

QLabel* selectable(QWidget* parent = nullptr) {
    auto* label = new QLabel(parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    return label;
}

// A titled empty state: what the module shows where there is nothing to show yet.
QWidget* emptyState(const QString& title, const QString& description) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    auto* heading = new QLabel(title);
    QFont font = KitFont::make(17, QFont::Bold);
    heading->setFont(font);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    auto* text = caption(description);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    return box;
}

// Without an owner the layout has no parent until addLayout() adopts it; with one it becomes that
// widget's layout at once.
QHBoxLayout* row(QWidget* owner = nullptr) {
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

} // namespace

// The page's widgets are made once here; later changes show, hide, enable or fill them. Combo
// boxes and the stroke field get their first values before their signals are connected, so no
// handler runs while widgets made further down do not exist yet. Dialog hooks left empty in
// dependencies are replaced by Qt dialogs, so a caller can supply its own instead.
ScreenshotsView::ScreenshotsView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent), m_controller(dependencies.controller), m_dependencies(std::move(dependencies)) {
    if (!m_dependencies.chooseImage)
        m_dependencies.chooseImage = [this](std::function<void(QString)> chosen) {
            auto* dialog = new QFileDialog(this, QString(), QString(), QStringLiteral("Images (*.png *.jpg *.jpeg)"));
            dialog->setFileMode(QFileDialog::ExistingFile);
            dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Open Image"));
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            // fileSelected comes only when a file is accepted, so cancelling leaves the callback
            // uncalled. open() returns at once and the dialog deletes itself on closing.
            connect(dialog, &QFileDialog::fileSelected, this, [chosen](const QString& path) { chosen(path); });
            dialog->open();
        };
    if (!m_dependencies.chooseFolder)
        m_dependencies.chooseFolder = [this](std::function<void(QString)> chosen) {
            // A title is one short line; what exporting keeps is told on the page.
            FolderPanel{QStringLiteral("Choose Export Folder"), QStringLiteral("Choose Destination")}.open(this,
                                                                                                      std::move(chosen));
        };
    if (!m_dependencies.confirm)
        m_dependencies.confirm = [this](const QString& title, const QString& text, const QString& action,
                                        std::function<void()> confirmed) {
            auto* box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::NoButton, this);
            QPushButton* yes = box->addButton(action, QMessageBox::DestructiveRole);
            box->addButton(QMessageBox::Cancel);
            box->setAttribute(Qt::WA_DeleteOnClose);
            connect(box, &QMessageBox::buttonClicked, this, [yes, confirmed](QAbstractButton* clicked) {
                if (clicked == yes)
                    confirmed();
            });
            // open() does not wait for the answer, so code after a call to confirm runs while the
            // question is still on screen. Callers therefore keep what they need in the callback
            // and check again when it runs. Cancel and Escape leave it uncalled, since only the
            // action button is matched.
            box->open();
        };

    auto* column = new QVBoxLayout(this);
    column->setSpacing(16);
    column->setContentsMargins(0, 0, 0, 0);

    m_notice = new QGroupBox(QStringLiteral("Unfinished PNG Needs Review"));
    auto* noticeColumn = new QVBoxLayout(m_notice);
    noticeColumn->setSpacing(8);
    m_noticePath = selectable();
    noticeColumn->addWidget(m_noticePath);
    noticeColumn->addWidget(new QLabel(QStringLiteral("Some output could not be safely removed. Review this location before retrying.")));
    m_keep = button(QStringLiteral("Keep Output and Dismiss Notice"), [this] { m_controller.keepUnfinishedOutput(); });
    noticeColumn->addWidget(m_keep, 0, Qt::AlignLeft);
    column->addWidget(m_notice);

    m_busyRow = new QWidget;
    auto* busy = row(m_busyRow);
    auto* spinner = new QProgressBar;
    // A minimum and maximum of 0 make Qt show a busy indicator instead of a percentage.
    spinner->setRange(0, 0);
    spinner->setFixedWidth(60);
    busy->addWidget(spinner);
    m_phase = new QLabel;
    busy->addWidget(m_phase);
    busy->addStretch();
    m_cancel = button(QStringLiteral("Cancel"), [this] { m_controller.cancel(); });
    m_cancel->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Period));
    busy->addWidget(m_cancel);
    column->addWidget(m_busyRow);

    m_message = selectable();
    column->addWidget(m_message);

    m_off = emptyState(QStringLiteral("Screenshots Is Off"),
                       QStringLiteral("Enable Screenshots to capture or open an image, crop, annotate, and export a new PNG."));
    column->addWidget(m_off);

    m_on = new QWidget;
    auto* on = new QVBoxLayout(m_on);
    on->setContentsMargins(0, 0, 0, 0);
    on->setSpacing(16);
    column->addWidget(m_on);

    m_toolbar = new QWidget;
    auto* toolbar = row(m_toolbar);
    auto* open = button(QStringLiteral("Open Image…"), [this] {
        // The callback may come after the page is gone, for instance from a supplied chooser, so
        // it holds a QPointer and tests it. An empty path counts as no choice.
        m_dependencies.chooseImage([self = QPointer<ScreenshotsView>(this)](const QString& path) {
            if (self && !path.isEmpty())
                self->beginNewSource(NewSource{path, std::nullopt, 0, false});
        });
    });
    open->setShortcut(QKeySequence::Open);
    toolbar->addWidget(open);
    toolbar->addStretch();
    m_undo = button(QStringLiteral("Undo"), [this] { m_controller.undo(); });
    m_undo->setShortcut(QKeySequence::Undo);
    m_redo = button(QStringLiteral("Redo"), [this] { m_controller.redo(); });
    m_redo->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    m_clear = button(QStringLiteral("Clear…"), [this] {
        // The revision is taken when the question is put and handed to clear() with the answer, so
        // the controller gets the session the user was asked about, not whatever is current by
        // then.
        m_clearRevision = m_controller.sessionRevision();
        m_dependencies.confirm(QStringLiteral("Clear this image and its Undo history?"),
                               QStringLiteral("Original and exported files stay in place."), QStringLiteral("Clear Image"),
                               [self = QPointer<ScreenshotsView>(this)] {
                                   if (self && self->m_clearRevision)
                                       self->m_controller.clear(self->m_clearRevision);
                               });
    });
    toolbar->addWidget(m_undo);
    toolbar->addWidget(m_redo);
    toolbar->addWidget(m_clear);
    on->addWidget(m_toolbar);

    // The capture card.
    m_captureCard = new QGroupBox(QStringLiteral("Capture"));
    auto* card = new QVBoxLayout(m_captureCard);
    card->setSpacing(10);
    card->setContentsMargins(6, 6, 6, 6);
    m_accessNotice = new QWidget;
    auto* access = new QVBoxLayout(m_accessNotice);
    access->setContentsMargins(0, 0, 0, 0);
    access->addWidget(new QLabel(QStringLiteral("Screen capture needs screen access. Opening an image file does not.")));
    auto* accessButtons = row();
    accessButtons->addWidget(button(QStringLiteral("Check Screen Access"), [this] { m_controller.requestCaptureAccess(); }));
    accessButtons->addWidget(button(QStringLiteral("Refresh Access"), [this] { m_controller.refreshCaptureAccess(); }));
    accessButtons->addStretch();
    access->addLayout(accessButtons);
    card->addWidget(m_accessNotice);
    auto* options = row();
    options->addWidget(new QLabel(QStringLiteral("Source")));
    m_source = new QComboBox;
    // The order has to match the numeric values of Mode: the handler casts the index to a Mode,
    // and refresh() casts the mode back to an index.
    m_source->addItems({QStringLiteral("Area"), QStringLiteral("Display"), QStringLiteral("Window")});
    m_source->setFixedWidth(130);
    connect(m_source, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_refreshing)
            setMode(Mode(index));
    });
    options->addWidget(m_source);
    options->addWidget(new QLabel(QStringLiteral("Delay")));
    m_delay = new QComboBox;
    // Seconds are stored as item data and read back by the capture button, so a row's position
    // does not matter: the third entry has index 2 but yields 5.
    for (int seconds : {0, 3, 5, 10})
        m_delay->addItem(seconds == 0 ? QStringLiteral("None") : QStringLiteral("%1 seconds").arg(seconds), seconds);
    m_delay->setFixedWidth(120);
    options->addWidget(m_delay);
    m_cursor = new QCheckBox(QStringLiteral("Include Cursor"));
    options->addWidget(m_cursor);
    options->addStretch();
    card->addLayout(options);
    m_targetRow = new QWidget;
    auto* targetColumn = new QVBoxLayout(m_targetRow);
    targetColumn->setContentsMargins(0, 0, 0, 0);
    auto* targetRow = row();
    m_targetLabel = new QLabel;
    targetRow->addWidget(m_targetLabel);
    m_target = new QComboBox;
    m_target->setMaximumWidth(580);
    m_target->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // refresh() refills this very box, so the handler returns while m_refreshing is set; otherwise
    // clearing the list would be read as dropping the target. The first row carries an empty id,
    // which becomes no target.
    connect(m_target, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_refreshing)
            return;
        const QString id = m_target->itemData(index).toString();
        m_targetID = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
        refresh();
    });
    targetRow->addWidget(m_target);
    m_refreshSources = button(QStringLiteral("Refresh Sources"), [this] { m_controller.refreshTargets(); });
    targetRow->addWidget(m_refreshSources);
    targetRow->addStretch();
    targetColumn->addLayout(targetRow);
    m_checked = caption(QString());
    targetColumn->addWidget(m_checked);
    card->addWidget(m_targetRow);
    auto* captureRow = row();
    // In area mode the target stays empty, even though m_targetID may still name a window. In the
    // other modes the target is looked up again at the click. The title is blank here because
    // refresh() sets it by mode.
    m_captureButton = button(QString(), [this] {
        NewSource source;
        if (m_mode != Mode::area)
            source.target = selectedTarget();
        source.delay = m_delay->currentData().toInt();
        source.cursor = m_cursor->isChecked();
        beginNewSource(source);
    });
    captureRow->addWidget(m_captureButton);
    m_areaHint = caption(QStringLiteral("Drag on the frozen screen; Esc cancels. Cursor inclusion is unavailable for this mode."));
    captureRow->addWidget(m_areaHint, 1);
    captureRow->addStretch();
    card->addLayout(captureRow);
    on->addWidget(m_captureCard);

    // The image area.
    m_imageArea = new QWidget;
    auto* image = new QVBoxLayout(m_imageArea);
    image->setContentsMargins(0, 0, 0, 0);
    image->setSpacing(10);
    auto* header = row();
    m_imageName = new QLabel;
    QFont headline = m_imageName->font();
    headline.setBold(true);
    m_imageName->setFont(headline);
    header->addWidget(m_imageName);
    header->addStretch();
    m_imageCaption = caption(QString());
    m_imageCaption->setWordWrap(false);
    header->addWidget(m_imageCaption);
    image->addLayout(header);
    m_selection = new ScreenshotSelectionView;
    connect(m_selection, &ScreenshotSelectionView::selectionDragged, this,
            [this](const ScreenshotRegion& region, const ScreenshotPoint& start, const ScreenshotPoint& end) {
                // The arrow ends are stored before setRegion() because that call refreshes the
                // page and sends all three values back to the selection view. In the other order
                // the old ends would be drawn with the new region.
                m_arrowStart = start;
                m_arrowEnd = end;
                setRegion(region);
            });
    image->addWidget(m_selection);

    m_editTools = new QWidget;
    auto* tools = new QVBoxLayout(m_editTools);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(10);
    auto* heading = new QLabel(QStringLiteral("Selection · pixels from top-left"));
    heading->setFont(headline);
    tools->addWidget(heading);
    auto* fields = row();
    const char* labels[] = {"X", "Y", "Width", "Height"};
    for (int i = 0; i < 4; ++i) {
        fields->addWidget(new QLabel(QString::fromLatin1(labels[i])));
        m_fields[i] = new QSpinBox;
        // The range admits negative and oversized values, which are kept and shown; refresh() then
        // disables the region edits until isInside() accepts the region.
        m_fields[i]->setRange(-1000000, 1000000);
        m_fields[i]->setFixedWidth(80);
        m_fields[i]->setAccessibleName(QStringLiteral("Selection %1 in pixels").arg(QString::fromLatin1(labels[i])));
        connect(m_fields[i], &QSpinBox::valueChanged, this, [this] {
            // refresh() writes the four fields one by one. Going from {0, 0, 100, 80} to {10, 20,
            // 30, 40}, the first write would otherwise read {10, 0, 100, 80} back and store that
            // mixture as the region.
            if (!m_refreshing)
                setRegion({m_fields[0]->value(), m_fields[1]->value(), m_fields[2]->value(), m_fields[3]->value()});
        });
        fields->addWidget(m_fields[i]);
    }
    fields->addWidget(button(QStringLiteral("Select All"), [this] {
        if (m_controller.image())
            setRegion({0, 0, m_controller.image()->width, m_controller.image()->height});
    }));
    fields->addStretch();
    tools->addLayout(fields);
    m_editRow = new QWidget;
    auto* edits = row(m_editRow);
    // Returns a click handler for one kind of edit. Region and image are read when the button is
    // clicked, not when it is built, and the image id travels with the edit to tell the controller
    // which picture it was meant for.
    const auto applying = [this](ScreenshotEdit::Kind kind) {
        return [this, kind] {
            if (m_controller.image())
                m_controller.applyEdit(ScreenshotEdit::withRegion(kind, m_region), m_controller.image()->id);
        };
    };
    edits->addWidget(button(QStringLiteral("Crop Selection"), applying(ScreenshotEdit::Kind::crop)));
    edits->addWidget(button(QStringLiteral("Redact Selection"), applying(ScreenshotEdit::Kind::redact)));
    edits->addWidget(button(QStringLiteral("Highlight Selection"), applying(ScreenshotEdit::Kind::highlight)));
    edits->addWidget(button(QStringLiteral("Add Text…"), [this] { openTextEditor(); }));
    edits->addStretch();
    tools->addWidget(m_editRow);
    tools->addWidget(caption(QStringLiteral("Redact replaces the selected pixels with opaque black in the new PNG. "
                                            "Highlight is not redaction. The original file and in-memory Undo history "
                                            "can still contain the original pixels.")));
    auto* arrows = row();
    arrows->addWidget(new QLabel(QStringLiteral("Ink")));
    m_inkPicker = new QComboBox;
    // Entries follow the palette order, so the handler can use a row index to pick the ink from
    // the palette. The id stored with each entry lets refresh() find the row for m_ink.
    for (const ScreenshotInk& ink : screenshotInkPalette())
        m_inkPicker->addItem(ink.name, screenshotInkID(ink));
    m_inkPicker->setFixedWidth(120);
    connect(m_inkPicker, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_refreshing && index >= 0)
            m_ink = screenshotInkPalette().value(index);
    });
    arrows->addWidget(m_inkPicker);
    arrows->addWidget(new QLabel(QStringLiteral("Arrow width")));
    m_stroke = new QSpinBox;
    m_stroke->setRange(-1000, 1000);
    m_stroke->setValue(4);
    m_stroke->setFixedWidth(60);
    m_stroke->setAccessibleName(QStringLiteral("Arrow width in pixels"));
    // No m_refreshing check is needed, since refresh() reads this field but never writes it.
    // Widths outside 1 to 64 can be entered and only disable Add Arrow.
    connect(m_stroke, &QSpinBox::valueChanged, this, [this] { refresh(); });
    arrows->addWidget(m_stroke);
    m_addArrow = button(QStringLiteral("Add Arrow"), [this] {
        if (m_controller.image())
            m_controller.applyEdit(ScreenshotEdit::arrow(m_arrowStart, m_arrowEnd, m_ink, m_stroke->value()),
                                   m_controller.image()->id);
    });
    arrows->addWidget(m_addArrow);
    // The arrow runs from the top-left to the bottom-right corner: the region {250, 100, 750, 500}
    // gives (250, 100) and (1000, 600).
    m_corners = button(QStringLiteral("Use Selection Corners"), [this] {
        setArrow({m_region.x, m_region.y}, {m_region.x + m_region.width, m_region.y + m_region.height});
    });
    arrows->addWidget(m_corners);
    arrows->addWidget(button(QStringLiteral("Reverse Arrow"), [this] { setArrow(m_arrowEnd, m_arrowStart); }));
    arrows->addStretch();
    tools->addLayout(arrows);
    tools->addWidget(caption(QStringLiteral("An arrow follows the start and end of your drag. Use Selection Corners "
                                            "for keyboard selection, then Reverse Arrow if needed.")));
    image->addWidget(m_editTools);

    m_export = new QWidget;
    auto* exporting = new QVBoxLayout(m_export);
    exporting->setContentsMargins(0, 0, 0, 0);
    exporting->setSpacing(10);
    auto* destinationRow = row();
    destinationRow->addWidget(button(QStringLiteral("Choose Destination…"), [this] {
        m_dependencies.chooseFolder([self = QPointer<ScreenshotsView>(this)](const QString& folder) {
            if (self && !folder.isEmpty())
                self->m_controller.chooseDestination(folder);
        });
    }));
    m_destination = caption(QString());
    m_destination->setTextInteractionFlags(Qt::TextSelectableByMouse);
    destinationRow->addWidget(m_destination, 1);
    exporting->addLayout(destinationRow);
    auto* nameRow = row();
    m_name = new QLineEdit(m_controller.outputName());
    m_name->setPlaceholderText(QStringLiteral("New PNG name"));
    m_name->setAccessibleName(QStringLiteral("New PNG name"));
    m_name->setMaximumWidth(300);
    // textEdited fires for typing but not for setText(), so refresh() can write the name without
    // sending it back to the controller.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) { m_controller.setOutputName(text); });
    nameRow->addWidget(m_name);
    m_exportButton = button(QStringLiteral("Export PNG"), [this] { m_controller.exportPNG(); });
    m_exportButton->setShortcut(QKeySequence::Save);
    nameRow->addWidget(m_exportButton);
    auto* copy = button(QStringLiteral("Copy PNG"), [this] { m_controller.copy(); });
    copy->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    nameRow->addWidget(copy);
    nameRow->addStretch();
    exporting->addLayout(nameRow);
    m_nameProblem = caption(ScreenshotError::make(ScreenshotError::Kind::outputName).message);
    m_nameProblem->setStyleSheet(QStringLiteral("color: #e67e00;"));
    exporting->addWidget(m_nameProblem);
    image->addWidget(m_export);
    on->addWidget(m_imageArea);

    m_noImage = new QLabel;
    auto* noImage = emptyState(QStringLiteral("Choose an Image or Capture"),
                               QStringLiteral("Open a JPEG or PNG file from this computer, or capture an area, a "
                                              "window or a whole screen."));
    m_noImage->setLayout(new QVBoxLayout);
    m_noImage->layout()->addWidget(noImage);
    on->addWidget(m_noImage);

    m_outputCard = new QGroupBox(QStringLiteral("Last Completed PNG"));
    auto* output = new QVBoxLayout(m_outputCard);
    output->setSpacing(8);
    m_outputPath = selectable();
    output->addWidget(m_outputPath);
    m_outputCaption = caption(QString());
    output->addWidget(m_outputCaption);
    auto* outputActions = new QHBoxLayout;
    outputActions->addWidget(button(QStringLiteral("Show in File Manager"), [this] { m_controller.revealOutput(); }));
    // Both the hook and the widget it returns are optional. Adding the widget to the layout gives
    // it a parent in this card, which then deletes it.
    if (m_dependencies.addToShelf)
        if (QWidget* add = m_dependencies.addToShelf())
            outputActions->addWidget(add);
    outputActions->addStretch(1);
    output->addLayout(outputActions);
    on->addWidget(m_outputCard);

    on->addWidget(caption(QStringLiteral(
        "The picture and your edits are kept until you clear them, turn Screenshots off or quit TALVORN. Undo goes "
        "back at most 10 steps (128 MiB in memory). Your original files are never changed; Export PNG writes a new "
        "flat picture without the original's metadata, and the marks can't be edited in it afterwards.")));
    column->addStretch();

    // Set before the first refresh() so that pass does not mistake the starting state for a switch
    // on or off.
    m_wasEnabled = m_controller.isEnabled();
    connect(&m_controller, &ScreenshotController::stateChanged, this, &ScreenshotsView::refresh);
    refresh();
}

ScreenshotsView::~ScreenshotsView() = default;

// The button has no parent until a layout on a widget takes it. The connection ends with either
// the button or this page, so action may use the page's this.
QPushButton* ScreenshotsView::button(const QString& title, std::function<void()> action) {
    auto* b = new QPushButton(title);
    connect(b, &QPushButton::clicked, this, [action] { action(); });
    return b;
}

// Access is checked again when the page appears, as it can change outside the program while the
// page is hidden.
void ScreenshotsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_controller.refreshCaptureAccess();
}

// Display mode keeps the displays; any other mode, area included, keeps the rest. With one display
// and two windows, display mode yields one entry and window mode two.
QList<ScreenshotCaptureTarget> ScreenshotsView::availableTargets() const {
    QList<ScreenshotCaptureTarget> found;
    for (const ScreenshotCaptureTarget& target : m_controller.targets())
        if (target.isDisplay() == (m_mode == Mode::display))
            found.append(target);
    return found;
}

// The id is looked up in the current list instead of a target being stored, so an id that has
// vanished or belongs to the other mode gives no target, which disables the capture button outside
// area mode.
std::optional<ScreenshotCaptureTarget> ScreenshotsView::selectedTarget() const {
    if (!m_targetID)
        return std::nullopt;
    for (const ScreenshotCaptureTarget& target : availableTargets())
        if (target.id == *m_targetID)
            return target;
    return std::nullopt;
}

// m_mode is changed first because availableTargets() filters by it. The selection then moves to
// the first entry of that list, even if the mode is the same as before, or to none when the list
// is empty.
void ScreenshotsView::setMode(Mode mode) {
    m_mode = mode;
    const auto available = availableTargets();
    m_targetID = available.isEmpty() ? std::nullopt : std::optional<QString>(available.front().id);
    refresh();
}

void ScreenshotsView::setTargetID(const std::optional<QString>& id) {
    m_targetID = id;
    refresh();
}

// Takes the region as it is, inside the image or not, and leaves the arrow ends alone.
void ScreenshotsView::setRegion(const ScreenshotRegion& region) {
    m_region = region;
    refresh();
}

void ScreenshotsView::setArrow(const ScreenshotPoint& start, const ScreenshotPoint& end) {
    m_arrowStart = start;
    m_arrowEnd = end;
    refresh();
}

void ScreenshotsView::setInk(const ScreenshotInk& ink) {
    m_ink = ink;
    refresh();
}

// Without an image the source starts at once. Otherwise the user is asked, and the answer is acted
// on only if the situation is still the one asked about: the page exists, Screenshots has not been
// switched off since, and the same image is current. Nothing happens when the controller cannot
// start work.
void ScreenshotsView::beginNewSource(const NewSource& source) {
    if (!m_controller.canStartWork())
        return;
    if (!m_controller.image())
        return startNewSource(source);
    const QUuid imageID = m_controller.image()->id;
    // The id alone would not show that Screenshots was switched off and on in between. refresh()
    // raises the epoch when it sees a switch off, so an older question is dropped silently.
    const quint64 epoch = m_replacementEpoch;
    m_dependencies.confirm(QStringLiteral("Replace the current image and its edits?"),
                           QStringLiteral("The previous image is kept if loading or capture fails. A successful "
                                          "replacement clears its Undo history. Exported files stay in place."),
                           QStringLiteral("Replace Image and Edits"), [self = QPointer<ScreenshotsView>(this), imageID, source, epoch] {
                               if (!self || self->m_replacementEpoch != epoch)
                                   return;
                               // A different or missing image means the question no longer fits,
                               // so the new source is not started and the user is told.
                               if (self->m_controller.image() && self->m_controller.image()->id == imageID) {
                                   self->startNewSource(source);
                                   return;
                               }
                               auto* changed = new QMessageBox(QMessageBox::Information, QStringLiteral("Image Changed"),
                                                               QStringLiteral("The image changed in another window. Review a new replacement."),
                                                               QMessageBox::Ok, self);
                               changed->setAttribute(Qt::WA_DeleteOnClose);
                               changed->open();
                           });
}

// A file takes precedence: target, delay and cursor are read only for a capture.
void ScreenshotsView::startNewSource(const NewSource& source) {
    if (source.file)
        m_controller.openImage(*source.file);
    else
        m_controller.capture(source.target, source.delay, source.cursor);
}

void ScreenshotsView::openTextEditor() {
    if (!m_controller.image())
        return;
    if (m_textEditor)
        m_textEditor->deleteLater();
    m_textEditor = new ScreenshotTextEditor(m_controller, m_controller.image()->id, m_region, m_ink, this);
    m_textEditor->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_textEditor, &QObject::destroyed, this, [this] { m_textEditor = nullptr; });
    m_textEditor->open();
}

// Has to run with m_refreshing raised, since clear() and setCurrentIndex() can emit the signal by
// which a user's choice is stored.
void ScreenshotsView::refreshTargets() {
    QStringList ids;
    for (const ScreenshotCaptureTarget& target : m_controller.targets())
        ids.append(target.id);
    // Ids of all targets are compared in order, so an addition, removal or reordering moves the
    // selection to the first entry for the mode. An unchanged list keeps the present choice,
    // including none.
    if (ids != m_shownTargetIDs) {
        m_shownTargetIDs = ids;
        const auto available = availableTargets();
        m_targetID = available.isEmpty() ? std::nullopt : std::optional<QString>(available.front().id);
    }
    m_target->clear();
    m_target->addItem(QStringLiteral("Choose a Target"), QString());
    for (const ScreenshotCaptureTarget& target : availableTargets())
        m_target->addItem(target.title, target.id);
    // Row 0 is the prompt, so targets start at row 1: with ids 7 and 9 listed, the choice 9 is
    // found at row 2. An id missing from the list gives -1, which max turns into the prompt.
    const int index = m_targetID ? m_target->findData(*m_targetID) : 0;
    m_target->setCurrentIndex(std::max(index, 0));
}

// The order matters: the switch on or off comes first, then the reset for a new image, then the
// widgets, which read the values settled before them. It runs on the controller's signal and after
// local changes, so it has to be repeatable even with nothing new to show.
void ScreenshotsView::refresh() {
    m_refreshing = true;
    const ScreenshotController& c = m_controller;
    const bool ready = c.canStartWork();

    if (c.isEnabled() != m_wasEnabled) {
        // Stored before calling the controller, so a nested refresh() caused by stateChanged does
        // not see the switch a second time.
        m_wasEnabled = c.isEnabled();
        if (m_wasEnabled) {
            m_refreshing = false;
            m_controller.refreshCaptureAccess();
            // A nested pass ends by lowering the flag, so it is raised again for the rest of this
            // one.
            m_refreshing = true;
        } else {
            m_targetID.reset();
            ++m_replacementEpoch;
            if (m_textEditor)
                m_textEditor->reject();
        }
    }
    const std::optional<QUuid> imageID = c.image() ? std::optional<QUuid>(c.image()->id) : std::nullopt;
    // Region and arrow are pixel positions in the previous picture, so they are dropped when the
    // image changes or goes away. This has to come before the selection view and the edit buttons
    // are updated, or they would work from the old region on the new image.
    if (imageID != m_shownImageID) {
        m_shownImageID = imageID;
        m_region = {};
        m_arrowStart = {};
        m_arrowEnd = {};
    }

    m_notice->setVisible(c.cleanupIssue().has_value());
    m_noticePath->setText(c.cleanupIssue().value_or(QString()));
    m_keep->setEnabled(!c.isBusy());
    m_busyRow->setVisible(c.isBusy());
    m_phase->setText(c.phase());
    m_cancel->setText(c.isCancelling() ? QStringLiteral("Cancelling…") : QStringLiteral("Cancel"));
    m_cancel->setEnabled(!c.isCancelling());
    m_message->setVisible(c.message().has_value());
    m_message->setText(c.message().value_or(QString()));
    m_off->setVisible(!c.isEnabled());
    m_on->setVisible(c.isEnabled());

    // A disabled parent disables its children in Qt, so Undo, Redo and Clear stay unusable while
    // work cannot start, even if their own condition is met.
    m_toolbar->setEnabled(ready);
    m_undo->setEnabled(c.undoCount() > 0);
    m_redo->setEnabled(c.redoCount() > 0);
    m_clear->setEnabled(c.image() || c.output());

    m_captureCard->setEnabled(ready);
    m_accessNotice->setVisible(!c.hasCaptureAccess());
    m_source->setCurrentIndex(int(m_mode));
    m_cursor->setEnabled(m_mode != Mode::area);
    m_targetRow->setVisible(m_mode != Mode::area);
    m_targetLabel->setText(m_mode == Mode::display ? QStringLiteral("Display") : QStringLiteral("Window"));
    refreshTargets();
    m_refreshSources->setEnabled(c.hasCaptureAccess());
    m_checked->setVisible(c.targetsUpdatedAt().has_value());
    if (c.targetsUpdatedAt())
        m_checked->setText(QStringLiteral("Sources checked ")
                           + QLocale().toString(c.targetsUpdatedAt()->time(), QLocale::ShortFormat)
                           + QStringLiteral(". Refresh after connecting a display or opening a window."));
    m_captureButton->setText(m_mode == Mode::area ? QStringLiteral("Select Area…") : QStringLiteral("Capture Selected Target"));
    // Screen access is needed in every mode, a resolved target only outside area mode.
    m_captureButton->setEnabled(c.hasCaptureAccess() && (m_mode == Mode::area || selectedTarget().has_value()));
    m_areaHint->setVisible(m_mode == Mode::area);

    m_imageArea->setVisible(c.image().has_value());
    m_noImage->setVisible(!c.image().has_value());
    if (c.image()) {
        const ScreenshotImage& image = *c.image();
        const bool inside = m_region.isInside(image.width, image.height);
        m_imageName->setText(image.name);
        m_imageCaption->setText(QStringLiteral("%1 × %2 pixels · %3 PNG bytes")
                                    .arg(image.width)
                                    .arg(image.height)
                                    .arg(QLocale().toString(qint64(image.png.size()))));
        m_selection->setImage(image);
        m_selection->setSelection(m_region, m_arrowStart, m_arrowEnd);
        m_selection->setDragEnabled(ready);
        m_editTools->setEnabled(ready);
        const qint64 values[] = {m_region.x, m_region.y, m_region.width, m_region.height};
        // A field already holding the value is left alone, so the one being typed in keeps its
        // text and cursor.
        for (int i = 0; i < 4; ++i)
            if (m_fields[i]->value() != values[i])
                m_fields[i]->setValue(int(values[i]));
        m_editRow->setEnabled(inside);
        m_corners->setEnabled(inside);
        // Equal ends, as after the reset for a new image, would give an arrow of no length. The
        // stroke limits 1 and 64 themselves count as valid.
        m_addArrow->setEnabled(m_arrowStart != m_arrowEnd && m_stroke->value() >= 1 && m_stroke->value() <= 64);
        const int inkIndex = m_inkPicker->findData(screenshotInkID(m_ink));
        if (inkIndex >= 0)
            m_inkPicker->setCurrentIndex(inkIndex);
        m_export->setEnabled(ready);
        m_destination->setText(c.destination() ? c.destination()->path : QStringLiteral("No destination selected"));
        // setText() moves the cursor to the end, so it is skipped when the text already matches.
        if (m_name->text() != c.outputName())
            m_name->setText(c.outputName());
        m_exportButton->setEnabled(c.canExport());
        m_nameProblem->setVisible(!validatedPNGFileName(c.outputName()).has_value());
    }

    m_outputCard->setVisible(c.output().has_value());
    m_outputCard->setEnabled(ready);
    if (c.output()) {
        m_outputPath->setText(c.output()->url.toLocalFile());
        m_outputCaption->setText(QLocale().toString(c.output()->outputBytes) + QStringLiteral(" bytes · ")
                                 + QLocale().toString(c.output()->completedAt.time(), QLocale::ShortFormat));
    }
    // From here on widget signals count as user input again.
    m_refreshing = false;
}

} // namespace talvorn
