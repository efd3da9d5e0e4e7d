#include "TALVORN/clipboard/page/ClipboardImportSheet.h"

#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/clipboard/controller/ClipboardHistoryImporting.h"
#include "TALVORN/clipboard/store/ClipboardDate.h"
#include "TALVORN/clipboard/store/ClipboardImporter.h"
#include "TALVORN/kit/QueuedContinuation.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace talvorn {
namespace {

const QString ellipsis = QStringLiteral("\u2026");

QLabel* textLabel(const QString& text, qreal pixels, QFont::Weight weight, bool secondary, bool wraps)
{
    auto* label = new QLabel(text);
    label->setFont(KitFont::make(pixels, weight));
    label->setWordWrap(wraps);
    if (secondary)
        label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// The file each keeps its history in, as the user would find it in a copy of its folder.
QString databaseFileName(ClipboardImportSource source)
{
    switch (source) {
    case ClipboardImportSource::maccy:
        return QStringLiteral("Storage.sqlite");
    case ClipboardImportSource::alfred:
        return QStringLiteral("clipboard.alfdb");
    case ClipboardImportSource::clipy:
        return QStringLiteral("sqlite.db");
    case ClipboardImportSource::raycast:
        break;
    }
    return QStringLiteral(".rayconfig");
}

QLabel* symbolLabel()
{
    auto* label = new QLabel;
    label->setFixedWidth(22);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

void setSymbol(QLabel* label, const QString& symbol, const QColor& colour)
{
    label->setPixmap(KitSymbols::pixmap(symbol, 20, colour, label->devicePixelRatioF()));
    label->setProperty("symbol", symbol);
}

} // namespace

struct ClipboardImportSheet::SourceRow {
    ClipboardImportSource source;
    QLabel* symbol = nullptr;
    QLabel* status = nullptr;
    QPushButton* read = nullptr;
};

ClipboardImportSheet::ClipboardImportSheet(ClipboardHistoryImporting& clipboard, std::function<void()> close,
                                           Environment environment, QWidget* parent)
    : QWidget(parent)
    , m_clipboard(clipboard)
    , m_close(std::move(close))
    , m_environment(std::move(environment))
{
    if (!m_environment.chooseFile)
        m_environment.chooseFile = [](QWidget* owner, const QString& title) -> std::optional<QString> {
            QFileDialog dialog(owner, QString(), QString());
            dialog.setFileMode(QFileDialog::ExistingFile);
            dialog.setWindowTitle(title);
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
                return std::nullopt;
            return dialog.selectedFiles().first();
        };
    if (!m_environment.now)
        m_environment.now = [] { return ClipboardDate::now(); };
    if (!m_environment.runRead)
        m_environment.runRead = [](std::function<Read()> read) { return QtConcurrent::run(std::move(read)); };
    build();
    refresh();
}

ClipboardImportSheet::~ClipboardImportSheet()
{
    qDeleteAll(m_rows);
}

void ClipboardImportSheet::build()
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(16);
    layout->addWidget(textLabel(tr("Bring your clipboard history over from Maccy, Alfred or Clipy on another computer, or from a "
                                   "Raycast export: copy that computer's Library folder (or only the app's file) to this one. "
                                   "Its files are only read, never changed. Text, links and images come over; file "
                                   "copies stay behind."),
                                12, QFont::Normal, true, true));

    for (const ClipboardImportSource source :
         {ClipboardImportSource::maccy, ClipboardImportSource::alfred, ClipboardImportSource::clipy}) {
        auto* row = new SourceRow{source};
        auto* line = new QHBoxLayout;
        line->setSpacing(12);
        row->symbol = symbolLabel();
        line->addWidget(row->symbol);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(textLabel(ClipboardImportSources::displayName(source), 14, QFont::DemiBold, false, false));
        row->status = textLabel(QString(), 11, QFont::Normal, true, false);
        texts->addWidget(row->status);
        line->addLayout(texts);
        line->addStretch();
        row->read = new QPushButton;
        row->read->setObjectName(QStringLiteral("read-") + ClipboardImportSources::rawValue(source));
        connect(row->read, &QPushButton::clicked, this, [this, source] {
            if (ClipboardImportSources::firstExistingLocation(source, m_environment.home))
                readHistory(source);
            else
                readChosenDatabase(source);
        });
        line->addWidget(row->read);
        layout->addLayout(line);
        m_rows.append(row);
    }

    auto* raycast = new QVBoxLayout;
    raycast->setSpacing(8);
    auto* raycastLine = new QHBoxLayout;
    raycastLine->setSpacing(12);
    auto* raycastSymbol = symbolLabel();
    setSymbol(raycastSymbol, QStringLiteral("doc.badge.gearshape"), palette().color(QPalette::Highlight));
    raycastLine->addWidget(raycastSymbol);
    auto* raycastTexts = new QVBoxLayout;
    raycastTexts->setSpacing(1);
    raycastTexts->addWidget(textLabel(tr("Raycast"), 14, QFont::DemiBold, false, false));
    m_raycastDetail = textLabel(QString(), 11, QFont::Normal, true, true);
    raycastTexts->addWidget(m_raycastDetail);
    raycastLine->addLayout(raycastTexts, 1);
    m_chooseExport = new QPushButton(tr("Choose Export") + ellipsis);
    m_chooseExport->setObjectName(QStringLiteral("choose-export"));
    connect(m_chooseExport, &QPushButton::clicked, this, &ClipboardImportSheet::chooseExport);
    raycastLine->addWidget(m_chooseExport);
    raycast->addLayout(raycastLine);

    m_passphraseRow = new QWidget;
    auto* passphraseLine = new QHBoxLayout(m_passphraseRow);
    passphraseLine->setContentsMargins(34, 0, 0, 0);
    passphraseLine->setSpacing(12);
    m_passphrase = new QLineEdit;
    m_passphrase->setObjectName(QStringLiteral("passphrase"));
    m_passphrase->setEchoMode(QLineEdit::Password);
    m_passphrase->setPlaceholderText(tr("Export passphrase"));
    m_passphrase->setMaximumWidth(240);
    m_passphrase->installEventFilter(this);
    connect(m_passphrase, &QLineEdit::textChanged, this, &ClipboardImportSheet::refresh);
    passphraseLine->addWidget(m_passphrase);
    m_readExport = new QPushButton;
    m_readExport->setObjectName(QStringLiteral("read-raycast"));
    connect(m_readExport, &QPushButton::clicked, this, &ClipboardImportSheet::readRaycastExport);
    passphraseLine->addWidget(m_readExport);
    passphraseLine->addStretch();
    raycast->addWidget(m_passphraseRow);
    layout->addLayout(raycast);

    m_problemRow = new QWidget;
    auto* problemLine = new QHBoxLayout(m_problemRow);
    problemLine->setContentsMargins(0, 0, 0, 0);
    auto* problemSymbol = symbolLabel();
    setSymbol(problemSymbol, QStringLiteral("exclamationmark.triangle"), palette().color(QPalette::PlaceholderText));
    problemLine->addWidget(problemSymbol);
    m_problemText = textLabel(QString(), 12, QFont::Normal, true, true);
    m_problemText->setObjectName(QStringLiteral("problem"));
    problemLine->addWidget(m_problemText, 1);
    layout->addWidget(m_problemRow);

    // The preview's parts stand in the sheet's own layout: a wrapped text inside a nested widget
    // would keep the height of its first line.
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    m_divider = divider;
    layout->addWidget(divider);
    auto* previewTexts = new QVBoxLayout;
    previewTexts->setSpacing(4);
    m_headline = textLabel(QString(), 14, QFont::DemiBold, false, true);
    m_headline->setObjectName(QStringLiteral("headline"));
    previewTexts->addWidget(m_headline);
    m_detail = textLabel(QString(), 12, QFont::Normal, true, true);
    m_detail->setObjectName(QStringLiteral("detail"));
    previewTexts->addWidget(m_detail);
    layout->addLayout(previewTexts);

    auto* footer = new QHBoxLayout;
    footer->addStretch();
    m_import = new QPushButton;
    m_import->setObjectName(QStringLiteral("import"));
    m_import->setDefault(true);
    connect(m_import, &QPushButton::clicked, this, &ClipboardImportSheet::importPreview);
    footer->addWidget(m_import);
    layout->addLayout(footer);
    layout->addStretch(1);
}

QString ClipboardImportSheet::passphrase() const
{
    return m_passphrase->text();
}

bool ClipboardImportSheet::eventFilter(QObject* watched, QEvent* event)
{
    // Return in the passphrase field reads the export and goes no further: the line edit passes the
    // key on after its returnPressed, and the window holding the sheet takes it as Done.
    if (watched == m_passphrase && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            readRaycastExport();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ClipboardImportSheet::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refresh();
}

void ClipboardImportSheet::refresh()
{
    const QColor accent = palette().color(QPalette::Highlight);
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    for (SourceRow* row : m_rows) {
        const bool found = ClipboardImportSources::firstExistingLocation(row->source, m_environment.home).has_value();
        setSymbol(row->symbol, found ? QStringLiteral("doc.on.clipboard") : QStringLiteral("questionmark.app.dashed"),
                  found ? accent : secondary);
        if (!found)
            row->status->setText(tr("Not found on this computer. Choose its %1, copied from the other computer.").arg(databaseFileName(row->source)));
        else
            row->status->setText(tr("Found in the Library folder copied into your home folder."));
        const bool readingThis = m_reading && m_source == row->source;
        row->read->setText(readingThis ? tr("Reading") + ellipsis
                           : found     ? tr("Read History")
                                       : tr("Choose File") + ellipsis);
        row->read->setEnabled(!m_reading && !m_importing);
    }
    m_raycastDetail->setText(m_raycastFile ? QFileInfo(*m_raycastFile).fileName()
                                           : tr("In Raycast, run Export Settings & Data with Clipboard History, then "
                                                "choose the .rayconfig file."));
    m_chooseExport->setEnabled(!m_reading && !m_importing);
    m_passphraseRow->setVisible(m_raycastFile.has_value());
    m_readExport->setText(m_reading && m_source == ClipboardImportSource::raycast ? tr("Reading") + ellipsis
                                                                                   : tr("Read History"));
    m_readExport->setEnabled(!m_passphrase->text().isEmpty() && !m_reading && !m_importing);

    m_problemRow->setVisible(m_problem.has_value());
    m_problemText->setText(m_problem.value_or(QString()));

    m_divider->setVisible(m_preview.has_value());
    m_headline->setVisible(m_preview.has_value());
    m_detail->setVisible(m_preview.has_value());
    if (m_preview) {
        const ClipboardPreferences preferences = m_clipboard.preferences();
        m_headline->setText(m_preview->headline());
        m_detail->setText(m_preview->detailText(m_preview->olderCount(m_environment.now(), preferences.retentionHours),
                                                preferences.maximumItems));
    }
    m_import->setText(m_importing ? tr("Importing") + ellipsis : tr("Import"));
    m_import->setEnabled(m_preview && !m_preview->items.isEmpty() && !m_importing);
    // Wrapped texts change height with their words: lay out now, not on a later turn of the loop.
    layout()->activate();
    emit stateChanged();
}

void ClipboardImportSheet::applyRead(ClipboardImportSource, const Read& result)
{
    if (result)
        m_preview = *result;
    else
        m_problem = result.error().message;
    if (m_source == ClipboardImportSource::raycast)
        m_passphrase->clear(); // never kept after an attempt
    m_reading = false;
    refresh();
}

void ClipboardImportSheet::readHistory(ClipboardImportSource source)
{
    readDatabase(source, std::nullopt);
}

void ClipboardImportSheet::readChosenDatabase(ClipboardImportSource source)
{
    if (m_reading || m_importing)
        return;
    const auto chosen = m_environment.chooseFile(
        this, tr("Choose a copy of %1's %2").arg(ClipboardImportSources::displayName(source), databaseFileName(source)));
    if (!chosen)
        return;
    readDatabase(source, *chosen);
}

void ClipboardImportSheet::readDatabase(ClipboardImportSource source, std::optional<QString> chosenPath)
{
    m_source = source;
    m_reading = true;
    m_problem.reset();
    m_preview.reset();
    refresh();
    const QString home = m_environment.home, temporary = m_environment.temporaryFolder;
    thenQueued(m_environment.runRead([source, home, temporary, chosenPath] {
        return chosenPath ? ClipboardImporter::readDatabase(source, *chosenPath, temporary)
                          : ClipboardImporter::preview(source, home, temporary);
    }), qApp, [self = QPointer(this), source](const Read& result) {
        if (self)
            self->applyRead(source, result);
    });
}

void ClipboardImportSheet::chooseExport()
{
    const auto chosen = m_environment.chooseFile(this, tr("Choose a Raycast export (.rayconfig)"));
    if (!chosen)
        return;
    m_raycastFile = *chosen;
    m_passphrase->clear();
    m_preview.reset();
    m_problem.reset();
    refresh();
}

void ClipboardImportSheet::readRaycastExport()
{
    if (!m_raycastFile || m_passphrase->text().isEmpty() || m_reading)
        return;
    m_source = ClipboardImportSource::raycast;
    m_reading = true;
    m_problem.reset();
    m_preview.reset();
    const QString file = *m_raycastFile;
    const QString passphrase = m_passphrase->text();
    const double now = m_environment.now();
    refresh();
    if (!m_environment.raycast) {
        applyRead(ClipboardImportSource::raycast, std::unexpected(ClipboardImportError::unreadable(QStringLiteral("Raycast"))));
        return;
    }
    thenQueued(m_environment.runRead([file, passphrase, now, reader = m_environment.raycast] {
        return ClipboardImporter::previewRaycastExport(file, passphrase, *reader, now);
    }), qApp, [self = QPointer(this)](const Read& result) {
        if (self)
            self->applyRead(ClipboardImportSource::raycast, result);
    });
}

void ClipboardImportSheet::importPreview()
{
    if (!m_preview)
        return;
    m_importing = true;
    refresh();
    const QPointer<ClipboardImportSheet> self(this);
    const auto job = m_clipboard.importHistory(m_preview->source, m_preview->items, m_preview->unsupported,
                                               m_preview->imagesLeftBehind, [self](qint64 added) {
                                                   if (self)
                                                       self->finishImport(added);
                                               });
    if (!job) {
        m_importing = false;
        m_problem = tr("The clipboard is busy or off. Try again in a moment.");
        refresh();
    }
}

void ClipboardImportSheet::finishImport(qint64)
{
    m_importing = false;
    refresh();
    if (m_close)
        m_close();
}

} // namespace talvorn
