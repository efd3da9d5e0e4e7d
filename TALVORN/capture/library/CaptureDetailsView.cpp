/*
 * Builds the details page of one capture and keeps it in step with the library. The constructor
 * lays out the cards, wires the controls and calls refresh; after that, edits go to the library,
 * and its signals bring refresh back to redraw the star, collections, reminder and recognized
 * text. Notes and tags are left out of that redraw: they are loaded once and then travel only from
 * the fields to the library, through a delayed save. The preview and the text recognition share
 * one reader thread, which posts its results to the main thread, where the widgets are updated.
 */
#include "TALVORN/capture/library/CaptureDetailsView.h"

#include "TALVORN/capture/library/CaptureContentReaders.h"
#include "TALVORN/capture/library/CaptureLibrary.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/KitTextField.h"
#include "TALVORN/kit/V3Card.h"
#include "platform/appearance/Appearance.h"
#include "platform/notifications/Notifications.h"
#include "platform/pasteboard/Pasteboard.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QInputDialog>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvorn {
namespace {

// Returns a row without a parent, so the caller has to place it in a card. The stretch keeps the
// title at the left and pushes trailing, when given, to the right edge.
QWidget* cardHead(const QString& title, const QString& symbol, QWidget* trailing = nullptr) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* icon = new QLabel;
    icon->setPixmap(KitSymbols::pixmap(symbol, 14, KitSystemColors::secondaryLabel().resolve({}), 2));
    layout->addWidget(icon);
    layout->addWidget(new KitText(title, KitFont::make(13, QFont::DemiBold), KitSystemColors::label()));
    layout->addStretch(1);
    if (trailing)
        layout->addWidget(trailing);
    return row;
}

KitText* caption(const QString& text) {
    auto* label = new KitText(text, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
    label->setMaxLines(0);
    return label;
}

// Converts to local time first, so a date held in UTC reads as the user's own clock.
QString shortDate(const QDateTime& date) {
    return QLocale().toString(date.toLocalTime(), QLocale::ShortFormat);
}

// A picture scaled to fill the preview box, read off the main thread.
QImage previewOf(const CaptureItem& item, const QSize& box);

} // namespace

// Strict parsing rejects malformed text instead of repairing it, and both a host and an http or
// https scheme are required. A file address or a bare word therefore yields nothing, and the link
// built from it is disabled.
std::optional<QUrl> CaptureDetailsView::openableSource(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    return url;
}

// Looser than openableSource, because it only picks what to show: an address with a host is cut
// down to that host, other text appears whole.
QString CaptureDetailsView::sourceLabel(const QString& text) {
    const QUrl url(text);
    return url.isValid() && !url.host().isEmpty() ? url.host() : text;
}

// Notes and tags are filled in before their signals are connected, so loading them does not start
// a save. The star, the collection list and the reminder row are only created here and get their
// content from the refresh call further down, which needs these widgets to exist.
CaptureDetailsView::CaptureDetailsView(const CaptureItem& item, Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_item(item)
    , m_deps(std::move(dependencies))
    , m_preview(new QLabel)
    , m_favorite(new QToolButton)
    , m_edit(new KitBorderedButton(item.kind == CaptureItem::Kind::video ? QStringLiteral("Edit Recording")
                                                                         : QStringLiteral("Edit")))
    , m_notes(new QPlainTextEdit)
    , m_tags(new KitTextField(QStringLiteral("Tags"), QStringLiteral("design, feedback, inspiration")))
    , m_collection(new QComboBox)
    , m_reminderIdle(new QWidget)
    , m_reminderSet(new QWidget)
    , m_reminderDate(new KitText(QString(), KitFont::make(12.5, QFont::Normal), KitSystemColors::label()))
    , m_reminderDone(new KitBorderedButton(QStringLiteral("Done"), KitBorderedButton::Size::small))
    , m_feedback(caption(QString()))
    , m_saveTimer(new QTimer(this)) {
    setObjectName(QStringLiteral("captureDetails"));
    CaptureLibrary& library = m_deps.library;
    const CaptureMetadata record = library.metadata(item.path);
    const bool picture = item.kind == CaptureItem::Kind::image;
    auto* column = new QVBoxLayout(this);
    column->setSpacing(16);

    // Header.
    auto* header = new V3Card(16);
    auto* headerRow = new QWidget;
    auto* headerLayout = new QHBoxLayout(headerRow);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(14);
    m_preview->setFixedSize(170, 108);
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setStyleSheet(QStringLiteral("QLabel { border: 1px solid rgba(0,0,0,30); border-radius: 12px; }"));
    // The symbol stands in until the reader thread delivers a picture. A recording, or a picture
    // that gives no preview, keeps it.
    m_preview->setPixmap(KitSymbols::pixmap(picture ? QStringLiteral("photo") : QStringLiteral("film"), 28,
                                            KitSystemColors::secondaryLabel().resolve({}), 2));
    headerLayout->addWidget(m_preview, 0, Qt::AlignTop);
    auto* facts = new QVBoxLayout;
    facts->setSpacing(4);
    auto* nameRow = new QHBoxLayout;
    auto* name = new KitText(QFileInfo(item.path).completeBaseName(), KitFont::make(20, QFont::Bold), KitSystemColors::label());
    name->setMaxLines(2);
    nameRow->addWidget(name, 1);
    // The cast holds because the initializer list created this member as a QToolButton.
    static_cast<QToolButton*>(m_favorite)->setAutoRaise(true);
    nameRow->addWidget(m_favorite, 0, Qt::AlignTop);
    facts->addLayout(nameRow);
    facts->addWidget(caption((picture ? QStringLiteral("Screenshot") : QStringLiteral("Recording")) +
                             QStringLiteral(" · ") + shortDate(item.date) + QStringLiteral(" · ") +
                             QLocale().formattedDataSize(item.bytes)));
    // The row exists only for a capture with a recorded source. A source that cannot be opened is
    // still shown, but disabled, with the reason in its tooltip.
    if (record.sourceURL && !record.sourceURL->isEmpty()) {
        auto* link = new QPushButton(KitSymbols::pixmap(QStringLiteral("globe"), 12, KitSystemColors::accent().resolve({}), 2),
                                     sourceLabel(*record.sourceURL));
        link->setFlat(true);
        link->setObjectName(QStringLiteral("captureDetailsSource"));
        const auto address = openableSource(*record.sourceURL);
        link->setEnabled(address.has_value());
        link->setToolTip(address ? address->toString() : QStringLiteral("Only web addresses (http and https) open."));
        // The parsed address is captured by value, since the local is gone by the time of a click.
        connect(link, &QAbstractButton::clicked, this, [this, address] {
            if (address && m_deps.openAddress)
                m_deps.openAddress(*address);
        });
        m_source = link;
        facts->addWidget(link, 0, Qt::AlignLeft);
    }
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    static_cast<KitBorderedButton*>(m_edit)->setProminent(true);
    actions->addWidget(m_edit);
    auto* copy = new KitBorderedButton(QStringLiteral("Copy"), KitBorderedButton::Size::small);
    m_copy = copy;
    auto* reveal = new KitBorderedButton(QStringLiteral("Show in Files"), KitBorderedButton::Size::small);
    actions->addWidget(copy);
    actions->addWidget(reveal);
    actions->addStretch(1);
    facts->addLayout(actions);
    headerLayout->addLayout(facts, 1);
    header->addContent(headerRow);
    column->addWidget(header);

    // Notes.
    auto* notesCard = new V3Card(16);
    notesCard->addContent(cardHead(QStringLiteral("Notes"), QStringLiteral("note.text")));
    m_notes->setPlaceholderText(QStringLiteral("Context, an idea or a next step…"));
    m_notes->setPlainText(record.notes);
    m_notes->setMinimumHeight(84);
    m_notes->setAccessibleName(QStringLiteral("Notes"));
    notesCard->addContent(m_notes);
    column->addWidget(notesCard);

    // Tags and collection.
    auto* pair = new QGridLayout;
    pair->setSpacing(12);
    auto* tagsCard = new V3Card(16);
    tagsCard->addContent(cardHead(QStringLiteral("Tags"), QStringLiteral("number")));
    // Joined with a comma and a space for reading; saveNotesAndTags splits at the comma alone.
    m_tags->setText(record.tags.join(QStringLiteral(", ")));
    tagsCard->addContent(m_tags);
    tagsCard->addContent(caption(QStringLiteral("Separate them with commas. Search finds them.")));
    auto* collectionCard = new V3Card(16);
    collectionCard->addContent(cardHead(QStringLiteral("Collection"), QStringLiteral("folder")));
    auto* collectionRow = new QWidget;
    auto* collectionLayout = new QHBoxLayout(collectionRow);
    collectionLayout->setContentsMargins(0, 0, 0, 0);
    m_collection->setAccessibleName(QStringLiteral("Collection"));
    collectionLayout->addWidget(m_collection, 1);
    auto* newCollection = new KitBorderedButton(QStringLiteral("New…"), KitBorderedButton::Size::small);
    collectionLayout->addWidget(newCollection);
    collectionCard->addContent(collectionRow);
    collectionCard->addContent(caption(QStringLiteral("Group captures for one project or idea.")));
    pair->addWidget(tagsCard, 0, 0);
    pair->addWidget(collectionCard, 0, 1);
    column->addLayout(pair);

    // Reminder.
    auto* reminderCard = new V3Card(16);
    reminderCard->addContent(cardHead(QStringLiteral("Come back to it"), QStringLiteral("bell")));
    auto* idle = new QVBoxLayout(m_reminderIdle);
    idle->setContentsMargins(0, 0, 0, 0);
    auto* quick = new QHBoxLayout;
    quick->setSpacing(8);
    // Plain durations in seconds, counted from the moment of the click: Tomorrow is 86400 seconds,
    // or 24 hours, later and not the start of the next day.
    const std::pair<const char*, qint64> choices[] = {{"In an Hour", 3600}, {"Tomorrow", 86400}, {"Next Week", 604800}};
    for (const auto& [title, seconds] : choices) {
        auto* button = new KitBorderedButton(QString::fromUtf8(title), KitBorderedButton::Size::small);
        const qint64 delay = seconds;
        connect(button, &QAbstractButton::clicked, this, [this, delay] { remind(delay); });
        quick->addWidget(button);
        m_reminderButtons.append(button);
    }
    quick->addStretch(1);
    idle->addLayout(quick);
    idle->addWidget(caption(QStringLiteral("A notification reminds you, and Reminders on the Capture page lists it.")));
    auto* set = new QHBoxLayout(m_reminderSet);
    set->setContentsMargins(0, 0, 0, 0);
    set->addWidget(m_reminderDate, 1);
    set->addWidget(m_reminderDone);
    reminderCard->addContent(m_reminderIdle);
    reminderCard->addContent(m_reminderSet);
    column->addWidget(reminderCard);

    // Text, for pictures.
    if (picture) {
        auto* textCard = new V3Card(16);
        auto* trailing = new QWidget;
        auto* trailingLayout = new QHBoxLayout(trailing);
        trailingLayout->setContentsMargins(0, 0, 0, 0);
        m_read = new KitBorderedButton(QStringLiteral("Read Text"), KitBorderedButton::Size::small);
        m_copyText = new KitBorderedButton(QStringLiteral("Copy"), KitBorderedButton::Size::small);
        trailingLayout->addWidget(m_read);
        trailingLayout->addWidget(m_copyText);
        textCard->addContent(cardHead(QStringLiteral("Text in it"), QStringLiteral("text.viewfinder"), trailing));
        m_text = new KitText(QString(), KitFont::make(12.5, QFont::Normal), KitSystemColors::label());
        m_text->setMaxLines(10);
        textCard->addContent(m_text);
        m_textCard = textCard;
        column->addWidget(textCard);
        connect(m_read, &QAbstractButton::clicked, this, &CaptureDetailsView::readText);
        connect(m_copyText, &QAbstractButton::clicked, this, [this] {
            if (!m_deps.pasteboard)
                return;
            // Takes the stored text and not the label's, which is limited to ten lines and holds a
            // hint when nothing was read. The same bytes are offered under the X11 target name and
            // the MIME type, so programs asking for either can paste them.
            const QByteArray text = m_deps.library.metadata(m_item.path).recognizedText.toUtf8();
            m_deps.pasteboard->write({{{QStringLiteral("UTF8_STRING"), text}, {QStringLiteral("text/plain;charset=utf-8"), text}}});
            setFeedback(QStringLiteral("Text copied."));
        });
    }
    column->addWidget(m_feedback);
    column->addStretch(1);

    // Each edit restarts the single-shot timer, so a burst of typing ends in one save after a full
    // delay without changes. Edits still waiting are picked up by hideEvent or the destructor.
    m_saveTimer->setSingleShot(true);
    m_saveTimer->setInterval(saveDelayMilliseconds);
    connect(m_saveTimer, &QTimer::timeout, this, &CaptureDetailsView::saveNotesAndTags);
    // textChanged also fires for text set by code, hence the m_refreshing test.
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_refreshing)
            m_saveTimer->start();
    });
    // textEdited reports only the user's own typing, so it needs no such test.
    connect(m_tags, &QLineEdit::textEdited, this, [this] { m_saveTimer->start(); });
    // The click changes only the library's record; the star itself is redrawn in refresh, which
    // the library's signals call.
    connect(m_favorite, &QAbstractButton::clicked, this, [this] { m_deps.library.toggleFavorite(m_item.path); });
    connect(m_edit, &QAbstractButton::clicked, this, [this] {
        if (m_deps.openCapture)
            m_deps.openCapture(m_item);
    });
    connect(copy, &QAbstractButton::clicked, this, [this] {
        if (!m_deps.pasteboard)
            return setFeedback(QStringLiteral("It couldn't be copied."));
        // A large picture takes a while to decode: the view keeps answering and says so meanwhile.
        const QString path = m_item.path;
        setFeedback(QStringLiteral("Copying…"));
        CaptureLibrary::copyToPasteboard(m_item, *m_deps.pasteboard, this,
                                         [this, path](std::expected<void, CaptureLibraryError> copied) {
                                             // The outcome is shown only while the view still
                                             // holds the capture the copy was started for.
                                             if (m_item.path == path)
                                                 setFeedback(copied ? QStringLiteral("Copied.")
                                                                    : copied.error().message);
                                         });
    });
    connect(reveal, &QAbstractButton::clicked, this, [this] {
        if (m_deps.reveal)
            m_deps.reveal(m_item.path);
    });
    // Entry 0 is "None" and is stored as an empty name; other entries are stored by their text.
    connect(m_collection, &QComboBox::activated, this, [this](int index) {
        m_deps.library.setCollection(m_item.path, index <= 0 ? QString() : m_collection->itemText(index));
    });
    connect(newCollection, &QAbstractButton::clicked, this, [this] {
        bool ok = false;
        const QString name = QInputDialog::getText(this, QStringLiteral("New Collection"), QStringLiteral("Name"),
                                                   QLineEdit::Normal, QString(), &ok);
        // Tells a cancelled dialog from one accepted with an empty name, as both can return an
        // empty string.
        if (ok)
            createCollection(name);
    });
    connect(m_reminderDone, &QAbstractButton::clicked, this, [this] { m_deps.library.clearReminder(m_item.path); });
    // With the view as receiver, Qt drops these connections when it is destroyed, so a
    // longer-lived library does not call into a dead view.
    connect(&library, &CaptureLibrary::metadataChanged, this, &CaptureDetailsView::refresh);
    connect(&library, &CaptureLibrary::collectionsChanged, this, &CaptureDetailsView::refresh);
    refresh();

    // The posted closure can run after the view is gone. It is therefore queued on the application
    // object, and the QPointer is tested on the main thread, where the view is destroyed.
    QPointer<CaptureDetailsView> self(this);
    // The thread needs its own copy, because item refers to an object of the caller's that may not
    // last as long.
    const CaptureItem shown = item;
    m_reader = std::jthread([self, shown](std::stop_token) {
        // Asks for twice the label's 170 × 108, which leaves detail for the smooth scaling below.
        const QImage preview = previewOf(shown, QSize(340, 216));
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, preview] {
            // The worker hands over a QImage because pixmaps belong to the main thread. A preview
            // of 384 × 216 becomes 192 × 108 here: it covers the label's height, and the extra
            // width falls outside the centered label.
            if (self && !preview.isNull())
                self->m_preview->setPixmap(QPixmap::fromImage(preview).scaled(170, 108, Qt::KeepAspectRatioByExpanding,
                                                                              Qt::SmoothTransformation));
        }, Qt::QueuedConnection);
    });
}

// Saves waiting edits while the fields still exist; the base class destructor can no longer reach
// this class's hideEvent. The thread is only asked to stop here and is joined when m_reader is
// destroyed.
CaptureDetailsView::~CaptureDetailsView() {
    if (m_saveTimer->isActive())
        saveNotesAndTags();
    m_reader.request_stop();
}

namespace {

// Gives an empty image for a recording, an unknown size or more than 24,000,000 pixels, and the
// caller then leaves the symbol in place. The product is taken in 64 bits because the sides have
// no limit of their own here: 50,000 × 50,000 would overflow a 32-bit int.
QImage previewOf(const CaptureItem& item, const QSize& box) {
    if (item.kind != CaptureItem::Kind::image)
        return {};
    QImageReader reader(item.path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > 24000000)
        return {};
    // Expanding makes the picture cover the box instead of fitting inside it: 1920 × 1080 for a
    // box of 340 × 216 is scaled by 0.2 to 384 × 216.
    reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatioByExpanding));
    return reader.read();
}

} // namespace

QString CaptureDetailsView::feedback() const { return m_feedback->text(); }
QString CaptureDetailsView::recognizedTextShown() const { return m_text ? m_text->text() : QString(); }

void CaptureDetailsView::setFeedback(const QString& text) { m_feedback->setText(text); }

// Writes both fields together, whichever of them changed. Stopping the timer first means that a
// direct call, as from hideEvent, leaves no second save pending.
void CaptureDetailsView::saveNotesAndTags() {
    m_saveTimer->stop();
    const QString notes = m_notes->toPlainText();
    // Pieces are passed on untrimmed: "design, feedback" gives "design" and " feedback", and an
    // empty field gives one empty string.
    const QStringList tags = m_tags->text().split(QLatin1Char(','));
    // The edit refers to the locals above, so it relies on setMetadata running it before
    // returning.
    m_deps.library.setMetadata(m_item.path, [&](CaptureMetadata& m) {
        m.notes = notes;
        m.tags = tags;
    });
}

// Saves on each hide, whether or not the timer is running. A recognition under way is asked to
// stop, and a cancelled result then clears m_reading without a message; a preview still loading is
// left to finish.
void CaptureDetailsView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    saveNotesAndTags();
    if (m_reading)
        m_reader.request_stop();
}

// m_reading is set from the click until the posted closure runs, and a second call in that time
// does nothing. It is read and written on the main thread only, so it needs no lock. The refresh
// call hides the buttons for the duration.
void CaptureDetailsView::readText() {
    if (m_reading)
        return;
    m_reading = true;
    refresh();
    QPointer<CaptureDetailsView> self(this);
    const QString path = m_item.path;
    // One thread member serves both the preview and the recognition. Joining here makes sure the
    // earlier work has ended before the new thread starts, since a plain assignment would start
    // the new one first.
    if (m_reader.joinable()) {
        m_reader.request_stop();
        m_reader.join();
    }
    // The worker uses only its own copies of self and path and does not touch the view; results
    // reach the members through the queued closure.
    m_reader = std::jthread([self, path](std::stop_token stop) {
        auto text = CaptureContentReaders::readCaptureText(path, stop);
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, text = std::move(text)] {
            if (!self)
                return;
            // Has to be cleared before the refresh at the end, which shows the Read button only
            // when this is false.
            self->m_reading = false;
            if (text) {
                // Only a saved text is found by search: the message says so only then.
                const bool saved = self->m_deps.library.setRecognizedText(self->m_item.path, *text);
                if (text->isEmpty())
                    self->setFeedback(QStringLiteral("No text found."));
                else if (saved)
                    self->setFeedback(QStringLiteral("Search now finds this capture by its text."));
                else
                    self->setFeedback(QStringLiteral("The text was read, but the library couldn't keep it, so search "
                                                     "doesn't find it yet."));
            } else if (text.error().kind != OCRError::Kind::cancelled) {
                // A cancelled read skips this branch and leaves the feedback line as it was, since
                // the user did not wait for a result.
                self->setFeedback(QStringLiteral("This image couldn't be read. ") + text.error().message);
            }
            self->refresh();
        }, Qt::QueuedConnection);
    });
}

// Stores the due time first: a click on "In an Hour" at 10:00 saves 11:00. If the save fails,
// nothing further happens. Notifications affect only the message, so the reminder stays recorded
// without them.
void CaptureDetailsView::remind(qint64 seconds) {
    const QDateTime due = m_deps.now().addSecs(seconds);
    if (!m_deps.library.setMetadata(m_item.path, [&due](CaptureMetadata& m) { m.reminder = due; }))
        return;
    if (!m_deps.notifications) {
        setFeedback(QStringLiteral("Saved under Reminders. Allow TALVORN's notifications in your desktop's settings "
                                   "for an alert."));
        return;
    }
    QPointer<CaptureDetailsView> self(this);
    // The answer arrives through a callback, by which time the view may have been closed, hence
    // the QPointer.
    m_deps.notifications->checkService([self](bool answered) {
        if (!self)
            return;
        self->setFeedback(answered ? QStringLiteral("You'll get a reminder.")
                                   : QStringLiteral("Saved under Reminders. Allow TALVORN's notifications in your "
                                                    "desktop's settings for an alert."));
    });
}

// The collection is created before the capture is put into it. A name of spaces only trims to
// empty and leaves the capture's present collection unchanged.
void CaptureDetailsView::createCollection(const QString& name) {
    const QString trimmed = name.trimmed();
    m_deps.library.createCollection(trimmed);
    if (!trimmed.isEmpty())
        m_deps.library.setCollection(m_item.path, trimmed);
}

// Redraws from a fresh copy of the record and can run whenever the library signals a change. It
// leaves the notes and tags fields alone, because resetting them would lose typing not yet saved.
void CaptureDetailsView::refresh() {
    m_refreshing = true;
    const CaptureMetadata record = m_deps.library.metadata(m_item.path);
    const auto appearance = KitEnvironment::appearance(this);
    m_favorite->setIcon(KitSymbols::pixmap(record.favorite ? QStringLiteral("star.fill") : QStringLiteral("star"), 18,
                                           record.favorite ? QColor(0xF5, 0xB8, 0x00)
                                                           : KitSystemColors::secondaryLabel().resolve(appearance),
                                           2));
    const QString favoriteText = record.favorite ? QStringLiteral("Remove from Favorites") : QStringLiteral("Add to Favorites");
    m_favorite->setToolTip(favoriteText);
    m_favorite->setAccessibleName(favoriteText);

    QStringList entries{QStringLiteral("None")};
    entries += m_deps.library.collections();
    // Rebuilding the list does not write back to the library: the handler listens to activated,
    // which Qt emits for the user's choice and not for changes made by code.
    m_collection->clear();
    m_collection->addItems(entries);
    // Position 0 is "None", so the first collection is at 1. A name missing from the list gives
    // -1, which max turns into 0.
    m_collection->setCurrentIndex(record.collection.isEmpty() ? 0 : std::max(0, static_cast<int>(entries.indexOf(record.collection))));

    m_reminderIdle->setVisible(!record.reminder);
    m_reminderSet->setVisible(record.reminder.has_value());
    if (record.reminder) {
        // The due moment itself counts: a reminder for 11:00 is due at exactly 11:00.
        const bool due = *record.reminder <= m_deps.now();
        m_reminderDate->setText(shortDate(*record.reminder) + (due ? QStringLiteral(" · due") : QString()));
        m_reminderDate->setColor(due ? KitSystemColors::orange() : KitSystemColors::label());
    }
    if (m_read) {
        m_read->setVisible(!m_reading);
        m_read->setText(record.recognizedText.isEmpty() ? QStringLiteral("Read Text") : QStringLiteral("Read Again"));
        m_copyText->setVisible(!m_reading && !record.recognizedText.isEmpty());
        // Without stored text the label carries a hint, so its content is not always recognized
        // text.
        m_text->setText(record.recognizedText.isEmpty()
                            ? QStringLiteral("Read on this computer. Afterwards search finds this capture by its text too.")
                            : record.recognizedText);
    }
    m_refreshing = false;
}

} // namespace talvorn
