/*
 * Shows a small trial area: text typed on one side appears cleaned on the other, with a line
 * telling what was done. A change of the input or of the controller's options starts a new
 * asynchronous cleaning with the options of that moment. Results can arrive after newer input, so
 * each run carries a generation number and a result is shown only if its number is still the
 * latest. Tests of that kind belong in the completion handler, since starting a run does not stop
 * an earlier one.
 */
#include "TALVORN/clipboard/cleanpaste/CleanPasteTryIt.h"

#include "TALVORN/kit/EqualGrid.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/clipboard/cleanpaste/CleanPasteCleaner.h"
#include "TALVORN/clipboard/cleanpaste/CleanPasteController.h"

#include <QFontDatabase>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// Runs `done` with the future's result on the main thread, unless `context` is gone by then: the
// watcher goes with it. (A QFuture continuation whose context dies first asserts in Qt 6.4.)
template <typename T, typename Done>
void whenFinished(QObject* context, QFuture<T> future, Done done) {
    auto* watcher = new QFutureWatcher<T>(context);
    // The connection is made before setFuture, so a future that has already finished is still
    // reported.
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done = std::move(done)]() mutable {
        // The watcher is still emitting and its connection owns this lambda, so deletion waits for
        // the event loop, and result() can still be read on the next line.
        watcher->deleteLater();
        done(watcher->result());
    });
    watcher->setFuture(std::move(future));
}

// Adding the editor to the column makes it a child of the box, so it is deleted together with the
// panel.
QWidget* panel(const QString& caption, QPlainTextEdit* editor) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(new KitText(caption, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel()));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system's fixed font brings its own size; it takes the pixel size of the kit's font
    // instead.
    mono.setPixelSize(KitFont::make(12, QFont::Normal).pixelSize());
    editor->setFont(mono);
    editor->setFixedHeight(170);
    column->addWidget(editor);
    return box;
}

} // namespace

const QString& CleanPasteTryIt::sample() {
    // Mixes link parameters, the invisible U+200B and U+2060, a no-break space, curly quotes,
    // surplus blank lines and tabbed list marks, so removing one of them narrows what the example
    // shows.
    static const QString text = QStringLiteral(
        "Read the full story: https://news.example.net/story?id=42&utm_source=newsletter&utm_medium=email&fbclid=IwAR0abc\n"
        "It\u200B\u2019s \u201Cworth\u201D a look\u00A0\u2014 really.\u2060\n\n\n\n"
        "\u2022\tFirst point\no\tDetail\n\u2022\tSecond point");
    return text;
}

CleanPasteTryIt::CleanPasteTryIt(CleanPasteController& cleaner, QWidget* parent)
    : QWidget(parent)
    , m_cleaner(cleaner)
    , m_copied(new QPlainTextEdit)
    , m_pasted(new QPlainTextEdit)
    , m_summary(new KitText({}, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel())) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new V3Card(16);
    outer->addWidget(card);

    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new KitText(QStringLiteral("Try it"), KitFont::make(15, QFont::Bold, KitFont::Design::rounded),
                               KitSystemColors::label()));
    row->addStretch();
    auto* example = new KitBorderedButton(QStringLiteral("Example"), KitBorderedButton::Size::small);
    connect(example, &QAbstractButton::clicked, this, [this] { setTrial(sample()); });
    auto* clear = new KitBorderedButton(QStringLiteral("Clear"), KitBorderedButton::Size::small);
    connect(clear, &QAbstractButton::clicked, this, [this] { setTrial({}); });
    row->addWidget(example);
    row->addWidget(clear);
    card->addContent(header);

    auto* panels = new QWidget;
    auto* grid = new EqualGrid(260, 12, 2, panels);
    m_copied->setAccessibleName(QStringLiteral("Text to clean"));
    m_pasted->setAccessibleName(QStringLiteral("Cleaned text"));
    m_pasted->setReadOnly(true);
    // With the bar always there, the width for wrapping stays the same when the result grows past
    // the panel's height.
    m_pasted->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid->addWidget(panel(QStringLiteral("Copied"), m_copied));
    grid->addWidget(panel(QStringLiteral("Pasted"), m_pasted));
    card->addContent(panels);
    card->addContent(m_summary);

    // The sample is set before textChanged is connected, so filling it starts no run; the call at
    // the end starts the first one.
    m_copied->setPlainText(sample());
    connect(m_copied, &QPlainTextEdit::textChanged, this, &CleanPasteTryIt::clean);
    connect(&m_cleaner, &CleanPasteController::optionsChanged, this, &CleanPasteTryIt::clean);
    clean();
}

QString CleanPasteTryIt::trial() const {
    return m_copied->toPlainText();
}

// Replacing the text fires textChanged, which starts the cleaning, so callers need no call of
// their own. pasted() and summary() change later, once the result arrives.
void CleanPasteTryIt::setTrial(const QString& text) {
    m_copied->setPlainText(text);
}

// An empty result reads as a single space here, because that is what clean puts in the panel.
QString CleanPasteTryIt::pasted() const {
    return m_pasted->toPlainText();
}

QString CleanPasteTryIt::summary() const {
    return m_summary->text();
}

// One non-zero count or set flag is enough to use the report's own summary, with the full stop
// added here.
QString CleanPasteTryIt::summaryLine(const CleanPasteReport& report) {
    const bool did = report.clearedFormatting || report.trackers > 0 || report.invisible > 0
                     || report.unwrappedLinks > 0 || report.changedText;
    return did ? report.summary() + u'.' : QStringLiteral("Nothing to clean in this text.");
}

void CleanPasteTryIt::clean() {
    // If run 5 is still working when a keystroke starts run 6, the result of 5 finds m_generation
    // at 6 and is dropped, even when it arrives last.
    const quint64 generation = ++m_generation;
    whenFinished(this, CleanPasteCleaner::cleanTextAsync(trial(), m_cleaner.options()),
                 [this, generation](const CleanPasteCleaner::Cleaned& cleaned) {
            if (generation != m_generation)
                return;
            // Equals m_generation once the latest run is on screen, and lags behind it while one
            // is pending.
            m_shownGeneration = generation;
            m_pasted->setPlainText(cleaned.text.isEmpty() ? QStringLiteral(" ") : cleaned.text);
            m_summary->setText(summaryLine(cleaned.report));
        });
}

} // namespace talvorn
