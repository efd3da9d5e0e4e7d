/*
 * Builds the compact archive page: a drop area, password and option steps, a save bar, and the
 * notices for a finished or partly cleaned-up run. The controller holds the state; the widgets
 * pass the user's input to it, and its two change signals lead back to `refresh`, which sets the
 * widgets from it again. Dropped or chosen paths go through `receive` to `prepare`, which picks
 * the mode, proposes a name, starts the read and sets the destination afterwards. `refreshLoaded`
 * rebuilds the summary, tiles and rows only when something else has been loaded, since `refresh`
 * also runs on each progress change. Because of this loop, writing a value into a widget must not
 * be reported back as an edit.
 */
#include "TALVORN/files/archives/ArchiveStudioView.h"

#include "TALVORN/files/archives/ArchivePreviewModel.h"
#include "TALVORN/files/archives/ArchiveController.h"
#include "TALVORN/files/archives/ArchiveNames.h"
#include "TALVORN/files/studio/StudioDone.h"
#include "TALVORN/files/studio/StudioFiles.h"
#include "TALVORN/files/studio/StudioKit.h"
#include "TALVORN/files/studio/StudioLayouts.h"
#include "TALVORN/files/studio/StudioSaveBar.h"
#include "TALVORN/files/studio/StudioStep.h"
#include "TALVORN/files/studio/StudioTile.h"
#include "TALVORN/kit/KitLinkButton.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/kit/KitSegmentedControl.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/QueuedContinuation.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V2Empty.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// The most file rows `fillRows` builds; the rest are summed up in one line, so a huge archive does
// not create a widget for each file.
constexpr int shownRows = 8;

// Gives "1 file", "0 files" and "5 files"; `one` must be a word whose plural only adds an "s".
QString counted(qint64 count, const QString& one)
{
    return QString::number(count) + QLatin1Char(' ') + one + (count == 1 ? QString() : QStringLiteral("s"));
}

KitText* smallText(const QString& text, const AdaptiveColor& color)
{
    return new KitText(text, KitFont::make(11, QFont::Normal), color);
}

// Milliseconds rather than a formatted date, so that two loads within the same second still give
// different keys in `refreshLoaded`.
QString dateKey(const QDateTime& time)
{
    return QString::number(time.toMSecsSinceEpoch());
}

} // namespace

ArchiveStudioView::ArchiveStudioView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_controller(dependencies.controller)
    , m_dependencies(std::move(dependencies))
{
    setObjectName(QStringLiteral("archiveStudio"));
    // Missing choosers get the standard dialogs here, once, so `chooseSources` and
    // `chooseDestination` can call them without a check.
    if (!m_dependencies.chooseSources)
        m_dependencies.chooseSources = [](QWidget* parent) { return chooseFilesAndFolders(parent, QStringLiteral("Choose")); };
    if (!m_dependencies.chooseFolder)
        m_dependencies.chooseFolder = [](QWidget* parent) { return chooseOutputFolder(parent); };

    auto* column = flushColumn(this, 16);

    m_offNotice = new V2Empty(QStringLiteral("doc.zipper"), QStringLiteral("Archives is off."),
                              studioTurnOnButton(m_dependencies.turnOn));
    column->addWidget(m_offNotice);

    // The loaded view inside the drop area.
    auto* loaded = new QWidget;
    auto* loadedColumn = flushColumn(loaded, 8);
    auto* header = new QHBoxLayout;
    m_summary = new KitText(QString(), KitFont::make(13, QFont::DemiBold), KitSystemColors::label());
    m_summary->setMaxLines(2);
    m_clear = new KitBorderedButton(QStringLiteral("Clear"), KitBorderedButton::Size::small);
    header->addWidget(m_summary, 1);
    header->addWidget(m_clear, 0, Qt::AlignVCenter);
    loadedColumn->addLayout(header);
    // The strip lies on the drop area's own fill, its tiles flush with it.
    m_tiles.scroll = studioTileStrip(96, Qt::ScrollBarAlwaysOff, true, m_tiles.row);
    m_tiles.scroll->viewport()->setAutoFillBackground(false);
    m_tiles.scroll->widget()->setAutoFillBackground(false);
    m_tiles.row->setContentsMargins(0, 0, 0, 0);
    loadedColumn->addWidget(m_tiles.scroll);
    m_rows.panel = new QWidget;
    m_rows.column = flushColumn(m_rows.panel, 3);
    loadedColumn->addWidget(m_rows.panel);
    m_rows.more = smallText(QString(), KitSystemColors::secondaryLabel());
    loadedColumn->addWidget(m_rows.more);
    m_rows.skipped = smallText(QString(), KitSystemColors::secondaryLabel());
    loadedColumn->addWidget(m_rows.skipped);
    connect(m_clear, &QAbstractButton::clicked, this, &ArchiveStudioView::clear);

    m_drop = new StudioFiles(QStringLiteral("doc.zipper"), QStringLiteral("Drop files, folders or an archive here"),
                             QStringLiteral("Files and folders become one .zip. ZIP, RAR, 7-Zip, ISO, tar.gz, CAB and "
                                            "more open into a folder.\nThe originals never change."),
                             QStringLiteral("Choose…"), loaded);
    connect(m_drop, &StudioFiles::dropped, this, &ArchiveStudioView::receive);
    connect(m_drop, &StudioFiles::chooseRequested, this, &ArchiveStudioView::chooseSources);
    column->addWidget(m_drop);

    // The password question while nothing could be listed yet.
    auto* question = new QWidget;
    auto* questionRow = flushRow(question);
    questionRow->addWidget(makePasswordField(m_passwordQuestion.field));
    m_open = new KitBorderedButton(QStringLiteral("Open"));
    questionRow->addWidget(m_open);
    questionRow->addStretch(1);
    connect(m_open, &QAbstractButton::clicked, this, [this] { m_controller.start(); });
    connect(m_passwordQuestion.field, &QLineEdit::returnPressed, this, [this] { m_controller.start(); });
    m_passwordQuestion.step = new StudioStep(QStringLiteral("Password"), std::nullopt, question);
    column->addWidget(m_passwordQuestion.step);

    // An archive of another format: its password when it has one, and the two options.
    m_otherOptions = new QWidget;
    auto* otherColumn = flushColumn(m_otherOptions, 8);
    m_passwordStep.step = new StudioStep(QStringLiteral("Password"), std::nullopt, makePasswordField(m_passwordStep.field));
    // Return is pressed in a field that stays usable whatever the controller's state, so the start
    // is checked here; the save bar's button gets the same answer through `setCanSave`.
    connect(m_passwordStep.field, &QLineEdit::returnPressed, this, [this] {
        if (m_controller.canStart())
            m_controller.start();
    });
    otherColumn->addWidget(m_passwordStep.step);
    auto* options = new QWidget;
    auto* optionColumn = flushColumn(options, 4);
    m_contents.alwaysFolder = new QCheckBox(QStringLiteral("Always put them in a new folder"));
    m_contents.alwaysFolder->setToolTip(
        QStringLiteral("Off: when everything is already in one folder, or it's one file, no extra folder is made around it"));
    m_contents.trash = new QCheckBox(QStringLiteral("Move the archive to the Trash afterwards"));
    m_contents.trash->setToolTip(
        QStringLiteral("Only after everything was extracted and checked. All parts of a split archive go together."));
    optionColumn->addWidget(m_contents.alwaysFolder);
    optionColumn->addWidget(m_contents.trash);
    // Only a real difference is passed on, so a toggle that merely repeats the controller's value
    // causes no further state change. The next handler follows the same rule.
    connect(m_contents.alwaysFolder, &QCheckBox::toggled, this, [this](bool on) {
        if (on != m_controller.alwaysFolder())
            m_controller.setAlwaysFolder(on);
    });
    connect(m_contents.trash, &QCheckBox::toggled, this, [this](bool on) {
        if (on != m_controller.trashesArchive())
            m_controller.setTrashesArchive(on);
    });
    m_contents.step = new StudioStep(QStringLiteral("Contents"), std::nullopt, options);
    otherColumn->addWidget(m_contents.step);
    column->addWidget(m_otherOptions);

    m_compression.control = new KitSegmentedControl({QStringLiteral("Smaller"), QStringLiteral("Fastest, no compression")});
    // Segment 1 stores and any other index deflates. `refresh` maps the value back to an index the
    // same way, so a change in the segments' order has to be made in both places.
    connect(m_compression.control, &KitSegmentedControl::currentIndexChanged, this, [this](int index) {
        const ArchiveCompression chosen = index == 1 ? ArchiveCompression::store : ArchiveCompression::deflate;
        if (chosen != m_controller.compression())
            m_controller.setCompression(chosen);
    });
    auto* chips = new QWidget;
    auto* chipRow = flushRow(chips);
    chipRow->addWidget(m_compression.control);
    chipRow->addStretch(1);
    m_compression.step = new StudioStep(QStringLiteral("Compression"), std::nullopt, chips);
    column->addWidget(m_compression.step);

    m_saveBar = new StudioSaveBar;
    connect(m_saveBar, &StudioSaveBar::nameEdited, this, [this](const QString& name) { m_controller.setOutputName(name); });
    connect(m_saveBar, &StudioSaveBar::chooseFolderRequested, this, &ArchiveStudioView::chooseDestination);
    connect(m_saveBar, &StudioSaveBar::saveRequested, this, [this] { m_controller.start(); });
    connect(m_saveBar, &StudioSaveBar::cancelRequested, this, [this] { m_controller.cancel(); });
    column->addWidget(m_saveBar);

    // Stays an empty function when the controller cannot reveal files, and `StudioDone` is handed
    // that emptiness instead of an action that would do nothing.
    std::function<void(const QString&)> reveal;
    if (m_controller.canReveal())
        reveal = [this](const QString&) { m_controller.revealOutput(); };
    m_done = new StudioDone(std::move(reveal));
    // The shelf action is optional, and its factory is called once, while the page is built, not
    // for each output.
    if (m_dependencies.addToShelf)
        m_done->addAction(m_dependencies.addToShelf());
    column->addWidget(m_done);

    m_cleanup.row = new QWidget;
    auto* cleanupRow = flushRow(m_cleanup.row);
    cleanupRow->addWidget(new SymbolTile(QStringLiteral("exclamationmark.triangle"), 12, KitSystemColors::orange(),
                                         QSizeF(16, 16)));
    m_cleanup.text = new KitText(QString(), KitFont::make(12, QFont::Normal), KitSystemColors::label());
    cleanupRow->addWidget(m_cleanup.text, 1);
    auto* keep = new KitBorderedButton(QStringLiteral("Keep It"), KitBorderedButton::Size::small);
    // Passes on the decision to leave the unfinished output where it is. The row itself disappears
    // only when `refresh` finds that the controller has no cleanup issue any more.
    connect(keep, &QAbstractButton::clicked, this, [this] { m_controller.keepPartialOutput(); });
    cleanupRow->addWidget(keep);
    column->addWidget(m_cleanup.row);

    auto* classic = new KitLinkButton(QStringLiteral("Every detail"));
    classic->setObjectName(QStringLiteral("studioClassicLink"));
    // The view only announces the wish; changing to the other page is left to whoever listens.
    connect(classic, &QAbstractButton::clicked, this, &ArchiveStudioView::classicRequested);
    column->addWidget(classic, 0, Qt::AlignLeft);
    column->addStretch(1);

    // Connected after the last widget is built, because `refresh` touches nearly all of them. The
    // direct call then shows the controller's present state, which may already hold a loaded
    // archive before any signal arrives.
    connect(&m_controller, &ArchiveController::stateChanged, this, &ArchiveStudioView::refresh);
    connect(&m_controller, &ArchiveController::progressChanged, this, &ArchiveStudioView::refresh);
    refresh();
}

// Creates the field and hands it back twice: through `field`, for the member that later reads and
// focuses it, and as the return value, for the layout. Both password steps use it, so the two
// fields feed the same controller password.
QWidget* ArchiveStudioView::makePasswordField(QLineEdit*& field)
{
    field = new QLineEdit;
    field->setEchoMode(QLineEdit::Password);
    field->setPlaceholderText(QStringLiteral("Password for this archive"));
    field->setAccessibleName(QStringLiteral("Password for this archive"));
    field->setMinimumWidth(240);
    field->setMaximumWidth(320);
    // `textEdited` fires for the user's typing but not for `setText`, so the copy made in
    // `refresh` does not come back here as a new password.
    connect(field, &QLineEdit::textEdited, this, [this](const QString& text) { m_controller.setPassword(text); });
    return field;
}

// Looks only at what belongs to the current mode: a plan still held while extracting does not
// count as loaded, and neither does an archive listing while creating.
bool ArchiveStudioView::isEmpty() const
{
    if (m_controller.mode() == ArchiveMode::create)
        return !m_controller.plan();
    return !m_controller.contents() && !m_controller.other();
}

// Takes paths from a drop or from the chooser, whose empty list on dismissal ends at the first
// check. The work is put off to the next turn of the event loop, so the drop event or dialog call
// that brought the paths has returned before `prepare` starts a load. The first path's folder
// stands for the whole selection, even when the other items lie elsewhere.
void ArchiveStudioView::receive(const QStringList& paths)
{
    if (paths.isEmpty() || !m_controller.isEnabled() || m_controller.isBusy())
        return;
    const QString folder = QFileInfo(paths.first()).absolutePath();
    QPointer<ArchiveStudioView> self(this);
    QTimer::singleShot(0, this, [self, paths, folder] {
        if (self)
            self->prepare(paths, folder);
    });
}

// Exactly one path that `isOtherArchiveFile` accepts is opened for extraction; everything else,
// including several archives dropped together, becomes the sources of a new ZIP. Both ways propose
// an output name for `folder` before the load starts. The load may return no job, in which case
// there is nothing to wait for and the destination is set at once.
void ArchiveStudioView::prepare(const QStringList& paths, const QString& folder)
{
    std::optional<ArchiveController::Task> job;
    if (paths.size() == 1 && isOtherArchiveFile(paths.first())) {
        m_controller.setMode(ArchiveMode::extract);
        m_controller.setOutputName(
            numberedArchiveName(folder, archiveFolderName(QFileInfo(paths.first()).fileName()), archiveItemExists));
        job = m_controller.loadArchive(paths.first());
    } else {
        m_controller.setMode(ArchiveMode::create);
        // The base name for several items; a single item lends its own name instead.
        QString base = QStringLiteral("Archive");
        if (paths.size() == 1) {
            base = QFileInfo(paths.first()).fileName();
            // Only the last suffix goes: "report.pdf" gives "report" and "data.tar.gz" gives
            // "data.tar". With `dot > 0` a name such as ".profile", whose only dot is at 0, is
            // kept whole instead of becoming empty. Folders are treated alike, so "v1.2" gives
            // "v1".
            const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
            if (dot > 0)
                base = base.left(dot);
        }
        m_controller.setOutputName(numberedArchiveFileName(folder, base, QStringLiteral("zip"), archiveItemExists));
        job = m_controller.load(paths);
    }
    // The folder of the first item becomes the destination once the read has settled.
    QPointer<ArchiveController> controller(&m_controller);
    auto destination = [controller, folder] {
        if (controller)
            controller->chooseDestination(folder);
    };
    // The application object outlives the job; this view may not, and is not needed after the read.
    if (job)
        thenQueued(*job, QCoreApplication::instance(), destination);
    else
        destination();
}

void ArchiveStudioView::chooseSources()
{
    receive(m_dependencies.chooseSources(this));
}

void ArchiveStudioView::chooseDestination()
{
    // A dismissed dialog gives no folder and leaves the present destination as it was.
    if (const std::optional<QString> folder = m_dependencies.chooseFolder(this))
        m_controller.chooseDestination(*folder);
}

void ArchiveStudioView::clear()
{
    resetUnlessBusy(m_controller);
}

// Gives the keys to the password step now on show, for callers that bring the page forward after
// the step has appeared. `refresh` shows at most one of the two, since the first needs an empty
// page and the second a loaded archive, so the order of the loop does not matter.
void ArchiveStudioView::focusAskedPassword()
{
    for (const PasswordField* password : {&m_passwordQuestion, &m_passwordStep}) {
        if (!password->step->isHidden())
            password->field->setFocus(Qt::OtherFocusReason);
    }
}

// Sets the whole page from the controller, whatever has changed. It runs again and again during a
// job, so each step must be repeatable: it may not steal the focus, disturb typing or write back
// to the controller.
void ArchiveStudioView::refresh()
{
    const ArchiveController& c = m_controller;
    const bool create = c.mode() == ArchiveMode::create;
    const bool empty = isEmpty();
    m_offNotice->setVisible(!c.isEnabled());
    m_drop->setEnabled(c.isEnabled() && !c.isBusy());
    m_drop->setEmpty(empty);
    refreshLoaded();

    // A password step that appears takes the keys, so that the password is typed straight away.
    const auto showPassword = [](const PasswordField& password, bool shown) {
        // Focus moves only on the change from hidden to shown; otherwise each progress report
        // would pull the keys back into the field. `isHidden` tells the step's own state even
        // while the page around it is not on screen, which `isVisible` would not.
        const bool appears = shown && password.step->isHidden();
        password.step->setVisible(shown);
        if (appears)
            password.field->setFocus(Qt::OtherFocusReason);
    };
    // Asked while nothing is listed yet: the archive needs its password before its entries can be
    // read. Once a listing exists, the step inside the other options takes over.
    showPassword(m_passwordQuestion, empty && !create && c.asksPassword());
    m_open->setEnabled(c.canStart());
    for (QLineEdit* field : {m_passwordQuestion.field, m_passwordStep.field}) {
        // Equal text is left alone because `setText` moves the cursor to the end and clears the
        // undo history, which would disturb someone correcting the middle of a password. After
        // typing in one field, this copies the password to the other.
        if (field->text() != c.password())
            field->setText(c.password());
    }
    const bool otherLoaded = !empty && !create && c.other();
    m_otherOptions->setVisible(otherLoaded);
    showPassword(m_passwordStep, otherLoaded && c.asksPassword());
    {
        // `setChecked` emits `toggled`, whose handler would call the controller from within its
        // own change. The blockers end with this scope, so the user's clicks are heard again right
        // after.
        const QSignalBlocker blockFolder(m_contents.alwaysFolder);
        const QSignalBlocker blockTrash(m_contents.trash);
        m_contents.alwaysFolder->setChecked(c.alwaysFolder());
        m_contents.trash->setChecked(c.trashesArchive());
    }
    m_compression.step->setVisible(!empty && create);
    {
        const QSignalBlocker block(m_compression.control);
        m_compression.control->setCurrentIndex(c.compression() == ArchiveCompression::store ? 1 : 0);
    }

    m_saveBar->setVisible(!empty);
    // Without a destination the bar is told so explicitly, which also clears the folder of an
    // earlier load.
    m_saveBar->setFolder(c.destination() ? std::optional<QString>(c.destination()->path) : std::nullopt);
    m_saveBar->setName(c.outputName());
    m_saveBar->setNameLabel(create ? QStringLiteral("ZIP name") : QStringLiteral("Folder name"));
    m_saveBar->setNameError(c.outputNameProblem());
    m_saveBar->setSaveTitle(create ? QStringLiteral("Make ZIP") : QStringLiteral("Extract"));
    m_saveBar->setCanSave(c.canStart());
    // The second value turns false once a cancellation is under way, so the bar knows that a
    // cancel has already been asked for.
    m_saveBar->setBusy(c.isBusy(), !c.isCancelling());
    // A running phase goes before a failure message, and with neither the empty value clears the
    // line, so an old failure does not stay beside a new run.
    std::optional<QString> status;
    if (c.isBusy())
        status = c.progress().phase + QStringLiteral("…");
    else if (c.failed())
        status = c.message();
    m_saveBar->setStatus(status);

    m_done->setVisible(c.output().has_value());
    // The output may come from either direction, so the title follows the current mode while the
    // path comes from the output itself.
    if (c.output())
        m_done->setDone(create ? QStringLiteral("Made the ZIP") : QStringLiteral("Extracted"), c.output()->url.path());

    m_cleanup.row->setVisible(c.cleanupIssue().has_value());
    if (c.cleanupIssue())
        m_cleanup.text->setText(QStringLiteral("Some unfinished output couldn't be removed: ") + *c.cleanupIssue());
}

// Shows what is loaded: tiles for a plan, file rows for an archive. A key made of kind, load time
// and, for archives, name identifies the content; while it stays the same the widgets are kept,
// which spares rebuilding them on each progress change.
void ArchiveStudioView::refreshLoaded()
{
    const ArchiveController& c = m_controller;
    QString key;
    // The first matching case wins, so a listing of another format goes before ZIP contents. The
    // key stays empty when the current mode has nothing loaded.
    if (c.mode() == ArchiveMode::create && c.plan())
        key = QStringLiteral("plan ") + dateKey(c.plan()->capturedAt);
    else if (c.mode() == ArchiveMode::extract && c.other())
        key = QStringLiteral("other ") + dateKey(c.other()->loadedAt) + c.other()->name;
    else if (c.mode() == ArchiveMode::extract && c.contents())
        key = QStringLiteral("zip ") + dateKey(c.contents()->loadedAt) + c.contents()->name;
    if (key == m_loadedKey)
        return;
    m_loadedKey = key;
    // Clears what the previous load left and hides the optional parts; each branch below then
    // shows just what it needs. An empty key stops after this, which leaves a blank area.
    emptyLayout(m_tiles.row);
    emptyLayout(m_rows.column);
    m_tiles.scroll->setVisible(false);
    m_rows.more->hide();
    m_rows.skipped->hide();
    m_summary->setText(QString());
    if (key.isEmpty())
        return;

    // The key's prefix now chooses the branch, and since it was set only after the matching
    // content was found, the dereference in each branch is valid.
    if (key.startsWith(QStringLiteral("plan"))) {
        const ArchiveCreatePlan& plan = *c.plan();
        m_summary->setText(counted(plan.fileCount(), QStringLiteral("file")) + QStringLiteral(" · ")
                           + ArchivePreviewModel::formattedBytes(plan.totalBytes));
        // One tile for each chosen item, not for each file within it: a folder with 500 files adds
        // a single tile, while the summary above counts the files.
        for (const ArchiveSourceRoot& root : plan.roots)
            m_tiles.row->addWidget(new StudioTile(root.path, QFileInfo(root.path).fileName()));
        m_tiles.scroll->setVisible(true);
        return;
    }
    if (key.startsWith(QStringLiteral("other"))) {
        const OtherArchiveListing& listing = *c.other();
        qint64 inside = 0;
        QList<std::pair<QString, std::optional<qint64>>> files;
        QList<bool> encrypted;
        // Directories add their size to the total but get no row. `files` and `encrypted` grow
        // together, so the same index means the same file in both.
        for (const OtherArchiveEntry& entry : listing.entries) {
            inside += entry.size;
            if (!entry.directory) {
                // A size of 0 is passed on as none and its row shows no size, just as a total of 0
                // is left out of the summary below. The ZIP branch passes each size as it is.
                files.append({entry.path, entry.size > 0 ? std::optional<qint64>(entry.size) : std::nullopt});
                encrypted.append(entry.encrypted);
            }
        }
        QString summary = listing.name + QStringLiteral(" · ") + listing.format;
        // Only an archive in two or more files is described as split, for example "in 3 parts".
        if (listing.paths.size() >= 2)
            summary += QStringLiteral(" in ") + QString::number(listing.paths.size()) + QStringLiteral(" parts");
        summary += QStringLiteral(" · ") + counted(listing.fileCount(), QStringLiteral("file"));
        if (inside > 0)
            summary += QStringLiteral(" · ") + ArchivePreviewModel::formattedBytes(inside) + QStringLiteral(" inside");
        m_summary->setText(summary);
        fillRows(files, listing.fileCount(), true, encrypted);
        if (listing.skipped >= 1) {
            // Both nouns share the ending: 1 gives "1 link or unsafe name will be left out", 3
            // gives "3 links or unsafe names will be left out".
            const QString plural = listing.skipped == 1 ? QString() : QStringLiteral("s");
            m_rows.skipped->setText(QString::number(listing.skipped) + QStringLiteral(" link") + plural
                               + QStringLiteral(" or unsafe name") + plural + QStringLiteral(" will be left out"));
            m_rows.skipped->show();
        }
        return;
    }
    const ZIPContents& zip = *c.contents();
    qint64 inside = 0;
    QList<std::pair<QString, std::optional<qint64>>> files;
    for (const ZIPEntry& entry : zip.entries) {
        inside += entry.size;
        if (!entry.directory)
            files.append({entry.path, entry.size});
    }
    m_summary->setText(zip.name + QStringLiteral(" · ") + counted(zip.fileCount(), QStringLiteral("file"))
                       + QStringLiteral(" · ") + ArchivePreviewModel::formattedBytes(inside) + QStringLiteral(" inside"));
    // ZIP rows carry no lock mark, so the list of encrypted flags may stay empty.
    fillRows(files, zip.fileCount(), false, {});
}

// Adds up to `shownRows` rows to the column, which the caller must have emptied. `count` is the
// archive's own file count and is used only for the closing line, while the rows come from
// `files`.
void ArchiveStudioView::fillRows(const QList<std::pair<QString, std::optional<qint64>>>& files, qint64 count,
                                 bool encryptedMark, const QList<bool>& encrypted)
{
    for (qsizetype index = 0; index < files.size() && index < shownRows; ++index) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("archiveRow"));
        auto* line = flushRow(row, 6);
        // The index is checked against the flags' length, so a list that is shorter or empty means
        // not locked instead of reading past its end.
        const bool locked = encryptedMark && index < encrypted.size() && encrypted.at(index);
        line->addWidget(new SymbolTile(locked ? QStringLiteral("lock.doc") : QStringLiteral("doc"), 11,
                                       KitSystemColors::secondaryLabel(), QSizeF(14, 14)));
        auto* path = smallText(files.at(index).first, KitSystemColors::label());
        path->setMaxLines(1);
        // The row is as tall as its tallest part and the symbol stands in its middle: so does the name,
        // which drawn at its top stood above the symbol.
        path->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // The full path stays on the widget as a property, whatever part of it the single line has
        // room to show.
        path->setProperty("archivePath", files.at(index).first);
        line->addWidget(path, 1);
        if (files.at(index).second) {
            auto* size = smallText(ArchivePreviewModel::formattedBytes(*files.at(index).second), KitSystemColors::secondaryLabel());
            size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The kit font keeps its family and size; the style hint only bears on how a
            // substitute font is matched.
            QFont digits = size->font();
            digits.setStyleHint(QFont::Monospace);
            size->setFont(digits);
            line->addWidget(size);
        }
        m_rows.column->addWidget(row);
    }
    // With 8 files the line stays hidden; with 9 it reads "and 1 more", with 20 "and 12 more".
    if (count >= shownRows + 1) {
        m_rows.more->setText(QStringLiteral("and ") + QString::number(count - shownRows) + QStringLiteral(" more"));
        m_rows.more->show();
    }
}

QString ArchiveStudioView::summaryText() const
{
    return m_summary->text();
}

// Reads the rows back from the widgets themselves, so it gives what is displayed and not what was
// loaded. Rows are found by the object name `fillRows` gives them, and their texts are joined in
// order, such as "docs/a.txt | 1.5 kB"; a row without a size gives the path alone.
QStringList ArchiveStudioView::rowTexts() const
{
    QStringList texts;
    const auto rows = m_rows.panel->findChildren<QWidget*>(QStringLiteral("archiveRow"), Qt::FindDirectChildrenOnly);
    for (const QWidget* row : rows) {
        const QStringList parts = [row] {
            QStringList found;
            const auto texts = row->findChildren<KitText*>();
            for (const KitText* text : texts)
                found.append(text->text());
            return found;
        }();
        texts.append(parts.join(QStringLiteral(" | ")));
    }
    return texts;
}

// Empty when the line is hidden. `isHidden` is asked because it answers for the line itself, even
// if the page has not been shown yet; `skippedText` works the same way.
QString ArchiveStudioView::moreText() const
{
    return m_rows.more->isHidden() ? QString() : m_rows.more->text();
}

QString ArchiveStudioView::skippedText() const
{
    return m_rows.skipped->isHidden() ? QString() : m_rows.skipped->text();
}

} // namespace talvorn
