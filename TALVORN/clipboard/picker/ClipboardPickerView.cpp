#include "TALVORN/clipboard/picker/ClipboardPickerView.h"

#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "TALVORN/clipboard/picker/ClipboardPickerController.h"
#include "TALVORN/clipboard/store/ClipboardPayload.h"
#include "TALVORN/clipboard/store/ClipboardText.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// A row shows one line of the panel's width and the preview five: a few hundred characters at most.
// Laying out the rest of long texts, for every row, cost the panel's opening a hundred milliseconds
// and more of nothing anyone sees.
constexpr qsizetype rowCharacterLimit = 200;
constexpr qsizetype previewCharacterLimit = 1'000;

QString cutForDisplay(QString text, qsizetype limit) {
    if (text.size() <= limit)
        return text;
    // A surrogate pair stays whole.
    text.truncate(text.at(limit).isLowSurrogate() ? limit - 1 : limit);
    return text;
}

int characterCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

} // namespace

ClipboardPickerView::ClipboardPickerView(ClipboardPickerController& picker, QWidget* parent)
    : QWidget(parent)
    , m_picker(picker)
    , m_search(new QLineEdit(this))
    , m_historyOff(new QLabel(tr("History off"), this))
    , m_list(new QListWidget(this))
    , m_preview(new QLabel(this))
    , m_details(new QLabel(this))
    , m_empty(new QLabel(this)) {
    setFixedSize(ClipboardPickerController::panelSize);
    auto* layout = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    m_search->setPlaceholderText(QStringLiteral("Search the clipboard"));
    m_search->setAccessibleName(QStringLiteral("Search the clipboard"));
    m_search->setClearButtonEnabled(true);
    header->addWidget(m_search);
    header->addWidget(m_historyOff);
    layout->addLayout(header);
    // Every row is one line of the same height: only the first is measured.
    m_list->setUniformItemSizes(true);
    layout->addWidget(m_list, 1);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    layout->addWidget(m_empty, 1);
    m_preview->setWordWrap(true);
    m_preview->setTextInteractionFlags(Qt::NoTextInteraction);
    m_preview->setMaximumHeight(110);
    m_preview->setFont(QFont(QStringLiteral("monospace")));
    layout->addWidget(m_preview);
    m_details->setStyleSheet(QStringLiteral("color: gray; font-size: 11px"));
    layout->addWidget(m_details);
    auto* hints = new QLabel(QStringLiteral("Return Paste   Alt+Return Plain   Shift+Return Copy   Ctrl+P Pin   Ctrl+Backspace Delete"), this);
    hints->setStyleSheet(QStringLiteral("color: gray; font-size: 11px"));
    layout->addWidget(hints);

    m_search->installEventFilter(this);
    m_list->installEventFilter(this);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) { m_picker.setQuery(text); });
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const QList<ClipboardEntry> list = m_picker.results();
        const int row = m_list->row(item);
        if (row >= 0 && row < list.size())
            m_picker.choose(list[row], ClipboardPickerController::Choice::paste);
    });
    connect(m_list, &QListWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const int row = m_list->row(m_list->itemAt(at));
        const QList<ClipboardEntry> list = m_picker.results();
        if (row < 0 || row >= list.size())
            return;
        const ClipboardEntry entry = list[row];
        QMenu menu(this);
        using Choice = ClipboardPickerController::Choice;
        menu.addAction(QStringLiteral("Paste"), this, [this, entry] { m_picker.choose(entry, Choice::paste); });
        if (entry.payload.asText() || entry.payload.asLink())
            menu.addAction(QStringLiteral("Paste as Plain Text"), this, [this, entry] { m_picker.choose(entry, Choice::plain); });
        menu.addAction(QStringLiteral("Copy"), this, [this, entry] { m_picker.choose(entry, Choice::copy); });
        menu.addSeparator();
        menu.addAction(entry.isFavorite() ? QStringLiteral("Unpin") : QStringLiteral("Pin"), this,
                       [this, entry] { m_picker.togglePin(entry); });
        menu.addAction(QStringLiteral("Delete"), this, [this, entry] { m_picker.deleteEntry(entry); });
        menu.exec(m_list->viewport()->mapToGlobal(at));
    });
    connect(&m_picker, &ClipboardPickerController::queryChanged, this, &ClipboardPickerView::refresh);
    connect(&m_picker, &ClipboardPickerController::selectionChanged, this, &ClipboardPickerView::showSelection);
    connect(&m_picker, &ClipboardPickerController::focusTokenChanged, this, [this] {
        m_search->setText(m_picker.query());
        m_search->setFocus();
        refresh();
    });
    connect(&m_picker.clipboard(), &ClipboardController::libraryChanged, this, &ClipboardPickerView::refresh);
    connect(&m_picker.clipboard(), &ClipboardController::isMonitoringChanged, this, &ClipboardPickerView::refresh);
    refresh();
}

QString ClipboardPickerView::rowTitle(const ClipboardEntry& entry) {
    if (const QString* text = entry.payload.asText())
        return ClipboardText::trimmed(*text).replace(QLatin1Char('\n'), QStringLiteral(" ⏎ "));
    if (const QUrl* link = entry.payload.asLink())
        return ClipboardPayload::linkText(*link);
    return entry.title;
}

QString ClipboardPickerView::recordDetails(const ClipboardEntry& entry) {
    QStringList parts;
    if (const QString* text = entry.payload.asText())
        parts.append(QLocale().toString(characterCount(*text)) + QStringLiteral(" characters"));
    else if (const QUrl* link = entry.payload.asLink())
        parts.append(link->host().isEmpty() ? QStringLiteral("Link") : link->host());
    else if (const ClipboardImage* image = entry.payload.asImage())
        parts.append(QStringLiteral("%1 × %2").arg(image->width).arg(image->height));
    else if (const auto* files = entry.payload.asFiles())
        parts.append(QStringLiteral("%1 file%2").arg(files->size()).arg(files->size() == 1 ? QString() : QStringLiteral("s")));
    if (entry.context)
        parts.append(QStringLiteral("from ") + entry.context->frontmostName);
    return parts.join(QStringLiteral(" · "));
}

void ClipboardPickerView::refresh() {
    const QList<ClipboardEntry> list = m_picker.results();
    m_historyOff->setVisible(!m_picker.clipboard().isMonitoring());
    m_list->clear();
    for (qsizetype i = 0; i < list.size(); ++i) {
        QString line = cutForDisplay(rowTitle(list[i]), rowCharacterLimit);
        if (list[i].isFavorite())
            line = QStringLiteral("📌 ") + line;
        if (i < 9)
            line += QStringLiteral("    Ctrl+%1").arg(i + 1);
        m_list->addItem(line);
    }
    const bool empty = list.isEmpty();
    m_list->setVisible(!empty);
    m_preview->setVisible(!empty);
    m_details->setVisible(!empty);
    m_empty->setVisible(empty);
    if (empty)
        m_empty->setText(!m_picker.query().isEmpty()       ? QStringLiteral("Nothing matches “%1”.").arg(m_picker.query())
                         : m_picker.clipboard().isMonitoring() ? QStringLiteral("Nothing copied yet.")
                                                               : QStringLiteral("Clipboard history is off."));
    showSelection();
}

void ClipboardPickerView::showSelection() {
    const auto entry = m_picker.selectedEntry();
    if (!entry)
        return;
    const QList<ClipboardEntry> list = m_picker.results();
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].id == entry->id) {
            m_list->setCurrentRow(int(i));
            m_list->scrollToItem(m_list->item(int(i)));
        }
    QString preview;
    if (const QString* text = entry->payload.asText())
        preview = text->section(QLatin1Char('\n'), 0, 4);
    else if (const QUrl* link = entry->payload.asLink())
        preview = ClipboardPayload::linkText(*link);
    else if (const auto* files = entry->payload.asFiles()) {
        QStringList paths;
        for (const ShelfFileReference& reference : *files)
            paths.append(reference.lastKnownPath);
        preview = paths.mid(0, 4).join(QLatin1Char('\n'));
    } else {
        preview = entry->title;
    }
    m_preview->setText(cutForDisplay(preview, previewCharacterLimit));
    m_details->setText(recordDetails(*entry));
}

bool ClipboardPickerView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (m_picker.handleKey(key->key(), key->modifiers()))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace talvorn
