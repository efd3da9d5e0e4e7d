/*
 * Shows the library's first few captures as a row of cards with a picture, a name, an age and
 * chips to copy or show the file. When the library reports a change, the section matches its cards
 * to the new items by path, so existing cards are reused and only new ones are built. Each card
 * has its thumbnail decoded on a worker thread and takes the result back on the main thread, where
 * a request number tells a current answer from an outdated one. Copying and revealing are done by
 * functions the owner passes in; the copy function answers through a callback, with an error text
 * if it failed.
 */
#include "TALVORN/shell/home/HomeRecent.h"

#include "TALVORN/capture/library/CaptureLibrary.h"
#include "TALVORN/kit/DSCard.h"
#include "TALVORN/kit/DSChip.h"
#include "TALVORN/kit/DSSectionHeader.h"
#include "TALVORN/kit/EqualGrid.h"
#include "TALVORN/kit/KitAnnouncement.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/QueuedContinuation.h"
#include "TALVORN/kit/ScaledPicture.h"
#include "platform/appearance/Appearance.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace talvorn {
namespace {

constexpr int pictureHeight = 96;
constexpr QSize thumbnailPoints(320, 200);
constexpr int widestRow = 880;

// Continuations come back through this object, made on the main thread and never destroyed: Qt asserts
// when a continuation's context is gone by the time the work ends.
QObject* continuationContext() {
    static QObject* const context = new QObject;
    return context;
}

// A thumbnail made off the main thread: the picture measured before it is decoded, decoded straight at
// the size shown. Recordings keep their symbol.
QImage makeThumbnail(const CaptureItem& item, QSize pixels) {
    // Runs on a worker thread, so it works on its own copy of the item and touches no widget. A
    // null image is the answer for anything that cannot or should not be decoded, and the card
    // then draws a symbol.
    if (item.kind != CaptureItem::Kind::image)
        return {};
    QImageReader reader(item.path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // The size comes back invalid when the reader cannot tell it. The limits are checked before
    // decoding, so a huge picture does not cost its full memory: 6000 by 4000 is exactly 24000000
    // pixels and passes, 6001 by 4000 does not.
    if (!size.isValid() || size.width() > 24000 || size.height() > 24000 ||
        static_cast<qint64>(size.width()) * size.height() > 24000000)
        return {};
    // The result covers the wanted size but is never larger than the original. For 640 by 400
    // wanted, a 1920 by 1080 picture is read at 711 by 400, while a 300 by 200 one would grow to
    // 640 by 426 and is held at 300 by 200.
    return ScaledPicture::read(reader, size.scaled(pixels, Qt::KeepAspectRatioByExpanding).boundedTo(size));
}

// Holds references to the card and to the card's thumbnail, so it must not outlive the card. It
// reads both at each paint, so after a change the card needs only to call update().
class PictureArea final : public QWidget {
public:
    explicit PictureArea(RecentCaptureCard& card, const QImage& thumbnail)
        : m_card(card)
        , m_thumbnail(thumbnail) {
        setFixedHeight(pictureHeight);
        setMinimumWidth(60);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 10, 10);
        painter.setClipPath(clip);
        const auto appearance = KitEnvironment::appearance(this);
        painter.fillRect(rect(), KitSystemColors::tertiaryLabel().withOpacity(0.12).resolve(appearance));
        if (!m_thumbnail.isNull()) {
            // The whole picture is fitted and centred, not cropped. In an area of 200 by 96, a 711
            // by 400 thumbnail is drawn about 171 by 96, starting about 15 from the left.
            const QSizeF drawn = QSizeF(m_thumbnail.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
            painter.drawImage(QRectF(QPointF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), drawn),
                              m_thumbnail);
            return;
        }
        // Reached for recordings, for pictures that were refused and for those still being
        // decoded.
        const QString symbol = m_card.item().kind == CaptureItem::Kind::video ? QStringLiteral("film")
                                                                              : QStringLiteral("photo");
        KitSymbols::paint(painter, QRectF(rect()), symbol, KitSymbols::sideForFont(20),
                          KitSystemColors::tertiaryLabel().resolve(appearance));
    }

private:
    RecentCaptureCard& m_card;
    const QImage& m_thumbnail;
};

} // namespace

RecentCaptureCard::RecentCaptureCard(const CaptureItem& item, RecentCaptureCopy copy,
                                     std::function<void(const CaptureItem&)> reveal, QWidget* parent)
    : QWidget(parent)
    , m_item(item)
    , m_copyAction(std::move(copy))
    , m_revealAction(std::move(reveal))
    , m_picture(new PictureArea(*this, m_thumbnail))
    , m_name(new KitText(QFileInfo(item.path).completeBaseName(), KitFont::make(13, QFont::DemiBold),
                         KitSystemColors::label()))
    , m_date(new KitText(relativeDate(item.date, QDateTime::currentDateTime()), KitFont::make(11, QFont::Normal),
                         KitSystemColors::secondaryLabel()))
    , m_copy(new DSChip(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), false))
    , m_reveal(new DSChip(QStringLiteral("Show"), QStringLiteral("magnifyingglass"), false))
    , m_copyFailure(new KitText(QString(), KitFont::make(11, QFont::Normal), KitSystemColors::red()))
    , m_copiedTimer(new QTimer(this)) {
    // One shot: it puts the "Copy" label back after a success. Starting it again while it runs
    // begins the full interval anew.
    m_copiedTimer->setSingleShot(true);
    m_copiedTimer->setInterval(copiedMilliseconds);
    connect(m_copiedTimer, &QTimer::timeout, this, [this] { setCopied(false); });
    m_copy->setOneShot(true);
    m_reveal->setOneShot(true);
    m_copy->setToolTip(QStringLiteral("Copy this capture to paste it anywhere"));
    m_reveal->setToolTip(QStringLiteral("Show in the file manager"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(m_picture);
    column->addWidget(m_name);
    column->addWidget(m_date);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(5);
    chips->addWidget(m_copy);
    chips->addWidget(m_reveal);
    chips->addStretch(1);
    column->addLayout(chips);
    m_copyFailure->setObjectName(QStringLiteral("recentCaptureCopyFailure"));
    m_copyFailure->hide();
    column->addWidget(m_copyFailure);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new DSCard(content, 12));
    setAccessibleName(QFileInfo(item.path).completeBaseName() + QStringLiteral(", ") + m_date->text());
    // Every card has the same two chips: a reader hears which capture each acts on.
    m_copy->setAccessibleName(m_name->text() + QStringLiteral(", Copy"));
    m_reveal->setAccessibleName(m_name->text() + QStringLiteral(", Show"));

    // The old failure is cleared first, so a message on the card belongs to the latest attempt.
    // Without a copy function the chip just returns to its resting label.
    connect(m_copy, &DSChip::clicked, this, [this] {
        showCopyFailure(QString());
        if (!m_copyAction)
            return setCopied(false);
        // The answer may arrive after the card has been removed, so it goes through a guarded
        // pointer and is dropped if the card is gone.
        m_copyAction(m_item, [self = QPointer<RecentCaptureCard>(this)](std::expected<void, QString> copied) {
            if (!self)
                return;
            self->setCopied(copied.has_value());
            self->showCopyFailure(copied ? QString() : copied.error());
        });
    });
    connect(m_reveal, &DSChip::clicked, this, [this] {
        if (m_revealAction)
            m_revealAction(m_item);
    });
    loadThumbnail();
}

// An equal item returns early and so costs no decoding. Otherwise the old picture stays on show
// until the new one is ready.
void RecentCaptureCard::setItem(const CaptureItem& item) {
    if (item == m_item)
        return;
    m_item = item;
    m_name->setText(QFileInfo(item.path).completeBaseName());
    m_date->setText(relativeDate(item.date, QDateTime::currentDateTime()));
    loadThumbnail();
}

// Each call takes the next number, and an answer counts only if its number is still the latest: if
// request 1 finishes after request 2 has started, it is discarded. The size is in device pixels,
// so a scale of 1.5 asks for 480 by 300; 2 stands in for a ratio that is not positive.
void RecentCaptureCard::loadThumbnail() {
    const quint64 request = ++m_thumbnailRequest;
    const qreal scale = devicePixelRatioF() > 0 ? devicePixelRatioF() : 2.0;
    const QSize pixels(static_cast<int>(thumbnailPoints.width() * scale),
                       static_cast<int>(thumbnailPoints.height() * scale));
    QFuture<QImage> making = QtConcurrent::run([item = m_item, pixels] { return makeThumbnail(item, pixels); });
    // The guarded pointer is checked back on the main thread, where cards are destroyed, so the
    // card cannot vanish between the check and its use. A null image is stored too, which brings
    // the symbol back.
    thenQueued(making, continuationContext(), [self = QPointer<RecentCaptureCard>(this), request](QImage image) {
        // A card moved on to another capture drops the older answer.
        if (!self || request != self->m_thumbnailRequest)
            return;
        self->m_thumbnail = std::move(image);
        self->m_picture->update();
    });
}

// Success is announced and starts the timer, whose timeout calls this again with false. That path
// is silent and also serves a failed copy, ending an earlier "Copied" at once.
void RecentCaptureCard::setCopied(bool copied) {
    m_copy->setText(copied ? QStringLiteral("Copied") : QStringLiteral("Copy"));
    m_copy->setSymbol(copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"));
    if (copied) {
        KitAnnouncement::announce(this, QStringLiteral("Copied"));
        m_copiedTimer->start();
    } else {
        m_copiedTimer->stop();
    }
}

// isHidden() looks at the label's own flag, so a failure is still reported while the window around
// it is not on screen.
QString RecentCaptureCard::copyFailure() const { return m_copyFailure->isHidden() ? QString() : m_copyFailure->text(); }

// An empty message clears the text and hides the line, so it takes no room in the card.
void RecentCaptureCard::showCopyFailure(const QString& message) {
    m_copyFailure->setText(message);
    m_copyFailure->setAccessibleName(message);
    m_copyFailure->setVisible(!message.isEmpty());
    KitAnnouncement::announce(this, message);
}

// Depends only on its two arguments. Divisions round down: 59 seconds is "now", 90 seconds "1
// minute ago" and 7199 seconds "1 hour ago". A date up to 59 seconds ahead still reads "now",
// which absorbs small clock differences; from 60 on it is "in the future".
QString RecentCaptureCard::relativeDate(const QDateTime& date, const QDateTime& now) {
    const qint64 seconds = date.secsTo(now);
    if (seconds < 60)
        return seconds > -60 ? QStringLiteral("now") : QStringLiteral("in the future");
    const auto ago = [](qint64 count, const char* unit) {
        return QStringLiteral("%1 %2%3 ago").arg(count).arg(QLatin1String(unit)).arg(count == 1 ? "" : "s");
    };
    if (seconds < 3600)
        return ago(seconds / 60, "minute");
    if (seconds < 86400)
        return ago(seconds / 3600, "hour");
    // From a day on, calendar dates are compared instead of elapsed hours. From Monday 23:00 to
    // Wednesday 22:00 is 47 hours but two dates apart, so it reads "2 days ago", not "yesterday".
    const qint64 days = date.date().daysTo(now.date());
    if (days <= 1)
        return QStringLiteral("yesterday");
    if (days < 7)
        return ago(days, "day");
    // Days 7 to 30 give 1 to 4 weeks. Months count as 30 days, so 31 days is "1 month ago" and 364
    // days "12 months ago"; 365 starts the years.
    if (days < 31)
        return ago(days / 7, "week");
    if (days < 365)
        return ago(days / 30, "month");
    return ago(days / 365, "year");
}

HomeRecent::HomeRecent(CaptureLibrary& library, RecentCaptureCopy copy,
                       std::function<void(const CaptureItem&)> reveal, std::function<void()> showAll, QWidget* parent)
    : QWidget(parent)
    , m_library(&library)
    , m_copy(std::move(copy))
    , m_reveal(std::move(reveal))
    , m_header(new QWidget)
    , m_gridHost(new QWidget)
    , m_grid(new EqualGrid(190, 12, 4)) {
    setObjectName(QStringLiteral("homeRecent"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* header = new QHBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(new DSSectionHeader(QStringLiteral("Recent captures")), 1);
    // Without a function to call, the button is left out altogether.
    if (showAll) {
        auto* all = new KitBorderedButton(QStringLiteral("All Captures"));
        connect(all, &QAbstractButton::clicked, this, [showAll] { showAll(); });
        header->addWidget(all);
    }
    m_header->setMaximumWidth(widestRow);
    m_gridHost->setLayout(m_grid);
    m_gridHost->setMaximumWidth(widestRow);
    column->addWidget(m_header);
    column->addWidget(m_gridHost);
    column->addStretch(1); // given more height than it needs, the section stays at the top
    // Connected before the first refresh(), which shows the items the library holds already.
    connect(&library, &CaptureLibrary::itemsChanged, this, &HomeRecent::refresh);
    refresh();
}

// Read from the grid because `m_cards` is a hash and has no order; the grid gives the cards as
// they are shown.
QList<RecentCaptureCard*> HomeRecent::cards() const {
    QList<RecentCaptureCard*> shownCards;
    for (int i = 0; i < m_grid->count(); ++i)
        if (auto* card = qobject_cast<RecentCaptureCard*>(m_grid->itemAt(i)->widget()))
            shownCards.append(card);
    return shownCards;
}

// The library is asked to watch its folder when the section is shown, not when it is built, and
// asked again at each later showing.
void HomeRecent::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_library)
        m_library->watchFolder();
}

// With cards A, B and C and the new items D, A and B, the cards A and B are reused, D is built and
// C is removed. The grid is then filled again from the start, since reused cards may have changed
// places.
void HomeRecent::refresh() {
    const QList<CaptureItem> items = m_library ? m_library->items().mid(0, shown) : QList<CaptureItem>();
    // Cards are keyed by path and kept while their capture stays, so a thumbnail is not made again.
    QHash<QString, RecentCaptureCard*> kept;
    for (const CaptureItem& item : items) {
        // take() also removes the entry, so what is left in `m_cards` after the loop is the cards
        // whose captures are no longer shown. It gives null for a path without a card.
        RecentCaptureCard* card = m_cards.take(item.path);
        if (card)
            card->setItem(item);
        else
            card = new RecentCaptureCard(item, m_copy, m_reveal);
        kept.insert(item.path, card);
    }
    for (RecentCaptureCard* gone : std::as_const(m_cards)) {
        gone->hide();
        gone->deleteLater();
    }
    // This frees the layout's items only; the cards stay alive as children of the grid's host and
    // are added again below.
    while (m_grid->count() > 0)
        delete m_grid->takeAt(0);
    for (const CaptureItem& item : items)
        m_grid->addWidget(kept.value(item.path));
    // Replacing the hash drops the pointers to the removed cards before their deferred deletion
    // runs.
    m_cards = std::move(kept);
    // With no captures, the heading goes away together with the grid, so no empty section is left
    // on the page.
    m_header->setVisible(!items.isEmpty());
    m_gridHost->setVisible(!items.isEmpty());
}

} // namespace talvorn
