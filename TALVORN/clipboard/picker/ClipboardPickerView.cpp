#include "TALVORN/clipboard/picker/ClipboardPickerView.h"

#include "TALVORN/clipboard/cleanpaste/CleanPastePageV2.h"
#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "TALVORN/clipboard/picker/ClipboardPickerController.h"
#include "TALVORN/clipboard/sheets/ClipboardPictureLoader.h"
#include "TALVORN/clipboard/store/ClipboardDate.h"
#include "TALVORN/clipboard/store/ClipboardPayload.h"
#include "TALVORN/clipboard/store/ClipboardText.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/shortcuts/TextLength.h"

#include <QDateTime>
#include <QFile>
#include <QFutureWatcher>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// A row shows one line of the panel's width and the preview five: a few hundred characters at most.
// Laying out the rest of long texts, for every row, cost the panel's opening a hundred milliseconds
// and more of nothing anyone sees.
constexpr qsizetype rowCharacterLimit = 200;
constexpr qsizetype previewCharacterLimit = 1'000;
constexpr QSize kindMarkSize{22, 18};
constexpr int rowHeight = 30;
constexpr int previewPictureHeight = 110;

QString cutForDisplay(QString text, qsizetype limit) {
    if (text.size() <= limit)
        return text;
    // A surrogate pair stays whole.
    text.truncate(text.at(limit).isLowSurrogate() ? limit - 1 : limit);
    return text;
}

bool isDark(const QWidget& widget) {
    return widget.palette().color(QPalette::Window).lightness() < 128;
}

QPixmap roundedPicture(const QImage& image, QSize size, qreal radius, bool fill) {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), size), radius, radius);
    painter.setClipPath(clip);
    const QImage scaled =
        image.scaled(size, fill ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio, Qt::SmoothTransformation);
    painter.drawImage(QPointF((size.width() - scaled.width()) / 2.0, (size.height() - scaled.height()) / 2.0), scaled);
    return pixmap;
}

// One record of the list, as PickerRow draws it: kind mark or thumbnail, title, pin, application
// icon, quick number; the selected row on a rounded gradient of the tint.
class PickerRowDelegate final : public QStyledItemDelegate {
public:
    PickerRowDelegate(QColor tint, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_tint(std::move(tint)) {}

    // No width of its own: a row spans the list, which draws every row across its viewport. A row as
    // wide as the list was measured at made the list wider than its viewport (by the vertical scroll
    // bar that appears with more rows), and a horizontal scroll bar showed.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return QSize(1, KitFont::textLength(rowHeight)); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        const QRectF row = QRectF(option.rect).adjusted(2, 1, -2, -1);
        if (selected) {
            QLinearGradient gradient(row.topLeft(), row.bottomLeft());
            gradient.setColorAt(0, m_tint.lighter(112));
            gradient.setColorAt(1, m_tint);
            painter->setPen(Qt::NoPen);
            painter->setBrush(gradient);
            painter->drawRoundedRect(row, 8, 8);
        }
        const QColor primary = selected ? QColor(Qt::white) : option.palette.color(QPalette::Text);
        const QColor secondary = selected ? QColor(255, 255, 255, 217) : option.palette.color(QPalette::PlaceholderText);
        qreal x = row.left() + 8;
        const qreal middle = row.center().y();

        // Kind mark.
        const QRectF mark(x, middle - kindMarkSize.height() / 2.0, kindMarkSize.width(), kindMarkSize.height());
        const QVariant thumbnail = index.data(ClipboardPickerView::thumbnailRole);
        if (thumbnail.canConvert<QImage>() && !thumbnail.value<QImage>().isNull())
            painter->drawPixmap(mark.topLeft(), roundedPicture(thumbnail.value<QImage>(), kindMarkSize, 4, true));
        else
            KitSymbols::paint(*painter, mark, index.data(ClipboardPickerView::symbolRole).toString(), 15,
                              selected ? QColor(Qt::white) : m_tint);
        x = mark.right() + 8;

        // From the right: quick number, application icon, pin.
        qreal right = row.right() - 8;
        const int number = index.data(ClipboardPickerView::numberRole).toInt();
        if (number > 0) {
            QFont font = option.font;
            font.setPixelSize(KitFont::make(11, QFont::Normal).pixelSize());
            font.setStyleHint(QFont::Monospace);
            painter->setFont(font);
            painter->setPen(secondary);
            const QString text = QStringLiteral("Ctrl+%1").arg(number);
            const qreal width = QFontMetricsF(font).horizontalAdvance(text);
            painter->drawText(QRectF(right - width, row.top(), width, row.height()), Qt::AlignVCenter | Qt::AlignRight, text);
            right -= width + 6;
        }
        const QVariant icon = index.data(ClipboardPickerView::applicationIconRole);
        if (icon.canConvert<QIcon>() && !icon.value<QIcon>().isNull()) {
            painter->setOpacity(0.9);
            icon.value<QIcon>().paint(painter, QRectF(right - 15, middle - 7.5, 15, 15).toRect());
            painter->setOpacity(1);
            right -= 15 + 6;
        }
        if (index.data(ClipboardPickerView::favoriteRole).toBool()) {
            const QColor pin = selected ? QColor(255, 255, 255, 217) : m_tint;
            KitSymbols::paint(*painter, QRectF(right - 13, middle - 6.5, 13, 13), QStringLiteral("pin.fill"), 12, pin);
            right -= 13 + 6;
        }

        // Title, cut at the end.
        QFont font = option.font;
        font.setPixelSize(KitFont::make(13, QFont::Normal).pixelSize());
        painter->setFont(font);
        painter->setPen(primary);
        const QRectF titleRect(x, row.top(), std::max<qreal>(0, right - x), row.height());
        const QString title = QFontMetricsF(font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                             titleRect.width());
        painter->drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft, title);
        painter->restore();
    }

private:
    QColor m_tint;
};

QLabel* keyPlate(const QString& key, QWidget* parent) {
    auto* plate = new QLabel(key, parent);
    plate->setStyleSheet(QStringLiteral("border: 1px solid rgba(128,128,128,0.45); border-radius: 4px; "
                                        "padding: 0px 3px; font-size: %1px")
                             .arg(KitFont::make(10, QFont::Normal).pixelSize()));
    // A plate keeps its whole key rather than being squeezed; measured with its style applied.
    plate->ensurePolished();
    plate->setMinimumWidth(plate->sizeHint().width());
    return plate;
}

} // namespace

ClipboardPickerView::ClipboardPickerView(ClipboardPickerController& picker, QWidget* parent)
    : QWidget(parent)
    , m_picker(picker)
    , m_tint(tint(isDark(*this)))
    , m_search(new QLineEdit(this))
    , m_historyOff(new QLabel(tr("History off"), this))
    , m_list(new QListWidget(this))
    , m_previewStrip(new QWidget(this))
    , m_preview(new QLabel(m_previewStrip))
    , m_previewPicture(new QLabel(m_previewStrip))
    , m_details(new QLabel(m_previewStrip))
    , m_emptyState(new QWidget(this))
    , m_emptySymbol(new QLabel(m_emptyState))
    , m_empty(new QLabel(m_emptyState))
    , m_turnOn(new QPushButton(QStringLiteral("Turn On History"), m_emptyState)) {
    setFixedSize(ClipboardPickerController::shownPanelSize());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 10, 12, 10);
    auto* glass = new QLabel(this);
    glass->setPixmap(KitSymbols::pixmap(QStringLiteral("magnifyingglass"), 15, palette().color(QPalette::PlaceholderText),
                                        devicePixelRatioF()));
    header->addWidget(glass);
    m_search->setPlaceholderText(QStringLiteral("Search the clipboard"));
    m_search->setAccessibleName(QStringLiteral("Search the clipboard"));
    m_search->setFrame(false);
    m_search->setClearButtonEnabled(true);
    header->addWidget(m_search, 1);
    m_historyOff->setStyleSheet(QStringLiteral("background: rgba(128,128,128,0.18); border-radius: 8px; padding: 1px 8px; "
                                               "font-size: %1px")
                                    .arg(KitFont::make(11, QFont::Normal).pixelSize()));
    header->addWidget(m_historyOff);
    layout->addLayout(header);
    const auto divider = [this] {
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setStyleSheet(QStringLiteral("color: rgba(128,128,128,0.3)"));
        return line;
    };
    layout->addWidget(divider());

    m_list->setAccessibleName(QStringLiteral("Clipboard history"));
    // Every row is one line of the same height: only the first is measured.
    m_list->setUniformItemSizes(true);
    // Titles are cut to the row; nothing to scroll to sideways.
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setItemDelegate(new PickerRowDelegate(m_tint, m_list));
    m_list->setMouseTracking(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(m_list, 1);

    auto* emptyLayout = new QVBoxLayout(m_emptyState);
    emptyLayout->addStretch(1);
    m_emptySymbol->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(m_emptySymbol);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    emptyLayout->addWidget(m_empty);
    emptyLayout->addWidget(m_turnOn, 0, Qt::AlignHCenter);
    emptyLayout->addStretch(1);
    layout->addWidget(m_emptyState, 1);

    // The preview strip, on a faint tint of the text colour.
    QColor faint = palette().color(QPalette::Text);
    faint.setAlphaF(0.04f);
    m_previewStrip->setAutoFillBackground(true);
    QPalette stripPalette = m_previewStrip->palette();
    stripPalette.setColor(QPalette::Window, faint);
    m_previewStrip->setPalette(stripPalette);
    auto* previewLayout = new QVBoxLayout(m_previewStrip);
    previewLayout->setContentsMargins(12, 8, 12, 8);
    previewLayout->setSpacing(4);
    m_preview->setWordWrap(true);
    m_preview->setTextInteractionFlags(Qt::NoTextInteraction);
    m_preview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(KitFont::make(12, QFont::Normal).pixelSize());
    m_preview->setFont(mono);
    m_preview->setMaximumHeight(QFontMetrics(mono).lineSpacing() * 5 + 2);
    previewLayout->addWidget(m_preview);
    m_previewPicture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    previewLayout->addWidget(m_previewPicture);
    m_details->setStyleSheet(QStringLiteral("color: gray; font-size: %1px").arg(KitFont::make(11, QFont::Normal).pixelSize()));
    previewLayout->addWidget(m_details);
    layout->addWidget(divider());
    layout->addWidget(m_previewStrip);
    layout->addWidget(divider());

    // Two lines: the five keys with their words are wider than the panel, and a squeezed line drew
    // the words under the keys.
    auto* hints = new QVBoxLayout;
    hints->setContentsMargins(10, 6, 10, 8);
    hints->setSpacing(4);
    const std::pair<const char*, const char*> pairs[] = {
        {"Return", "Paste"}, {"Alt+Return", "Plain"}, {"Shift+Return", "Copy"}, {"Ctrl+P", "Pin"}, {"Ctrl+Backspace", "Delete"}};
    QHBoxLayout* line = nullptr;
    for (qsizetype i = 0; i < qsizetype(std::size(pairs)); ++i) {
        if (i == 0 || i == 3) {
            if (line)
                line->addStretch(1);
            line = new QHBoxLayout;
            line->setSpacing(3);
            hints->addLayout(line);
        }
        const auto& [key, label] = pairs[i];
        line->addWidget(keyPlate(QString::fromUtf8(key), this));
        auto* text = new QLabel(QString::fromUtf8(label), this);
        text->setStyleSheet(QStringLiteral("color: gray; font-size: %1px").arg(KitFont::make(10, QFont::Normal).pixelSize()));
        text->ensurePolished();
        text->setMinimumWidth(text->sizeHint().width());
        line->addWidget(text);
        line->addSpacing(8);
    }
    line->addStretch(1);
    layout->addLayout(hints);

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
    // The pointer entering a row selects it; leaving changes nothing.
    connect(m_list, &QListWidget::itemEntered, this, [this](QListWidgetItem* item) {
        const int row = m_list->row(item);
        if (row >= 0)
            m_picker.setSelection(row);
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
    connect(m_turnOn, &QPushButton::clicked, this, [this] { m_picker.clipboard().startMonitoring(true); });
    connect(&m_picker, &ClipboardPickerController::queryChanged, this, &ClipboardPickerView::refresh);
    connect(&m_picker, &ClipboardPickerController::selectionChanged, this, &ClipboardPickerView::showSelection);
    connect(&m_picker, &ClipboardPickerController::focusTokenChanged, this, [this] {
        m_search->setText(m_picker.query());
        m_search->setFocus();
        refresh();
    });
    connect(&m_picker.clipboard(), &ClipboardController::libraryChanged, this, &ClipboardPickerView::refresh);
    connect(&m_picker.clipboard(), &ClipboardController::isMonitoringChanged, this, &ClipboardPickerView::refresh);
    connect(&m_picker.clipboard(), &ClipboardController::phaseChanged, this, &ClipboardPickerView::refresh);
    refresh();
}

QColor ClipboardPickerView::tint(bool dark) {
    return dark ? QColor(0x9D, 0x88, 0xFF) : QColor(0x73, 0x57, 0xE8);
}

QString ClipboardPickerView::rowTitle(const ClipboardEntry& entry) {
    if (const QString* text = entry.payload.asText())
        return ClipboardText::trimmed(*text).replace(QLatin1Char('\n'), QStringLiteral(" ⏎ "));
    if (const QUrl* link = entry.payload.asLink())
        return ClipboardPayload::linkText(*link);
    return entry.title;
}

QString ClipboardPickerView::kindSymbol(const ClipboardEntry& entry) {
    if (entry.payload.asText())
        return QStringLiteral("text.alignleft");
    if (entry.payload.asLink())
        return QStringLiteral("link");
    if (entry.payload.asImage())
        return QStringLiteral("photo");
    return QStringLiteral("doc");
}

QString ClipboardPickerView::recordDetails(const ClipboardEntry& entry, std::optional<double> now) {
    QStringList parts;
    if (const QString* text = entry.payload.asText())
        parts.append(QLocale().toString(userPerceivedLength(*text)) + QStringLiteral(" characters"));
    else if (const QUrl* link = entry.payload.asLink())
        parts.append(link->host().isEmpty() ? QStringLiteral("Link") : link->host());
    else if (const ClipboardImage* image = entry.payload.asImage())
        parts.append(QStringLiteral("%1 × %2").arg(image->width).arg(image->height));
    else if (const auto* files = entry.payload.asFiles())
        parts.append(QStringLiteral("%1 file%2").arg(files->size()).arg(files->size() == 1 ? QString() : QStringLiteral("s")));
    if (entry.context)
        parts.append(QStringLiteral("from ") + entry.context->shownName());
    const auto moment = [](double seconds) {
        return QDateTime::fromMSecsSinceEpoch(qint64(ClipboardDate::toUnix(seconds) * 1000.0)).toLocalTime();
    };
    parts.append(CleanPastePageV2::relativeTime(moment(entry.createdAt), moment(now.value_or(ClipboardDate::now()))));
    return parts.join(QStringLiteral(" · "));
}

std::optional<QIcon> ClipboardPickerView::cachedApplicationIcon(const QString& applicationID) {
    // Process-wide and never emptied: each id costs one lookup per run, misses included.
    static QHash<QString, QIcon> icons;
    static QSet<QString> missing;
    if (applicationID.isEmpty())
        return std::nullopt;
    if (const auto found = icons.constFind(applicationID); found != icons.constEnd())
        return *found;
    if (missing.contains(applicationID))
        return std::nullopt;
    const QString entry = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, applicationID + QStringLiteral(".desktop"));
    QIcon icon;
    if (!entry.isEmpty()) {
        // Only the desktop entry's own group; a desktop file is plain enough for QSettings' ini reader
        // for this one key.
        QSettings desktop(entry, QSettings::IniFormat);
        const QString name = desktop.value(QStringLiteral("Desktop Entry/Icon")).toString();
        if (!name.isEmpty())
            icon = name.startsWith(QLatin1Char('/')) ? QIcon(name) : QIcon::fromTheme(name);
    }
    if (icon.isNull()) {
        missing.insert(applicationID);
        return std::nullopt;
    }
    icon = QIcon(icon.pixmap(32, 32));
    icons.insert(applicationID, icon);
    return icon;
}

void ClipboardPickerView::refresh() {
    const QList<ClipboardEntry> list = m_picker.results();
    m_historyOff->setVisible(!m_picker.clipboard().isMonitoring());
    m_list->clear();
    for (qsizetype i = 0; i < list.size(); ++i) {
        const ClipboardEntry& entry = list[i];
        auto* item = new QListWidgetItem(cutForDisplay(rowTitle(entry), rowCharacterLimit));
        item->setData(idRole, entry.id.toString());
        item->setData(symbolRole, kindSymbol(entry));
        item->setData(numberRole, i < 9 ? int(i + 1) : 0);
        item->setData(favoriteRole, entry.isFavorite());
        if (entry.context)
            if (const auto icon = cachedApplicationIcon(entry.context->frontmostBundleID))
                item->setData(applicationIconRole, *icon);
        if (const ClipboardImage* image = entry.payload.asImage()) {
            if (const auto cached = ClipboardPictureLoader::cachedThumbnail(image->digest))
                item->setData(thumbnailRole, *cached);
            else
                loadThumbnail(entry);
        }
        m_list->addItem(item);
    }
    const bool empty = list.isEmpty();
    m_list->setVisible(!empty);
    m_previewStrip->setVisible(!empty);
    m_emptyState->setVisible(empty);
    if (empty) {
        const bool querying = !m_picker.query().isEmpty();
        m_emptySymbol->setPixmap(KitSymbols::pixmap(querying ? QStringLiteral("magnifyingglass") : QStringLiteral("doc.on.clipboard"),
                                                    28, palette().color(QPalette::PlaceholderText), devicePixelRatioF()));
        const bool off = !querying && !m_picker.clipboard().isMonitoring();
        m_empty->setText(querying                                 ? QStringLiteral("Nothing matches “%1”.").arg(m_picker.query())
                         : m_picker.clipboard().isMonitoring() ? QStringLiteral("Nothing copied yet.")
                                                               : QStringLiteral("Clipboard history is off."));
        m_turnOn->setVisible(off);
        m_turnOn->setEnabled(m_picker.clipboard().isReady());
    }
    showSelection();
}

void ClipboardPickerView::loadThumbnail(const ClipboardEntry& entry) {
    const ClipboardImage image = *entry.payload.asImage();
    auto* watcher = new QFutureWatcher<std::optional<QImage>>(this);
    const QString id = entry.id.toString();
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, id] {
        watcher->deleteLater();
        const auto picture = watcher->future().resultCount() > 0 ? watcher->result() : std::nullopt;
        // A picture that cannot be loaded leaves the kind symbol in its row.
        if (!picture)
            return;
        for (int row = 0; row < m_list->count(); ++row)
            if (m_list->item(row)->data(idRole).toString() == id)
                m_list->item(row)->setData(thumbnailRole, *picture);
    });
    watcher->setFuture(ClipboardPictureLoader::loadThumbnail(image));
}

void ClipboardPickerView::showPreviewPicture(const ClipboardEntry& entry) {
    const ClipboardImage image = *entry.payload.asImage();
    if (m_previewDigest == image.digest)
        return;
    m_previewDigest = image.digest;
    // Nothing while it loads or when it cannot be loaded.
    m_previewPicture->clear();
    auto* watcher = new QFutureWatcher<std::optional<QImage>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, digest = image.digest] {
        watcher->deleteLater();
        const auto picture = watcher->future().resultCount() > 0 ? watcher->result() : std::nullopt;
        if (!picture || picture->isNull() || m_previewDigest != digest)
            return;
        const int width = m_previewStrip->width() - 24;
        const QSize size = picture->size().scaled(QSize(width, previewPictureHeight), Qt::KeepAspectRatio);
        m_previewPicture->setPixmap(roundedPicture(*picture, size, 8, false));
        // The strip grows to the picture now, not at the next layout pass.
        m_previewStrip->layout()->invalidate();
        m_previewStrip->layout()->activate();
        layout()->invalidate();
        layout()->activate();
    });
    watcher->setFuture(ClipboardPictureLoader::loadImage(image));
}

void ClipboardPickerView::showSelection() {
    const auto entry = m_picker.selectedEntry();
    if (!entry)
        return;
    for (int row = 0; row < m_list->count(); ++row)
        if (m_list->item(row)->data(idRole).toString() == entry->id.toString()) {
            m_list->setCurrentRow(row);
            m_list->scrollToItem(m_list->item(row));
        }
    QString preview;
    const bool picture = entry->payload.asImage() != nullptr;
    if (const QString* text = entry->payload.asText())
        preview = text->section(QLatin1Char('\n'), 0, 4);
    else if (const QUrl* link = entry->payload.asLink())
        preview = ClipboardPayload::linkText(*link);
    else if (const auto* files = entry->payload.asFiles()) {
        QStringList paths;
        for (const ShelfFileReference& reference : *files)
            paths.append(reference.lastKnownPath);
        preview = paths.mid(0, 4).join(QLatin1Char('\n'));
    }
    m_preview->setVisible(!picture);
    m_previewPicture->setVisible(picture);
    if (picture) {
        showPreviewPicture(*entry);
    } else {
        m_previewDigest.clear();
        m_preview->setText(cutForDisplay(preview, previewCharacterLimit));
    }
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
