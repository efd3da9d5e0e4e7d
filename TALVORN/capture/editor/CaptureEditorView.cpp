/*
 * Runs the screenshot editor: it lays out the buttons, canvas, tool pickers and inspector, and
 * carries out saving, copying, text reading, motion clips, pinning and trashing. The document owns
 * picture and history; its signals come back here, where refresh() derives titles and button
 * states anew and showPicture() chooses what the canvas shows. Tool, style and zoom are kept here
 * and handed down to the canvas. Work on the finished picture first waits for settledRender(), and
 * its callbacks hold a QPointer because the view may be gone by then. Saving and clip making are
 * framed by setExporting(), which blocks the buttons meanwhile.
 */
#include "TALVORN/capture/editor/CaptureEditorView.h"

#include "TALVORN/capture/editor/CaptureDocument.h"
#include "TALVORN/capture/editor/CaptureEditorCanvas.h"
#include "TALVORN/capture/editor/CaptureEditorInspector.h"
#include "TALVORN/capture/editor/CaptureLookDocument.h"
#include "TALVORN/capture/editor/EditorToolButton.h"
#include "TALVORN/capture/library/CaptureLibrary.h"
#include "TALVORN/capture/motion/CaptureStillMovie.h"
#include "TALVORN/capture/ocr/OCRController.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/QueuedContinuation.h"
#include "TALVORN/kit/V3Motion.h"
#include "TALVORN/vocabulary/OCRImage.h"
#include "platform/appearance/Appearance.h"
#include "platform/pasteboard/Pasteboard.h"

#include <QCoreApplication>
#include <QBuffer>
#include <QEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>

namespace talvorn {

namespace {

// A free clip name in the folder (the name, then the name and 2, 3 …, each with .mp4); nothing when
// every number up to 9999 is taken.
std::optional<QString> freeClipPath(const QString& folder, const QString& name) {
    // The first try has no number, so "Shot" gives "Shot.mp4", then "Shot 2.mp4", "Shot 3.mp4" and
    // so on; "Shot 1.mp4" is never tried.
    for (int number = 1; number <= 9999; ++number) {
        const QString candidate = QDir(folder).filePath(
            number == 1 ? name + QStringLiteral(".mp4") : name + QStringLiteral(" ") + QString::number(number) + QStringLiteral(".mp4"));
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
    return std::nullopt;
}

} // namespace

// Members are built in the order the class declares them, so m_document has to be declared before
// m_canvas, which takes a reference to it. The picture itself is not opened here but on the first
// show.
CaptureEditorView::CaptureEditorView(std::optional<CaptureItem> item, Dependencies dependencies,
                                     std::function<void()> close, QWidget* parent)
    : QWidget(parent)
    , m_item(std::move(item))
    , m_deps(std::move(dependencies))
    , m_close(std::move(close))
    , m_document(new CaptureDocument(this))
    , m_look(new CaptureLookDocument(ScreenshotFrame::plain(), this))
    , m_title(new KitText(QString(), KitFont::make(14, QFont::DemiBold), KitSystemColors::label()))
    , m_statusText(new KitText(QString(), KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel()))
    , m_scroll(new QScrollArea)
    , m_canvas(new CaptureEditorCanvas(*m_document))
    , m_tools(new CaptureEditorToolbar(true))
    , m_compactTools(new CaptureEditorToolbar(false))
    , m_copyMenu(new QMenu(this)) {
    setObjectName(QStringLiteral("captureEditorView"));
    setMinimumSize(960, 600);
    m_title->setMaxLines(1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(16, 10, 16, 10);
    toolbar->setSpacing(8);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    titles->addWidget(m_title);
    titles->addWidget(m_statusText);
    toolbar->addLayout(titles, 1);
    // The accessible name doubles as the key by which button() finds a button later. Icon-only
    // buttons pass an empty label, so their callers must set the name on the returned button.
    const auto addButton = [&](const QString& label, const char* symbol, const QString& help, auto action) {
        auto* button = new QToolButton;
        button->setText(label);
        button->setAccessibleName(label);
        if (symbol)
            button->setIcon(QIcon(KitSymbols::pixmap(QString::fromUtf8(symbol), 16, palette().color(QPalette::ButtonText),
                                                     devicePixelRatioF())));
        // Only a button with a symbol and no label shows the icon alone; one without a symbol,
        // such as "Done", shows just its text.
        button->setToolButtonStyle(symbol && label.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
        if (!help.isEmpty())
            button->setToolTip(help);
        connect(button, &QToolButton::clicked, this, action);
        toolbar->addWidget(button);
        m_buttons.append(button);
        return button;
    };
    const auto divider = [&] {
        auto* line = new QFrame;
        line->setFrameShape(QFrame::VLine);
        line->setFixedHeight(22);
        toolbar->addWidget(line);
    };
    addButton(QString(), "minus.magnifyingglass", QStringLiteral("Zoom out (Ctrl+−)"), [this] { setZoom(m_zoom / zoomStep); })
        ->setAccessibleName(QStringLiteral("Zoom out"));
    // refresh() replaces the visible text with the current zoom, but the accessible name stays
    // "Fit", so button("Fit") still finds it while it reads "125 %".
    auto* fit = addButton(QStringLiteral("Fit"), nullptr, QStringLiteral("Fit to the window (Ctrl+0)"), [this] { setZoom(1); });
    fit->setObjectName(QStringLiteral("captureEditorZoomLabel"));
    fit->setMinimumWidth(44);
    addButton(QString(), "plus.magnifyingglass", QStringLiteral("Zoom in (Ctrl++)"), [this] { setZoom(m_zoom * zoomStep); })
        ->setAccessibleName(QStringLiteral("Zoom in"));
    divider();
    addButton(QString(), "arrow.uturn.backward", QStringLiteral("Undo (Ctrl+Z)"), [this] { m_document->undo(); })
        ->setAccessibleName(QStringLiteral("Undo"));
    addButton(QString(), "arrow.uturn.forward", QStringLiteral("Redo (Ctrl+Shift+Z)"), [this] { m_document->redo(); })
        ->setAccessibleName(QStringLiteral("Redo"));
    divider();
    addButton(QStringLiteral("Copy"), "doc.on.doc", QStringLiteral("Copy the finished picture (Ctrl+Shift+C)"),
              [this] { copyPicture(); });
    // The click action is empty because the instant popup opens the menu on press, and the entries
    // do the work.
    auto* copies = addButton(QStringLiteral("Save a Copy"), "square.and.arrow.down", QString(), [] {});
    copies->setMenu(m_copyMenu);
    copies->setPopupMode(QToolButton::InstantPopup);
    addButton(QStringLiteral("Pin"), "pin", QStringLiteral("Keep this picture above every window"), [this] { pinCapture(); });
    // An empty function means nothing follows the save; closing and pinning pass one of their own.
    auto* save = addButton(QStringLiteral("Save"), "checkmark", QString(), [this] {
        saveDocument({});
    });
    save->setObjectName(QStringLiteral("captureEditorSave"));
    addButton(QStringLiteral("Done"), nullptr, QString(), [this] { done(); });
    column->addLayout(toolbar);
    column->addWidget(new KitDivider);

    // Filled afresh at each opening, since the entries depend on whether the picture has a file at
    // that moment. clear() deletes the old actions together with their connections, so nothing
    // piles up.
    connect(m_copyMenu, &QMenu::aboutToShow, this, [this] {
        m_copyMenu->clear();
        connect(m_copyMenu->addAction(QStringLiteral("PNG (sharpest)")), &QAction::triggered, this,
                [this] { saveCopy(CopyFormat::png); });
        connect(m_copyMenu->addAction(QStringLiteral("JPEG (smaller file)")), &QAction::triggered, this,
                [this] { saveCopy(CopyFormat::jpeg); });
        m_copyMenu->addSeparator();
        connect(m_copyMenu->addAction(QStringLiteral("Animate Screenshot…")), &QAction::triggered, this,
                [this] { makeMotionClip(); });
        if (const auto current = currentItem()) {
            m_copyMenu->addSeparator();
            connect(m_copyMenu->addAction(QStringLiteral("Show in Files")), &QAction::triggered, this, [this] {
                // Looked up again at the click rather than captured from the time the menu was
                // filled.
                if (const auto shown = currentItem(); shown && m_deps.reveal)
                    m_deps.reveal(*shown);
            });
            if (m_deps.trash)
                connect(m_copyMenu->addAction(QStringLiteral("Move to Trash…")), &QAction::triggered, this, [this] {
                    // Cancelling the question leaves the capture alone; only the confirm answer
                    // moves it.
                    ask(Question::moveToTrash, [this](Answer answer) {
                        if (answer == Answer::confirm)
                            moveCaptureToTrash();
                    });
                });
        }
    });

    auto* workspace = new QHBoxLayout;
    workspace->setSpacing(0);
    auto* area = new QWidget;
    area->setObjectName(QStringLiteral("captureEditorPictureArea"));
    // Without this the widget would not paint the shaded window colour set on its palette below.
    area->setAutoFillBackground(true);
    QPalette shaded = area->palette();
    shaded.setColor(QPalette::Window, shaded.color(QPalette::Window).darker(104));
    area->setPalette(shaded);
    auto* areaColumn = new QVBoxLayout(area);
    areaColumn->setContentsMargins(16, 16, 16, 12);
    areaColumn->setSpacing(12);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // At "Fit" nothing scrolls: a picture a pixel larger than the area after rounding showed bars.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(m_canvas);
    m_scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Transparent, so the shade of the surrounding area shows through around the picture.
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // The viewport is watched rather than the scroll area, because its size is the room the canvas
    // gets, and it also changes when scroll bars appear.
    m_scroll->viewport()->installEventFilter(this);
    areaColumn->addWidget(m_scroll, 1);
    // Shares its place in the column with m_scroll and m_opening; showPicture() keeps exactly one
    // of the three visible.
    m_unavailable = new QWidget;
    m_unavailable->setObjectName(QStringLiteral("captureEditorUnavailable"));
    {
        auto* placeholder = new QVBoxLayout(m_unavailable);
        placeholder->setSpacing(8);
        placeholder->addStretch(1);
        auto* symbol = new QLabel;
        symbol->setPixmap(KitSymbols::pixmap(u"photo.badge.exclamationmark", 40, palette().color(QPalette::PlaceholderText),
                                             devicePixelRatioF()));
        symbol->setAlignment(Qt::AlignCenter);
        placeholder->addWidget(symbol);
        auto* title = new QLabel(QStringLiteral("Image unavailable"));
        title->setFont(KitFont::make(17, QFont::DemiBold));
        title->setAlignment(Qt::AlignCenter);
        placeholder->addWidget(title);
        m_unavailableReason = new QLabel;
        m_unavailableReason->setWordWrap(true);
        m_unavailableReason->setAlignment(Qt::AlignCenter);
        m_unavailableReason->setForegroundRole(QPalette::PlaceholderText);
        placeholder->addWidget(m_unavailableReason);
        placeholder->addStretch(1);
    }
    areaColumn->addWidget(m_unavailable, 1);
    auto* busy = new QProgressBar;
    // An empty range makes the bar run without an end, as the length of the opening isn't known.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedWidth(160);
    m_opening = new QWidget;
    {
        auto* centred = new QVBoxLayout(m_opening);
        centred->addStretch(1);
        centred->addWidget(busy, 0, Qt::AlignHCenter);
        centred->addStretch(1);
    }
    areaColumn->addWidget(m_opening, 1);
    // Has to come after all three widgets are in the layout: making a widget visible while it has
    // no parent would open it as a window of its own.
    showPicture();
    areaColumn->addWidget(m_tools, 0, Qt::AlignHCenter);
    areaColumn->addWidget(m_compactTools, 0, Qt::AlignHCenter);
    // Hidden until the first resize of the viewport, when eventFilter() decides which of the two
    // pickers fits.
    m_compactTools->hide();
    workspace->addWidget(area, 1);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::VLine);
    workspace->addWidget(line);
    auto* side = new QScrollArea;
    side->setFrameShape(QFrame::NoFrame);
    side->setFixedWidth(CaptureEditorInspector::width + 14);
    side->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The inspector follows the width of this area, and when it is taller than the window it
    // scrolls vertically.
    side->setWidgetResizable(true);
    // The values are matched by position to the fields of Dependencies, so a field added or moved
    // there needs the same change here. The functions read the view's state when called, so the
    // inspector sees the current style, number and file without a copy of its own.
    m_inspector = new CaptureEditorInspector({*m_document, *m_look, [this] { return m_style; },
                                              [this](const CaptureEditorStyle& style) { setStyle(style); },
                                              [this] { return m_canvas->number(); },
                                              [this](int number) { m_canvas->setNumber(number); },
                                              [this]() -> std::optional<QString> {
                                                  if (const auto current = currentItem())
                                                      return current->path;
                                                  return std::nullopt;
                                              },
                                              [this] {
                                                  if (const auto current = currentItem(); current && m_deps.reveal)
                                                      m_deps.reveal(*current);
                                              },
                                              m_deps.textReader ? std::function<void()>([this] { copyText(); })
                                                                : std::function<void()>(),
                                              m_deps.defaults});
    side->setWidget(m_inspector);
    workspace->addWidget(side);
    column->addLayout(workspace, 1);

    // Both pickers lead to pickTool(), which marks the tool in both, so switching between them on
    // a resize keeps the selection.
    for (auto* picker : {m_tools, m_compactTools})
        connect(picker, &CaptureEditorToolbar::picked, this, &CaptureEditorView::pickTool);
    connect(m_canvas, &CaptureEditorCanvas::toolPicked, this, &CaptureEditorView::pickTool);
    // An edit removes a message such as "Saved", and the status line falls back to the size and
    // the unsaved state.
    connect(m_canvas, &CaptureEditorCanvas::edited, this, [this] { setStatus(std::nullopt); });
    connect(m_canvas, &CaptureEditorCanvas::numberChanged, m_inspector, &CaptureEditorInspector::showNumber);
    m_keys = new ToolKeys(this, [this](QChar key) { return m_canvas->pickToolForKey(key); }, this);

    // Two bitmaps are kept: this one is the document's image, the one below its rendered result.
    // Each signal updates its own, and showPicture() picks between them by tool.
    connect(m_document, &CaptureDocument::imageChanged, this, [this] {
        m_picture = m_document->imageBitmap();
        showPicture();
    });
    connect(m_document, &CaptureDocument::renderedChanged, this, [this] {
        m_composed = m_document->renderedBitmap();
        showPicture();
    });
    // Only an actual issue replaces the status; when an issue is cleared, the last message stays
    // until something else sets it.
    connect(m_document, &CaptureDocument::issueChanged, this, [this] {
        if (m_document->issue())
            setStatus(m_document->issue());
        showPicture();
    });
    connect(m_document, &CaptureDocument::frameChanged, this, [this] {
        // follow() can raise lookChanged, whose handler would write the frame straight back into
        // the document. The flag breaks that circle, and it works because both objects live on
        // this thread and the signal is handled before follow() returns.
        m_syncingLook = true;
        m_look->follow(m_document->frame());
        m_syncingLook = false;
        // Only the select tool shows the rendered picture, so a frame changed under another tool
        // would not be visible.
        if (m_tool != CaptureEditorTool::select)
            pickTool(CaptureEditorTool::select);
    });
    connect(m_look, &CaptureLookDocument::lookChanged, this, [this] {
        if (!m_syncingLook)
            m_document->setFrame(m_look->look());
    });
    // refresh() computes everything from the current state, so it doesn't matter in which order
    // these signals arrive or how many come for one change. For frameChanged it runs after the
    // handler connected above.
    for (auto signal : {&CaptureDocument::isRenderingChanged, &CaptureDocument::historyChanged,
                        &CaptureDocument::layersChanged, &CaptureDocument::savedChanged, &CaptureDocument::frameChanged})
        connect(m_document, signal, this, &CaptureEditorView::refresh);
    connect(m_document, &CaptureDocument::savedChanged, m_inspector, &CaptureEditorInspector::refreshPicture);

    const auto shortcut = [this](const QKeySequence& keys, auto action) {
        auto* made = new QShortcut(keys, this);
        // Works wherever the focus lies in the window, not just on this widget.
        made->setContext(Qt::WindowShortcut);
        connect(made, &QShortcut::activated, this, action);
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus), [this] { setZoom(m_zoom / zoomStep); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_0), [this] { setZoom(1); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Equal), [this] { setZoom(m_zoom * zoomStep); });
    // The shortcuts ask the button whether it is enabled, so the conditions in refresh() hold for
    // the keyboard too and are written in one place.
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), [this] {
        if (button(QStringLiteral("Undo"))->isEnabled())
            m_document->undo();
    });
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [this] {
        if (button(QStringLiteral("Redo"))->isEnabled())
            m_document->redo();
    });
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), [this] {
        if (button(QStringLiteral("Copy"))->isEnabled())
            copyPicture();
    });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_S), [this] {
        // Goes through the button's click, so key and mouse share one path.
        if (button(QStringLiteral("Save"))->isEnabled())
            button(QStringLiteral("Save"))->click();
    });
    // Escape doesn't close while the canvas has a text point, so leaving a text entry can't end
    // the whole editor.
    shortcut(QKeySequence(Qt::Key_Escape), [this] {
        if (button(QStringLiteral("Done"))->isEnabled() && !m_canvas->textPoint())
            done();
    });
    // Sets the first labels and states; it needs every button to be in m_buttons already.
    refresh();
}

CaptureEditorView::~CaptureEditorView() = default;

// Returns null for an unknown name. refresh() and the shortcuts use the result without a test, so
// the names there must match those given in the constructor, letter for letter.
QAbstractButton* CaptureEditorView::button(const QString& label) const {
    for (auto* candidate : m_buttons)
        if (candidate->accessibleName() == label)
            return candidate;
    return nullptr;
}

// A widget can be shown more than once; openDocument() lets only the first time through.
void CaptureEditorView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    openDocument();
}

bool CaptureEditorView::eventFilter(QObject* watched, QEvent* event) {
    // Fires on window resizes and when scroll bars take or free room.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize) {
        m_canvas->setAvailable(m_scroll->viewport()->size());
        // The labelled picker when it fits, else the one with icons only.
        const bool fits = m_tools->sizeHint().width() <= m_scroll->width();
        // Exactly one picker is visible. The width compared is that of the scroll area, which sits
        // in the same column and, unlike a picker, is there to be measured whichever picker is
        // hidden.
        m_tools->setVisible(fits);
        m_compactTools->setVisible(!fits);
    }
    // The event is passed on, so the viewport still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void CaptureEditorView::openDocument() {
    if (m_loaded)
        return;
    // Set before the opening starts, so a second show while it still runs doesn't open the picture
    // twice.
    m_loaded = true;
    m_canvas->setAvailable(m_scroll->viewport()->size());
    QPointer<CaptureEditorView> self(this);
    m_document->open(m_item, m_deps.picture, [self] {
        // Without an image the document's issue is shown, or a general sentence if it gives none.
        if (self && !self->m_document->image())
            self->setStatus(self->m_document->issue().value_or(QStringLiteral("This picture couldn't be opened.")));
        if (self)
            self->refresh();
    });
}

// The saved path goes first because a save may have gone to a new file. If the library's list
// doesn't hold that path, the item the editor was opened with is returned, which is nothing for a
// picture that came without one.
std::optional<CaptureItem> CaptureEditorView::currentItem() const {
    if (const auto& path = m_document->savedPath()) {
        for (const CaptureItem& candidate : m_deps.library.items())
            if (candidate.path == *path)
                return candidate;
    }
    return m_item;
}

// Unlike currentItem() this doesn't need the library's list, so it names the saved file even when
// the list doesn't hold it.
std::optional<QString> CaptureEditorView::editedPath() const {
    if (const auto& path = m_document->savedPath())
        return path;
    if (m_item)
        return m_item->path;
    return std::nullopt;
}

QString CaptureEditorView::title() const {
    if (const auto current = currentItem())
        return QFileInfo(current->path).completeBaseName();
    if (const auto& image = m_document->image())
        return image->name;
    return QStringLiteral("Screenshot");
}

// For example "1920 × 1080 px · Unsaved changes".
QString CaptureEditorView::pictureSummary(const CapturePictureInfo& picture, bool unsaved) {
    return QString::number(picture.width) + QStringLiteral(" × ") + QString::number(picture.height) +
           QStringLiteral(" px · ") + (unsaved ? QStringLiteral("Unsaved changes") : QStringLiteral("Saved"));
}

QString CaptureEditorView::statusLine() const {
    // A message wins over the summary until setStatus() is called with nothing.
    if (m_status)
        return *m_status;
    if (!m_document->rendered())
        return QStringLiteral("Opening…");
    return pictureSummary(*m_document->rendered(), m_document->hasUnsavedChanges());
}

QString CaptureEditorView::zoomLabel(double zoom) {
    // The exact comparison is sound because setZoom() clamps to 1.0 itself. Any other value is
    // rounded to whole percent: 1.254 gives "125 %".
    if (zoom == 1)
        return QStringLiteral("Fit");
    return QString::number(std::llround(zoom * 100)) + QStringLiteral(" %");
}

QString CaptureEditorView::zoomLabel() const { return zoomLabel(m_zoom); }

// Unsaved edits, a running render or a running export each suffice on their own.
bool CaptureEditorView::closeBlocked() const {
    return m_document->hasUnsavedChanges() || m_document->isRendering() || m_exporting;
}

void CaptureEditorView::setStatus(const std::optional<QString>& status) {
    m_status = status;
    refresh();
    // Sent after refresh(), so a listener already finds the new text in the labels.
    emit statusChanged();
}

// Each path that passes true must end with false, failures included; otherwise the buttons stay
// disabled and requestClose() keeps returning early.
void CaptureEditorView::setExporting(bool exporting) {
    m_exporting = exporting;
    m_canvas->setExporting(exporting);
    refresh();
}

void CaptureEditorView::refresh() {
    m_title->setText(title());
    m_statusText->setText(statusLine());
    // While the document renders or an export runs, these buttons are all off, "Done" among them.
    const bool busy = m_document->isRendering() || m_exporting;
    const bool picture = m_document->image().has_value();
    button(QStringLiteral("Undo"))->setEnabled(m_document->undoCount() > 0 && !busy);
    button(QStringLiteral("Redo"))->setEnabled(m_document->redoCount() > 0 && !busy);
    for (const char* label : {"Copy", "Save a Copy", "Pin", "Save"})
        button(QString::fromUtf8(label))->setEnabled(picture && !busy);
    // Pinning hands over a library item, so the button is hidden for a picture that has none.
    button(QStringLiteral("Pin"))->setVisible(currentItem().has_value());
    button(QStringLiteral("Done"))->setEnabled(!busy);
    button(QStringLiteral("Fit"))->setText(zoomLabel());
    emit stateChanged();
}

void CaptureEditorView::showPicture() {
    // The drawing tools work on the document's image without the rendered result; select shows the
    // finished picture.
    m_canvas->setPicture(m_tool == CaptureEditorTool::select ? m_composed : m_picture);
    const bool picture = m_document->image().has_value();
    // No image counts as a failure only once there is an issue; until then the picture is taken to
    // be still opening.
    const bool failed = !picture && m_document->issue().has_value();
    m_scroll->setVisible(picture);
    m_unavailable->setVisible(failed);
    m_unavailableReason->setText(m_document->issue().value_or(QString()));
    m_opening->setVisible(!picture && !failed);
}

void CaptureEditorView::pickTool(CaptureEditorTool tool) {
    // Stored before the rest, because showPicture() at the end reads it to choose the bitmap.
    m_tool = tool;
    m_tools->setCurrent(tool);
    m_compactTools->setCurrent(tool);
    m_canvas->setTool(tool);
    m_inspector->setTool(tool);
    showPicture();
}

// The view keeps the one lasting style; the inspector reads it back through its style function,
// and the canvas is told of each change.
void CaptureEditorView::setStyle(const CaptureEditorStyle& style) {
    m_style = style;
    m_canvas->setStyle(style);
}

void CaptureEditorView::setZoom(double zoom) {
    // 1 is "Fit" and the lower bound, so zooming out from there changes nothing.
    m_zoom = std::clamp(zoom, 1.0, zoomLimit);
    // The picture grows or shrinks to the new zoom over a short ease-out; at once with reduce motion.
    if (!m_zoomMotion) {
        // Made on first use and then reused, so two zoom movements can't run against each other.
        m_zoomMotion = new QVariantAnimation(this);
        connect(m_zoomMotion, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& shown) { m_canvas->setZoom(shown.toDouble()); });
    }
    // Stopped before its duration and end points are changed, since a second zoom may come while
    // the first is still moving.
    m_zoomMotion->stop();
    static const KitAnimation zoomEase{150, QEasingCurve::OutCubic};
    V3Motion::configure(*m_zoomMotion, zoomEase, KitEnvironment::appearance(this).reduceMotion);
    // A view that isn't visible takes the new zoom at once, as there is no movement to see.
    if (m_zoomMotion->duration() == 0 || !isVisible()) {
        m_canvas->setZoom(m_zoom);
    } else {
        // Starts from what the canvas shows now, not from the previous target, so a zoom
        // interrupted halfway goes on without a jump.
        m_zoomMotion->setStartValue(m_canvas->zoom());
        m_zoomMotion->setEndValue(m_zoom);
        m_zoomMotion->start();
    }
    // Decided by the target zoom, so the bars are allowed from the start of zooming in and gone
    // from the start of returning to "Fit".
    const Qt::ScrollBarPolicy policy = m_zoom > 1 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    m_scroll->setHorizontalScrollBarPolicy(policy);
    m_scroll->setVerticalScrollBarPolicy(policy);
    refresh();
}

void CaptureEditorView::ask(Question question, std::function<void(Answer)> answered) {
    // A handler given from outside answers in place of the message box.
    if (m_deps.ask)
        return m_deps.ask(question, std::move(answered));
    const bool save = question == Question::saveChanges;
    auto* box = new QMessageBox(QMessageBox::Warning,
                                save ? QStringLiteral("Save the changes to this screenshot?")
                                     : QStringLiteral("Move this capture to the Trash?"),
                                save ? saveNote() : QStringLiteral("You can put it back from the Trash until you empty it."),
                                QMessageBox::NoButton, this);
    // open() returns at once, so no scope here can own the box; it deletes itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    QAbstractButton* confirm = box->addButton(save ? QStringLiteral("Save") : QStringLiteral("Move to Trash"),
                                              save ? QMessageBox::AcceptRole : QMessageBox::DestructiveRole);
    // Null for the trash question, which has no third choice; a clicked button never equals it, so
    // Cancel ends up as dismiss.
    QAbstractButton* decline = save ? box->addButton(QStringLiteral("Don't Save"), QMessageBox::DestructiveRole) : nullptr;
    box->addButton(QMessageBox::Cancel);
    connect(box, &QMessageBox::buttonClicked, this, [confirm, decline, answered](QAbstractButton* clicked) {
        answered(clicked == confirm ? Answer::confirm : clicked == decline ? Answer::decline : Answer::dismiss);
    });
    // Doesn't block: the answer comes later through the function, and code after ask() runs before
    // it.
    box->open();
}

// Asks whether to save without testing for changes itself; done() makes that test first. Does
// nothing during a render or an export.
void CaptureEditorView::requestClose() {
    if (m_document->isRendering() || m_exporting)
        return;
    QPointer<CaptureEditorView> self(this);
    ask(Question::saveChanges, [self](Answer answer) {
        if (!self)
            return;
        // Declining closes without saving, and a dismissed question matches neither branch, so the
        // editor stays open.
        if (answer == Answer::decline)
            self->m_close();
        else if (answer == Answer::confirm)
            self->saveDocument([self](bool saved) {
                // After a failed save the editor stays open with the reason in the status line, so
                // the edits aren't lost.
                if (self && saved)
                    self->m_close();
            });
    });
}

void CaptureEditorView::done() {
    if (!m_document->hasUnsavedChanges())
        return m_close();
    requestClose();
}

QString CaptureEditorView::saveNote() const {
    // Told before the save that a new file will be made; saveDocument() reports the same case
    // afterwards by comparing paths.
    if (m_document->savedPath() && !m_document->writesBack())
        return QStringLiteral("This picture can't be written back without losing some of it, so the changes go to a "
                              "new file and the original stays as it was.");
    return QStringLiteral("Your original and editable steps are kept with this capture.");
}

// The file's name comes first, then the image's name without its extension, so "photo.old.png"
// gives "photo.old". An empty image name falls through to "Screenshot".
QString CaptureEditorView::saveBaseName() const {
    if (const auto current = currentItem())
        return QFileInfo(current->path).completeBaseName();
    if (const auto& image = m_document->image(); image && !image->name.isEmpty())
        return QFileInfo(image->name).completeBaseName();
    return QStringLiteral("Screenshot");
}

void CaptureEditorView::saveDocument(std::function<void(bool)> saved) {
    setExporting(true);
    QPointer<CaptureEditorView> self(this);
    // Taken before the save, because the document's saved path may be a different one afterwards;
    // the comparison below tells a new file from one written in place.
    const std::optional<QString> opened = m_document->savedPath();
    m_document->save(m_deps.library, saveBaseName(), [self, saved, opened](std::expected<CaptureItem, ScreenshotError> result) {
        if (!self)
            return;
        if (!result)
            self->setStatus(QStringLiteral("Couldn't save: ") + result.error().message);
        else if (opened && result->path != *opened)
            self->setStatus(QStringLiteral("Saved as a new file, ") + QFileInfo(result->path).fileName() +
                            QStringLiteral(": ") + QFileInfo(*opened).fileName() +
                            QStringLiteral(" can't be written back without losing some of it, so it stays as it was."));
        else
            self->setStatus(QStringLiteral("Saved"));
        // Ends the export before the follow-up runs. That function may close the editor, so
        // nothing after it may touch the view.
        self->setExporting(false);
        if (saved)
            saved(result.has_value());
    });
}

void CaptureEditorView::copyPicture() {
    // The render may finish after the view is gone, hence the guarded pointer instead of this.
    QPointer<CaptureEditorView> self(this);
    m_document->settledRender([self](const std::optional<ScreenshotImage>& finished) {
        if (!self || !finished)
            return;
        platform::Pasteboard::Item item;
        item.entries.append({QStringLiteral("image/png"), finished->png});
        // A missing pasteboard counts as a failed copy and gives the same message.
        const bool taken = self->m_deps.pasteboard && self->m_deps.pasteboard->write(item);
        self->setStatus(taken ? QStringLiteral("Copied") : QStringLiteral("Couldn't copy. Try again."));
    });
}

void CaptureEditorView::copyText() {
    OCRController* reader = m_deps.textReader ? m_deps.textReader() : nullptr;
    if (!reader)
        return setStatus(QStringLiteral("Text recognition isn't available."));
    // One reading at a time for this view; the token is set when a reading starts and cleared when
    // it ends.
    if (m_readingText)
        return;
    // Connected before the reading starts, so the end of even a very short job isn't missed.
    followReader(*reader);
    QPointer<CaptureEditorView> self(this);
    m_document->settledRender([self](const std::optional<ScreenshotImage>& finished) {
        if (!self || !finished)
            return;
        // Fetched again, as the reader may have changed or gone while the render was awaited.
        OCRController* reader = self->m_deps.textReader();
        if (!reader)
            return;
        // The finished picture, edits and frame included, is what the user sees and copies.
        const QByteArray png = finished->png;
        const QString name = finished->name;
        // The loading function holds its own copies of the bytes and the name, so it needs neither
        // the view nor the document, and it passes the stop request on to the decoding. The result
        // is the job's token, or nothing if no job was started.
        self->m_readingText =
            reader->readTextToPasteboard(self->m_deps.pasteboard, QStringLiteral("Reading text…"),
                                         [png, name](std::stop_token stop) {
                                             return OCRImage::fromData(png, name, [stop] { return stop.stop_requested(); });
                                         });
        if (!self->m_readingText)
            return self->setStatus(reader->isBusy()
                                       ? QStringLiteral("Text is already being read. Try again when it finishes.")
                                       : QStringLiteral("Text recognition is off. Switch it on and try again."));
        self->m_inspector->setCopyTextEnabled(false);
        // Changes signalled before the token was stored were ignored by followReader(), so the
        // phase is read once by hand.
        self->setStatus(reader->phase());
    });
}

// Connects once per view; a second pair of connections would handle every signal twice.
void CaptureEditorView::followReader(OCRController& reader) {
    if (m_followsReader)
        return;
    m_followsReader = true;
    QPointer<OCRController> watched(&reader);
    connect(&reader, &OCRController::changed, this, [this, watched] {
        // The reader can be busy with a job started elsewhere, so only changes of this view's own
        // token reach the status line.
        if (!watched || !m_readingText || watched->activeJob() != m_readingText)
            return;
        QString line = watched->phase();
        // The progress is a fraction: 0.42 adds " 42 %" to the phase.
        if (const auto progress = watched->progress())
            line += QStringLiteral(" ") + QString::number(qRound(*progress * 100)) + QStringLiteral(" %");
        setStatus(line);
    });
    connect(&reader, &OCRController::jobEnded, this, [this, watched](const QUuid& token) {
        if (!watched || m_readingText != token)
            return;
        // Cleared before the last message is set, so a later change signal can't overwrite that
        // message with a phase.
        m_readingText.reset();
        m_inspector->setCopyTextEnabled(true);
        setStatus(watched->message());
    });
}

void CaptureEditorView::saveCopy(CopyFormat format) {
    QPointer<CaptureEditorView> self(this);
    m_document->settledRender([self, format](const std::optional<ScreenshotImage>& finished) {
        if (!self || !finished)
            return;
        const bool png = format == CopyFormat::png;
        const QString base = self->m_item ? QFileInfo(self->m_item->path).completeBaseName() : QStringLiteral("Screenshot");
        // "Shot.png" copied as JPEG suggests "Shot edited.jpg", a name that differs from the
        // capture's own.
        const QString suggested = base + QStringLiteral(" edited.") + (png ? QStringLiteral("png") : QStringLiteral("jpg"));
        const QString folder = self->m_deps.library.folder();
        std::optional<QString> chosen;
        // A given chooser replaces the file dialog; nothing from it means cancelled, like an empty
        // path from the dialog.
        if (self->m_deps.chooseCopy) {
            chosen = self->m_deps.chooseCopy(format, suggested, folder);
        } else {
            const QString path = QFileDialog::getSaveFileName(
                self, QStringLiteral("Save a Copy"), QDir(folder).filePath(suggested),
                png ? QStringLiteral("PNG picture (*.png)") : QStringLiteral("JPEG picture (*.jpg *.jpeg)"));
            if (!path.isEmpty())
                chosen = path;
        }
        // The file dialog runs its own event loop, in which the view can be destroyed, so the
        // pointer is tested a second time.
        if (!self || !chosen)
            return;
        QByteArray data = finished->png;
        if (!png) {
            const QImage bitmap = QImage::fromData(finished->png, "PNG");
            QBuffer buffer(&data);
            // Empties only this copy; the finished picture's bytes are shared until written to and
            // stay as they are.
            data.clear();
            buffer.open(QIODevice::WriteOnly);
            // JPEG has no transparency, so the bitmap is turned into a format without an alpha
            // channel first.
            if (bitmap.isNull() || !bitmap.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG", jpegQuality))
                return self->setStatus(QStringLiteral("Couldn't make a JPEG."));
        }
        // Whole or not at all: a failed write leaves the file the user chose to replace as it was.
        QSaveFile file(*chosen);
        // The steps run in order and stop at the first failure. A write shorter than the data
        // counts as one, and without commit() the chosen file isn't replaced.
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
            return self->setStatus(QStringLiteral("Couldn't save: ") + file.errorString());
        self->setStatus(QStringLiteral("Saved a copy as ") + QFileInfo(*chosen).fileName());
    });
}

void CaptureEditorView::makeMotionClip() {
    // Set before the render is awaited, so the buttons stay off from the first step until the clip
    // is written; each exit below switches it back.
    setExporting(true);
    setStatus(QStringLiteral("Creating motion clip…"));
    QPointer<CaptureEditorView> self(this);
    m_document->settledRender([self](const std::optional<ScreenshotImage>& finished) {
        if (!self)
            return;
        if (!finished) {
            self->setStatus(std::nullopt);
            return self->setExporting(false);
        }
        const auto current = self->currentItem();
        const QString base = current ? QFileInfo(current->path).completeBaseName() : QStringLiteral("Screenshot");
        // The base name gets " — Motion" added and is cleaned before freeClipPath() adds the
        // extension and, if needed, a number.
        const QString name = CaptureLibrary::sanitizedCaptureFileName(base + QStringLiteral(" — Motion"));
        const QString folder = self->m_deps.library.folder();
        // Also succeeds when the folder already exists.
        if (!QDir().mkpath(folder)) {
            self->setStatus(QStringLiteral("Couldn't make the captures folder ") + folder + QStringLiteral("."));
            return self->setExporting(false);
        }
        const auto target = freeClipPath(folder, name);
        if (!target) {
            self->setStatus(ScreenshotError::make(ScreenshotError::Kind::outputName).message);
            return self->setExporting(false);
        }
        const QByteArray png = finished->png;
        const QString path = *target;
        // Encoding runs on a pool thread with its own copies of bytes and path. The application,
        // not the view, is the context of the continuation, which therefore tests the view first.
        thenQueued(QtConcurrent::run([png, path] { return CaptureStillMovie::write(png, path, motionSeconds); }),
            QCoreApplication::instance(), [self, path](const std::expected<void, ScreenshotError>& written) {
                if (!self)
                    return;
                if (!written) {
                    self->setStatus(written.error().message);
                    return self->setExporting(false);
                }
                // The listing is made off the main thread, so the clip is not among the items yet: it is
                // opened from its own file.
                self->m_deps.library.reload();
                const QFileInfo clipFile(path);
                // The editor for clips is opened only if the file can be read as an item and a
                // handler was given; the clip counts as created either way.
                if (const auto clip = CaptureLibrary::makeItem(clipFile.absolutePath(), clipFile.fileName());
                    clip && self->m_deps.openMotionEditor)
                    self->m_deps.openMotionEditor(*clip);
                self->setStatus(QStringLiteral("Motion clip created"));
                self->setExporting(false);
            });
    });
}

// Pins the saved file, so unsaved edits are written first; otherwise the pinned picture would lack
// them. If that save fails, nothing is pinned and the status line tells why.
void CaptureEditorView::pinCapture() {
    QPointer<CaptureEditorView> self(this);
    const auto pin = [self] {
        if (!self)
            return;
        // The item is looked up after the save, not before, because the save may have given the
        // picture its first file or a new one.
        if (const auto current = self->currentItem(); current && self->m_deps.pin)
            self->m_deps.pin(*current);
    };
    if (!m_document->hasUnsavedChanges())
        return pin();
    saveDocument([pin](bool saved) {
        if (saved)
            pin();
    });
}

void CaptureEditorView::moveCaptureToTrash() {
    const auto current = currentItem();
    if (!current || !m_deps.trash)
        return;
    // The library returns how many items it moved; with 0 the editor stays open. After a move it
    // closes directly, without the question about unsaved changes.
    if (m_deps.library.moveToTrash({*current}, *m_deps.trash) > 0)
        m_close();
}

} // namespace talvorn
