/*
 * Shows the drop box and turns clicks and drags on it into calls on the controller, which holds
 * the items. Content dragged in is read by incomingOf, kept while it hovers and handed to the
 * controller at the drop; the controller's changed signal then leads to refresh, which updates the
 * buttons and repaints. A press on the painted stack followed by enough movement drags all the
 * items out as one. Dialogs and drags run while other events are handled, so the controller is
 * tested again after them.
 */
#include "TALVORN/files/shelf/DropBoxPanel.h"

#include "TALVORN/kit/KitSymbols.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace talvorn {

// Builds the widgets once. Later changes arrive through refresh, which also runs at the end here
// so the first showing already has the right buttons and status.
DropBoxPanel::DropBoxPanel(DropBoxController& controller, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
    , m_controller(&controller) {
    // Together with the no-focus window flag, this leaves the keyboard with the application the
    // user is dragging from.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAcceptDrops(true);
    setAccessibleName(QStringLiteral("Drop Box"));
    setWindowTitle(QStringLiteral("Drop Box"));
    setFixedSize(DropBoxController::shownPanelSize().toSize());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 12);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Drop Box"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    m_close = new QToolButton;
    m_close->setIcon(QIcon(KitSymbols::pixmap(QStringLiteral("xmark"), 12, palette().text().color(), devicePixelRatioF())));
    m_close->setAutoRaise(true);
    m_close->setFixedSize(22, 22);
    m_close->setToolTip(QStringLiteral("Empty and close the Drop Box"));
    m_close->setAccessibleName(QStringLiteral("Close"));
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(m_close);
    column->addLayout(header);
    // The stack and drop area are drawn in paintEvent; this keeps their room.
    column->addStretch(1);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(6);
    m_copy = new QToolButton;
    m_copy->setText(QStringLiteral("Copy"));
    m_save = new QToolButton;
    m_save->setText(QStringLiteral("Save…"));
    m_keep = new QToolButton;
    m_keep->setText(QStringLiteral("Shelf"));
    m_keep->setToolTip(QStringLiteral("Keep on Shelf"));
    m_keep->setAccessibleName(QStringLiteral("Keep on Shelf"));
    m_zip = new QToolButton;
    m_zip->setText(QStringLiteral("ZIP"));
    m_zip->setToolTip(QStringLiteral("Pack the files into a ZIP"));
    m_cutOut = new QToolButton;
    m_cutOut->setText(QStringLiteral("Cut Out"));
    m_cutOut->setToolTip(QStringLiteral("Remove the pictures' backgrounds"));
    auto* longActions = new QHBoxLayout;
    longActions->setSpacing(6);
    // ZIP and Cut Out get a row of their own, so hiding them leaves the widths of the first three
    // buttons alone.
    for (QToolButton* button : {m_copy, m_save, m_keep, m_zip, m_cutOut}) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        (button == m_zip || button == m_cutOut ? longActions : actions)->addWidget(button);
    }
    column->addLayout(actions);
    column->addLayout(longActions);
    m_status = new QLabel;
    m_status->setWordWrap(true);
    // Plain text, so a message with angle brackets in it is shown as written and not read as
    // markup.
    m_status->setTextFormat(Qt::PlainText);
    QFont small = m_status->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_status->setFont(small);
    column->addWidget(m_status);

    // The controller may be gone before the panel: a click then does nothing.
    const auto forward = [this](QToolButton* button, void (DropBoxController::*action)()) {
        connect(button, &QToolButton::clicked, this, [this, action] {
            if (m_controller)
                (m_controller->*action)();
        });
    };
    // Close and Save go through the panel because they may have to ask the user something first;
    // the other buttons call the controller directly.
    connect(m_close, &QToolButton::clicked, this, &DropBoxPanel::askToEmpty);
    forward(m_keep, &DropBoxController::keepItemsOnShelf);
    forward(m_copy, &DropBoxController::copyToPasteboard);
    connect(m_save, &QToolButton::clicked, this, &DropBoxPanel::saveCopies);
    forward(m_zip, &DropBoxController::makeZIP);
    forward(m_cutOut, &DropBoxController::removeBackground);
    connect(&controller, &DropBoxController::changed, this, &DropBoxPanel::refresh);
    refresh();
}

// Only the corner of `frame` is used, since the size was fixed in the constructor. raise is needed
// when the panel is already visible but covered.
void DropBoxPanel::present(const QRectF& frame) {
    move(frame.topLeft().toPoint());
    show();
    raise();
}

void DropBoxPanel::orderOut() {
    hide();
}

// Links win over text: a dragged link often offers its address as text as well, and reading both
// would add it twice. An empty list means there is nothing to take, and the callers refuse the
// drag on it.
QList<ShelfIncoming> DropBoxPanel::incomingOf(const QMimeData& data) {
    QList<ShelfIncoming> incoming;
    for (const QUrl& url : data.urls())
        incoming.append(url);
    if (incoming.isEmpty() && data.hasText() && !data.text().isEmpty())
        incoming.append(data.text());
    return incoming;
}

// The caller owns the result until it gives it to a QDrag. An item with a link goes out as a link
// only; texts are joined by line breaks. A format with nothing in it is left unset, so targets
// aren't offered empty data.
QMimeData* DropBoxPanel::dragData(const QList<DropBoxItem>& items) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    QStringList texts;
    for (const DropBoxItem& item : items) {
        if (item.url)
            urls.append(*item.url);
        else if (item.text)
            texts.append(*item.text);
    }
    if (!urls.isEmpty())
        data->setUrls(urls);
    if (!texts.isEmpty())
        data->setText(texts.join(QLatin1Char('\n')));
    return data;
}

QString DropBoxPanel::caption(const QList<DropBoxItem>& items) {
    if (items.isEmpty())
        return QStringLiteral("Drop files here");
    if (items.size() > 1)
        return QStringLiteral("%1 items").arg(items.size());
    const DropBoxItem& item = items.first();
    if (item.url)
        return item.url->isLocalFile() ? QFileInfo(item.url->toLocalFile()).fileName() : item.url->host();
    // White space is collapsed before the cut, so line breaks and indents don't use up the 40
    // characters.
    return item.text.value_or(QString()).simplified().left(40);
}

QString DropBoxPanel::status() const { return m_status->text(); }

// Reads everything afresh from the controller at each change, so it can be called at any time and
// in any order.
void DropBoxPanel::refresh() {
    if (!m_controller)
        return;
    const bool any = !m_controller->items().isEmpty();
    m_keep->setEnabled(any);
    m_copy->setEnabled(any);
    // Saving needs a local file: with only texts or web links in the box, Copy and Shelf are
    // enabled but Save is not.
    m_save->setEnabled(!m_controller->filePaths().isEmpty() && !m_controller->isSaving());
    // The long actions show only where this session can run them.
    m_zip->setVisible(m_controller->canZip());
    // ZIP and Cut Out share one busy flag, so either of them running disables both.
    m_zip->setEnabled(!m_controller->filePaths().isEmpty() && !m_controller->isZipping());
    m_cutOut->setVisible(m_controller->canCutOut());
    m_cutOut->setEnabled(!m_controller->imagePaths().isEmpty() && !m_controller->isZipping());
    m_status->setText(m_controller->message().value_or(QString()));
    // The stack is painted, not made of widgets, so it needs an explicit repaint to follow the
    // items.
    update();
}

void DropBoxPanel::saveCopies() {
    if (!m_controller)
        return;
    const QStringList files = m_controller->filePaths();
    if (files.isEmpty())
        return;
    // The dialogs are windows of their own: the box never takes the keyboard.
    QString target;
    // The kind of dialog matches what the controller expects of the target: a file path for one
    // file, a folder for several.
    if (files.size() == 1)
        target = QFileDialog::getSaveFileName(nullptr, QStringLiteral("Save a copy. The original stays where it is."),
                                              QDir::home().filePath(QFileInfo(files.first()).fileName()));
    else
        target = QFileDialog::getExistingDirectory(
            nullptr, QStringLiteral("Choose a folder for copies of the %1 files.").arg(files.size()), QDir::homePath());
    // An empty target means the dialog was cancelled. The controller is tested again because it
    // can go while the dialog is open. The future is dropped, as the outcome is shown through the
    // controller's message.
    if (!target.isEmpty() && m_controller)
        static_cast<void>(m_controller->saveCopies(target));
}

// Shared by painting and by the press test, so the area that starts a drag is the one drawn. At
// the design size of 236 by 292 it is 212 wide and 172 high, leaving 40 above for the header and
// 80 below for the buttons and status.
QRectF DropBoxPanel::stackArea() const {
    return QRectF(12, 40, width() - 24, height() - 40 - 80);
}

void DropBoxPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Square: without a compositing manager nothing behind the window would show through corners.
    painter.fillRect(rect(), palette().window());
    painter.setPen(QPen(palette().mid().color(), 1));
    // The half-pixel inset centres the one-pixel line on the edge pixels; on whole coordinates
    // smoothing would spread it over two.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));

    const QRectF area = stackArea();
    const QList<DropBoxItem> items = m_controller ? m_controller->items() : QList<DropBoxItem>{};
    const QColor accent = palette().highlight().color();
    QPen border(m_targeted ? accent : palette().mid().color(), 1.5);
    // Dash lengths count in pen widths: at 1.5 wide, 4 and 3 give dashes of 6 and gaps of 4.5.
    if (items.isEmpty())
        border.setDashPattern({4, 3});
    painter.setPen(border);
    painter.setBrush(m_targeted ? QColor(accent.red(), accent.green(), accent.blue(), 30) : QColor(Qt::transparent));
    painter.drawRoundedRect(area, 12, 12);

    const QRectF iconArea(area.center().x() - 30, area.top() + 24, 60, 60);
    if (items.isEmpty()) {
        KitSymbols::paint(painter, iconArea.adjusted(14, 14, -14, -14), QStringLiteral("tray.and.arrow.down.fill"), 28,
                          m_targeted ? accent : palette().placeholderText().color());
    } else {
        // Up to four icons, each a little further down and to the right.
        const qsizetype shown = std::min<qsizetype>(items.size(), 4);
        // Painted from the back, so the first item ends up on top.
        for (qsizetype n = shown - 1; n >= 0; --n) {
            const DropBoxItem& item = items.at(n);
            // The shifts run from (-9, -6) for the first icon to (9, 6) for the fourth, which
            // centres a full stack of four; the inset then leaves 48 of the 60 for each icon.
            const QRectF frame = iconArea.translated(double(n) * 6 - 9, double(n) * 4 - 6).adjusted(6, 6, -6, -6);
            QIcon icon;
            if (item.url && item.url->isLocalFile())
                icon = QFileIconProvider().icon(QFileInfo(item.url->toLocalFile()));
            // Texts, web links and files without a system icon get a drawn card with a symbol
            // instead.
            if (!icon.isNull()) {
                icon.paint(&painter, frame.toRect());
            } else {
                painter.setPen(Qt::NoPen);
                painter.setBrush(palette().base());
                painter.drawRoundedRect(frame, 8, 8);
                KitSymbols::paint(painter, frame.adjusted(10, 10, -10, -10),
                                  item.url ? QStringLiteral("link") : QStringLiteral("text.alignleft"), 20, accent);
            }
        }
    }
    // Needed again here: a card may have left the painter without a pen, and the caption would
    // then not be drawn.
    painter.setPen(palette().text().color());
    painter.drawText(QRectF(area.left() + 8, iconArea.bottom() + 10, area.width() - 16, 36),
                     int(Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap), caption(items));
}

void DropBoxPanel::dragEnterEvent(QDragEnterEvent* event) {
    // Our own stack dragged over the box is no new drop.
    m_hovering = event->source() == this ? QList<ShelfIncoming>{} : incomingOf(*event->mimeData());
    // An enter that isn't accepted brings no later move or drop. This is what keeps the panel's
    // own stack from being added again, as the drop itself doesn't check the source.
    if (m_hovering.isEmpty())
        return;
    m_targeted = true;
    update();
    event->acceptProposedAction();
}

// Accepted at every move too: a drop comes only to a target that took the last move.
void DropBoxPanel::dragMoveEvent(QDragMoveEvent* event) {
    if (m_hovering.isEmpty())
        return;
    event->acceptProposedAction();
}

void DropBoxPanel::dragLeaveEvent(QDragLeaveEvent* event) {
    // Forgotten on leaving, so content that only passed over can't be added by a later drop.
    m_hovering.clear();
    m_targeted = false;
    update();
    QWidget::dragLeaveEvent(event);
}

// Ends the highlight itself, because no leave event follows a drop. True only when something was
// handed to the controller.
bool DropBoxPanel::drop(const QMimeData& data) {
    m_targeted = false;
    update();
    const QList<ShelfIncoming> incoming = incomingOf(data);
    if (incoming.isEmpty() || !m_controller)
        return false;
    m_controller->add(incoming);
    return true;
}

void DropBoxPanel::dropEvent(QDropEvent* event) {
    // Some sources (seen with Qt's own under Xvfb) no longer answer for their data at the drop; what
    // they offered while hovering is the same drag.
    const QList<ShelfIncoming> hovered = std::exchange(m_hovering, {});
    // The data at the drop comes first and the remembered content is used only when that gives
    // nothing, so one drop isn't added twice.
    if (drop(*event->mimeData())) {
        event->acceptProposedAction();
    } else if (!hovered.isEmpty() && m_controller) {
        m_controller->add(hovered);
        event->acceptProposedAction();
    } else {
        // Tells the source that nothing was taken.
        event->ignore();
    }
}

void DropBoxPanel::mousePressEvent(QMouseEvent* event) {
    m_pressedAt = event->position().toPoint();
    // An empty box has nothing to drag out, so a press in its drop area moves the window like the
    // rest of the background.
    m_pressedOnStack = stackArea().contains(event->position()) && m_controller && !m_controller->items().isEmpty();
    // Anywhere else the background moves the window.
    if (!m_pressedOnStack && event->button() == Qt::LeftButton && windowHandle())
        windowHandle()->startSystemMove();
}

void DropBoxPanel::mouseMoveEvent(QMouseEvent* event) {
    // Small movements during a click stay below the system's drag distance and start nothing.
    if (!m_pressedOnStack || !m_controller || !(event->buttons() & Qt::LeftButton)
        || (event->position().toPoint() - m_pressedAt).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared before the drag runs, so further moves of the same press can't start a second one.
    m_pressedOnStack = false;
    // The list as it is when the drag starts. Removal later uses these ids, so items added while
    // the drag runs stay in the box.
    const QList<DropBoxItem> items = m_controller->items();
    // The panel is named as the source, which is what dragEnterEvent compares to recognise its own
    // stack.
    auto* drag = new QDrag(this);
    drag->setMimeData(dragData(items));
    // Only copy and link are offered, not move, so a target isn't invited to take the original
    // files away. exec returns once the drag has ended.
    const Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
    // Dropped elsewhere: the items leave the box when the preference says so.
    if (done != Qt::IgnoreAction && m_controller && m_controller->preferences().removesAfterDragOut) {
        QSet<QUuid> ids;
        for (const DropBoxItem& item : items)
            ids.insert(item.id);
        m_controller->remove(ids);
    }
}

void DropBoxPanel::askToEmpty() {
    if (!m_controller)
        return;
    const qsizetype count = m_controller->items().size();
    // Nothing can be lost from an empty box, so it closes without a question.
    if (count == 0) {
        m_controller->close();
        return;
    }
    // A second click while the question is open doesn't put up another.
    if (emptyQuestion())
        return;
    // What is left in the box is let go only when the user says so.
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Empty the Drop Box?"),
                                count == 1 ? QStringLiteral("1 item is still in the Drop Box.")
                                           : QStringLiteral("%1 items are still in the Drop Box.").arg(count),
                                QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("dropBoxEmptyQuestion"));
    box->setInformativeText(QStringLiteral("Emptying lets them go. Files on disk stay where they are."));
    QPushButton* empty = box->addButton(QStringLiteral("Empty"), QMessageBox::DestructiveRole);
    box->addButton(QStringLiteral("Keep Them"), QMessageBox::RejectRole);
    // The box is shown without waiting, so it must outlive this method and deletes itself when
    // closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    m_emptyQuestion = box;
    connect(box, &QMessageBox::buttonClicked, this, [this, empty](QAbstractButton* clicked) {
        // Only the Empty button empties the box; every other answer leaves the items alone.
        if (clicked == empty && m_controller)
            m_controller->close();
    });
    // Returns at once; the answer arrives later through buttonClicked.
    box->open();
}

} // namespace talvorn
