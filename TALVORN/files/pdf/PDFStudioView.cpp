#include "TALVORN/files/pdf/PDFStudioView.h"

#include "TALVORN/files/pdf/PDFToolController.h"
#include "TALVORN/files/pdf/PDFToolsView.h"
#include "TALVORN/files/studio/StudioChips.h"
#include "TALVORN/files/studio/StudioDone.h"
#include "TALVORN/files/studio/StudioFiles.h"
#include "TALVORN/files/studio/StudioKit.h"
#include "TALVORN/files/studio/StudioSaveBar.h"
#include "TALVORN/files/studio/StudioStep.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitLinkButton.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QTransform>
#include <QVBoxLayout>

namespace talvorn {

namespace {

constexpr int maximumChosen = 20;

KitText* text(const QString& value, int size = 12, const AdaptiveColor& color = KitSystemColors::label(),
              QFont::Weight weight = QFont::Normal)
{
    return new KitText(value, KitFont::make(size, weight), color);
}

QStringList defaultPanel(QWidget* parent)
{
    QFileDialog panel(parent, QString(), QString(), QStringLiteral("PDF documents (*.pdf *.PDF)"));
    panel.setFileMode(QFileDialog::ExistingFiles);
    panel.setLabelText(QFileDialog::Accept, QStringLiteral("Add"));
    if (panel.exec() != QDialog::Accepted)
        return {};
    return panel.selectedFiles();
}

// One page of the arrangement: its thumbnail turned by the user's turn, its position and source, and
// the buttons that move, turn, copy and remove it.
class PDFPageTile final : public QWidget {
public:
    PDFPageTile(PDFToolController& controller, const PDFToolPage& page, int number, bool first, bool last)
    {
        setObjectName(QStringLiteral("pdfPageTile"));
        setFixedWidth(104);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        auto* picture = new QLabel;
        picture->setFixedSize(84, 108);
        picture->setAlignment(Qt::AlignCenter);
        QPixmap pixmap;
        pixmap.loadFromData(page.thumbnail, "PNG");
        QTransform turn;
        turn.rotate(page.turn);
        picture->setPixmap(pixmap.transformed(turn, Qt::SmoothTransformation)
                               .scaled(84, 108, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        picture->setStyleSheet(QStringLiteral("QLabel { border: 1px solid rgba(0,0,0,40); border-radius: 6px; }"));
        column->addWidget(picture, 0, Qt::AlignHCenter);
        KitText* caption = text(QString::number(number) + QStringLiteral(" · ") + QFileInfo(page.sourceName).completeBaseName(),
                                10, KitSystemColors::secondaryLabel(), QFont::Medium);
        caption->setMaxLines(1);
        caption->setFixedWidth(100);
        column->addWidget(caption, 0, Qt::AlignHCenter);
        auto* bar = new QHBoxLayout;
        bar->setSpacing(2);
        bar->setContentsMargins(3, 0, 3, 0);
        const QUuid id = page.id;
        const auto add = [&](const QString& label, const QString& glyph, bool enabled, std::function<void()> act) {
            auto* button = new QToolButton;
            button->setText(glyph);
            button->setFixedSize(18, 18);
            button->setAutoRaise(true);
            button->setAccessibleName(label);
            button->setToolTip(label);
            button->setEnabled(enabled);
            connect(button, &QToolButton::clicked, this, std::move(act));
            bar->addWidget(button);
            m_buttons.append(button);
        };
        PDFToolController* c = &controller;
        add(QStringLiteral("Move earlier"), QStringLiteral("‹"), !first, [c, id] { c->movePage(id, -1); });
        add(QStringLiteral("Turn"), QStringLiteral("↻"), true, [c, id] { c->turnPage(id, true); });
        add(QStringLiteral("Copy page"), QStringLiteral("+"), true, [c, id] { c->duplicatePage(id); });
        add(QStringLiteral("Remove page"), QStringLiteral("✕"), true, [c, id] { c->removePage(id); });
        add(QStringLiteral("Move later"), QStringLiteral("›"), !last, [c, id] { c->movePage(id, 1); });
        column->addLayout(bar);
    }

    QAbstractButton* button(const QString& label) const
    {
        for (QAbstractButton* candidate : m_buttons) {
            if (candidate->accessibleName() == label)
                return candidate;
        }
        return nullptr;
    }

private:
    QList<QAbstractButton*> m_buttons;
};

} // namespace

PDFStudioView::PDFStudioView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_controller(dependencies.controller)
    , m_dependencies(std::move(dependencies))
{
    setObjectName(QStringLiteral("pdfStudio"));
    if (!m_dependencies.choosePDFs)
        m_dependencies.choosePDFs = defaultPanel;
    if (!m_dependencies.chooseFolder)
        m_dependencies.chooseFolder = chooseOutputFolder;

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget;
    outer->addWidget(m_stack);

    auto* studio = new QWidget;
    auto* column = new QVBoxLayout(studio);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    m_stack->addWidget(studio);

    // Off.
    m_off = new QWidget;
    auto* off = new QHBoxLayout(m_off);
    off->addWidget(text(QStringLiteral("PDF Tools is off.")), 1);
    auto* turnOn = new KitBorderedButton(QStringLiteral("Turn On"));
    off->addWidget(turnOn);
    connect(turnOn, &KitBorderedButton::clicked, this, [this] {
        if (m_dependencies.enableModule)
            m_dependencies.enableModule();
    });
    column->addWidget(m_off);

    // Output a failed save could not remove.
    m_partial = new QWidget;
    auto* partial = new QHBoxLayout(m_partial);
    m_partialText = text(QString(), 12, KitSystemColors::orange());
    partial->addWidget(m_partialText, 1);
    auto* keepIt = new KitBorderedButton(QStringLiteral("Keep It"));
    partial->addWidget(keepIt);
    connect(keepIt, &KitBorderedButton::clicked, this, [this] { m_controller.keepPartialOutput(); });
    column->addWidget(m_partial);

    // Sources.
    auto* filled = new QWidget;
    auto* filledRow = new QHBoxLayout(filled);
    m_filesSummary = text(QString(), 13);
    filledRow->addWidget(m_filesSummary, 1);
    auto* add = new KitBorderedButton(QStringLiteral("Add"));
    auto* clear = new KitBorderedButton(QStringLiteral("Clear"));
    filledRow->addWidget(add);
    filledRow->addWidget(clear);
    m_files = new StudioFiles(QStringLiteral("doc.on.doc"), QStringLiteral("Drop PDFs here"),
                              QStringLiteral("One or several. They become one PDF, in the order you set.\nThe originals never change."),
                              QStringLiteral("Choose PDFs…"), filled);
    column->addWidget(m_files);
    connect(m_files, &StudioFiles::dropped, this, &PDFStudioView::addPDFs);
    connect(m_files, &StudioFiles::chooseRequested, this, [this] { addPDFs(m_dependencies.choosePDFs(this)); });
    connect(add, &KitBorderedButton::clicked, this, [this] { addPDFs(m_dependencies.choosePDFs(this)); });
    connect(clear, &KitBorderedButton::clicked, this, [this] {
        if (!m_controller.isBusy()) {
            m_controller.reset();
            if (m_controller.onStateChanged)
                m_controller.onStateChanged();
        }
        m_controller.clearAttempted();
    });

    // The steps: pages, pictures, size limit.
    m_steps = new QWidget;
    auto* steps = new QVBoxLayout(m_steps);
    steps->setContentsMargins(0, 0, 0, 0);
    steps->setSpacing(16);
    auto* pages = new QWidget;
    auto* pagesColumn = new QVBoxLayout(pages);
    pagesColumn->setContentsMargins(0, 0, 0, 0);
    m_grid = new QWidget;
    m_gridLayout = new QGridLayout(m_grid);
    m_gridLayout->setSpacing(8);
    m_gridLayout->setContentsMargins(0, 0, 0, 0);
    m_gridLayout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pagesColumn->addWidget(m_grid);
    auto* keepRow = new QHBoxLayout;
    m_range = new QLineEdit;
    m_range->setFixedWidth(180);
    m_range->setPlaceholderText(QStringLiteral("For example 1-3, 5"));
    m_range->setAccessibleName(QStringLiteral("Keep only some pages"));
    keepRow->addWidget(m_range);
    auto* keepThese = new KitBorderedButton(QStringLiteral("Keep These"));
    keepRow->addWidget(keepThese);
    keepRow->addStretch(1);
    m_undo = new KitBorderedButton(QStringLiteral("Undo"));
    keepRow->addWidget(m_undo);
    pagesColumn->addLayout(keepRow);
    const auto keep = [this] {
        // White space, not line breaks, is trimmed.
        QString typed = m_range->text();
        while (!typed.isEmpty() && (typed.front() == QLatin1Char(' ') || typed.front() == QLatin1Char('\t')))
            typed.remove(0, 1);
        while (!typed.isEmpty() && (typed.back() == QLatin1Char(' ') || typed.back() == QLatin1Char('\t')))
            typed.chop(1);
        if (typed.isEmpty())
            return;
        m_controller.keepPages(typed);
        m_range->clear();
    };
    connect(keepThese, &KitBorderedButton::clicked, this, keep);
    connect(m_range, &QLineEdit::returnPressed, this, keep);
    connect(m_undo, &KitBorderedButton::clicked, this, [this] { m_controller.undo(); });
    steps->addWidget(new StudioStep(QStringLiteral("Pages"), QStringLiteral("Keep only some pages"), pages));

    m_quality = new StudioChips({QStringLiteral("Keep as they are"), QStringLiteral("Smaller"), QStringLiteral("Smallest, for screens")},
                                QStringLiteral("Pictures inside"));
    steps->addWidget(new StudioStep(QStringLiteral("Pictures inside"), QStringLiteral("Text always stays sharp"), m_quality));
    connect(m_quality, &StudioChips::chosen, this, [this](int index) {
        PDFToolOptions options = m_controller.options();
        options.quality = index == 2 ? PDFToolQuality::screen : index == 1 ? PDFToolQuality::jpeg : PDFToolQuality::original;
        m_controller.setOptions(options);
    });

    auto* limit = new QWidget;
    auto* limitRow = new QHBoxLayout(limit);
    limitRow->setContentsMargins(0, 0, 0, 0);
    m_limit = new QCheckBox(QStringLiteral("Keep the PDF under a size"));
    limitRow->addWidget(m_limit);
    m_kilobytes = new QSpinBox;
    m_kilobytes->setRange(0, 999'999);
    m_kilobytes->setSuffix(QStringLiteral(" KB"));
    m_kilobytes->setAccessibleName(QStringLiteral("Size limit"));
    limitRow->addWidget(m_kilobytes);
    limitRow->addStretch(1);
    steps->addWidget(new StudioStep(QStringLiteral("Size limit"), QStringLiteral("Pictures can shrink; text stays searchable"), limit));
    connect(m_limit, &QCheckBox::toggled, this, [this](bool on) {
        PDFToolOptions options = m_controller.options();
        options.targetEnabled = on;
        m_controller.setOptions(options);
    });
    connect(m_kilobytes, &QSpinBox::valueChanged, this, [this](int kilobytes) {
        PDFToolOptions options = m_controller.options();
        options.targetDecimalBytes = qint64(kilobytes) * 1000;
        m_controller.setOptions(options);
    });
    column->addWidget(m_steps);

    // The result of the current preview.
    m_result = new QWidget;
    auto* result = new QVBoxLayout(m_result);
    m_resultSizes = text(QString(), 17, KitSystemColors::label(), QFont::Bold);
    m_resultDetail = text(QString(), 11, KitSystemColors::secondaryLabel());
    result->addWidget(m_resultSizes);
    result->addWidget(m_resultDetail);
    column->addWidget(m_result);

    m_saveBar = new StudioSaveBar;
    m_saveBar->setNameLabel(QStringLiteral("File name"));
    m_saveBar->setSaveTitle(QStringLiteral("Save PDF"));
    column->addWidget(m_saveBar);
    connect(m_saveBar, &StudioSaveBar::nameEdited, this, [this](const QString& name) { m_controller.setOutputName(name); });
    connect(m_saveBar, &StudioSaveBar::saveRequested, this, [this] { m_controller.exportPreview(); });
    connect(m_saveBar, &StudioSaveBar::cancelRequested, this, [this] { m_controller.cancel(); });
    connect(m_saveBar, &StudioSaveBar::chooseFolderRequested, this, [this] {
        if (const std::optional<QString> folder = m_dependencies.chooseFolder(this))
            m_controller.checkDestination(*folder);
    });

    m_done = new StudioDone(m_dependencies.reveal);
    if (m_dependencies.addToShelf)
        m_done->addAction(m_dependencies.addToShelf());
    column->addWidget(m_done);
    auto* classicLink = new KitLinkButton(QStringLiteral("Every detail and a size limit"));
    column->addWidget(classicLink, 0, Qt::AlignLeft);
    connect(classicLink, &QAbstractButton::clicked, this, [this] { showClassic(true); });
    column->addStretch(1);

    // The classic page in its place.
    auto* classic = new QWidget;
    auto* classicColumn = new QVBoxLayout(classic);
    classicColumn->setContentsMargins(0, 0, 0, 0);
    auto* back = new KitLinkButton(QStringLiteral("‹ Back to the simple view"));
    classicColumn->addWidget(back, 0, Qt::AlignLeft);
    m_classic = new PDFToolsView(PDFToolsView::Dependencies{m_controller, {}, {}, m_dependencies.enableModule});
    classicColumn->addWidget(m_classic, 1);
    m_stack->addWidget(classic);
    connect(back, &QAbstractButton::clicked, this, [this] { showClassic(false); });

    connect(&m_controller, &PDFToolController::stateChanged, this, &PDFStudioView::refresh);
    connect(&m_controller, &PDFToolController::progressChanged, this, &PDFStudioView::refresh);
    m_lastDestination = m_controller.destination() ? m_controller.destination()->path : QString();
    m_lastOutput = m_controller.output() ? m_controller.output()->url.toLocalFile() : QString();
    refresh();
    m_lastKey = configurationKey();
    m_controller.scheduleAutomaticPreview();
}

void PDFStudioView::addPDFs(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    QStringList merged;
    for (const PDFToolSource& source : m_controller.sources())
        merged.append(source.root.path);
    merged.append(paths);
    QStringList unique;
    for (const QString& path : merged) {
        const QString standard = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        if (!unique.contains(standard))
            unique.append(standard);
    }
    m_controller.clearAttempted();
    m_controller.readPages(unique.mid(0, maximumChosen));
}

void PDFStudioView::showClassic(bool classic)
{
    m_stack->setCurrentIndex(classic ? 1 : 0);
}

bool PDFStudioView::isClassic() const
{
    return m_stack->currentIndex() == 1;
}

QString PDFStudioView::configurationKey() const
{
    return m_controller.attemptKey() + QLatin1Char(' ') + (m_controller.isBusy() ? QStringLiteral("true") : QStringLiteral("false"))
        + QLatin1Char(' ') + (m_controller.destination() ? m_controller.destination()->path : QString())
        + QLatin1Char(' ') + QString::number(m_controller.isEnabled()) + QString::number(m_controller.cleanupIssue().has_value());
}

QString PDFStudioView::statusText() const
{
    const PDFToolController& c = m_controller;
    if (c.isBusy())
        return c.progress().phase + QStringLiteral("…");
    if (c.failed())
        return c.message().value_or(QString());
    if (c.isPreviewCurrent())
        return {};
    const PDFToolOptions& o = c.options();
    if (o.targetEnabled && o.targetDecimalBytes)
        return *o.targetDecimalBytes >= 1000 && *o.targetDecimalBytes <= 128'000'000
            ? QStringLiteral("Getting a preview ready…")
            : QStringLiteral("Enter a maximum size from 1 to 128,000 KB.");
    return o.targetMegabytes >= 1 && o.targetMegabytes <= 128 ? QStringLiteral("Getting a preview ready…")
                                                              : PDFToolError::invalidOptions().message;
}

QString PDFStudioView::resultText() const
{
    return m_result->isVisibleTo(this) ? m_resultSizes->text() + QLatin1Char('\n') + m_resultDetail->text() : QString();
}

int PDFStudioView::tileCount() const
{
    return m_gridLayout->count();
}

QAbstractButton* PDFStudioView::tileButton(int position, const QString& label) const
{
    QLayoutItem* item = m_gridLayout->itemAt(position - 1);
    auto* tile = item ? dynamic_cast<PDFPageTile*>(item->widget()) : nullptr;
    return tile ? tile->button(label) : nullptr;
}

void PDFStudioView::rebuildTiles()
{
    QString key;
    for (const PDFToolPage& page : m_controller.pages())
        key += page.id.toString() + QString::number(page.turn);
    if (key == m_tilesKey)
        return;
    m_tilesKey = key;
    while (QLayoutItem* item = m_gridLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<PDFToolPage>& pages = m_controller.pages();
    const int columns = std::max(1, (std::max(width(), 600) - 40) / 112);
    for (int i = 0; i < pages.size(); ++i) {
        auto* tile = new PDFPageTile(m_controller, pages.at(i), i + 1, i == 0, i + 1 == pages.size());
        m_gridLayout->addWidget(tile, i / columns, i % columns);
        tile->show(); // at once, not when the layout's queued show arrives
    }
}

void PDFStudioView::proposeName()
{
    const std::optional<ArchiveDestination>& destination = m_controller.destination();
    if (!destination)
        return;
    const QList<PDFToolSource>& sources = m_controller.sources();
    const QString base = sources.size() == 1
        ? QFileInfo(sources.first().entry.archivePath).completeBaseName() + QStringLiteral(" edited")
        : QStringLiteral("Combined");
    QString candidate;
    for (int n = 1; n <= 999; ++n) {
        candidate = numberedFileName(base, n, QStringLiteral("pdf"));
        if (!QFileInfo::exists(QDir(destination->path).filePath(candidate)))
            break;
    }
    m_controller.setOutputName(candidate);
}

void PDFStudioView::refresh()
{
    const PDFToolController& c = m_controller;
    const bool busy = c.isBusy();
    m_off->setVisible(!c.isEnabled());
    m_partial->setVisible(c.cleanupIssue().has_value());
    m_partialText->setText(QStringLiteral("Some unfinished output couldn't be removed: ") + c.cleanupIssue().value_or(QString()));
    m_files->setEnabled(c.isEnabled() && !busy);
    m_files->setEmpty(c.sources().isEmpty());
    const qsizetype count = c.pages().size();
    m_filesSummary->setText(QString::number(count) + (count == 1 ? QStringLiteral(" page") : QStringLiteral(" pages"))
                            + QStringLiteral(" from ") + QString::number(c.sources().size())
                            + (c.sources().size() == 1 ? QStringLiteral(" PDF") : QStringLiteral(" PDFs")));
    const bool hasPages = count > 0;
    m_steps->setVisible(hasPages);
    m_steps->setEnabled(!busy);
    m_saveBar->setVisible(hasPages);
    rebuildTiles();
    m_undo->setEnabled(c.undoCount() > 0);
    const PDFToolOptions& o = c.options();
    m_quality->setCurrentIndex(o.quality == PDFToolQuality::screen ? 2 : o.quality == PDFToolQuality::jpeg ? 1 : 0);
    {
        const QSignalBlocker blockLimit(m_limit);
        const QSignalBlocker blockKilobytes(m_kilobytes);
        m_limit->setChecked(o.targetEnabled);
        const qint64 bytes = o.targetDecimalBytes ? *o.targetDecimalBytes
            : (o.targetMegabytes >= 1 && o.targetMegabytes <= 128 ? o.targetMegabytes * 1'000'000 : 0);
        m_kilobytes->setValue(int(std::min<qint64>(bytes / 1000, 999'999)));
        m_kilobytes->setEnabled(o.targetEnabled);
    }

    const bool current = c.preview() && c.isPreviewCurrent();
    m_result->setVisible(current);
    if (current) {
        const PDFToolPreview& p = *c.preview();
        m_resultSizes->setText(decimalFileSize(p.inputBytes) + QStringLiteral(" → ") + decimalFileSize(p.data.size()));
        QString detail;
        if (!p.meetsTarget()) {
            detail = QStringLiteral("Closest we could get. Raise the limit or choose fewer pages.");
        } else if (p.optimizationNote) {
            detail = *p.optimizationNote;
        } else if (p.inputBytes > 0 && p.data.size() != p.inputBytes) {
            const double change = (1.0 - double(p.data.size()) / double(p.inputBytes)) * 100.0;
            detail = change > 0 ? QStringLiteral("%1% smaller").arg(qRound(change))
                                : QStringLiteral("%1% larger").arg(qRound(-change));
        } else {
            detail = QStringLiteral("Ready");
        }
        m_resultDetail->setText(detail);
    }

    m_saveBar->setFolder(c.destination() ? std::optional<QString>(c.destination()->path) : std::nullopt);
    m_saveBar->setName(c.outputName());
    m_saveBar->setNameError(validatedPDFFileName(c.outputName()) ? std::nullopt
                                                                : std::optional<QString>(PDFToolError::name().message));
    m_saveBar->setCanSave(c.canExport());
    m_saveBar->setBusy(busy, busy);
    const QString status = statusText();
    m_saveBar->setStatus(status.isEmpty() ? std::nullopt : std::optional<QString>(status));
    m_done->setVisible(c.output().has_value());
    if (c.output())
        m_done->setDone(QStringLiteral("Saved the PDF"), c.output()->url.toLocalFile());

    // The proposed name follows a new destination and each save.
    const QString destination = c.destination() ? c.destination()->path : QString();
    const QString output = c.output() ? c.output()->url.toLocalFile() : QString();
    const bool destinationChanged = destination != m_lastDestination;
    const bool saved = output != m_lastOutput && !output.isEmpty();
    m_lastDestination = destination;
    m_lastOutput = output;
    if (destinationChanged || saved)
        proposeName();

    const QString key = configurationKey();
    if (key != m_lastKey) {
        m_lastKey = key;
        m_controller.scheduleAutomaticPreview();
    }
}

} // namespace talvorn
