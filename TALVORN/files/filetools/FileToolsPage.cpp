/*
 * Builds one scrolling page with a section for each file tool whose controller was handed in, and
 * keeps the tiles' state lines and the recipe cards in step with those controllers. Controller
 * signals lead to refreshStates or refreshRecipes, which read the current state afresh instead of
 * carrying it in the signal. Most studios open as sheets: a button, a drop or a navigation request
 * sets a sheet id on the page, and the sheetContent function makes the view for that id. The
 * archive studio is the exception and sits in the page itself, swapped with its classic view. The
 * constructor has to finish the sections before it makes the page, and the page before it answers
 * requests that were already waiting.
 */
#include "TALVORN/files/filetools/FileToolsPage.h"

#include "TALVORN/files/archives/ArchiveController.h"
#include "TALVORN/files/archives/ArchiveStudioView.h"
#include "TALVORN/files/archives/ArchivesView.h"
#include "TALVORN/files/filetools/FileRecipeRunner.h"
#include "TALVORN/files/filetools/RecipeTile.h"
#include "TALVORN/files/filetools/SoundConverterController.h"
#include "TALVORN/files/imagetools/ImageStudioView.h"
#include "TALVORN/files/imagetools/ImageToolController.h"
#include "TALVORN/files/images/ImageToolsView.h"
#include "TALVORN/files/pdf/PDFStudioView.h"
#include "TALVORN/files/pdf/PDFToolController.h"
#include "TALVORN/files/video/VideoQuickConverter.h"
#include "TALVORN/files/videoviews/VideoStudioView.h"
#include "TALVORN/files/rename/BatchRenameController.h"
#include "TALVORN/files/rename/RenameStudioView.h"
#include "TALVORN/files/studio/StudioLayouts.h"
#include "TALVORN/kit/DSFlow.h"
#include "TALVORN/kit/EqualGrid.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitLinkButton.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/PageSheet.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3Page.h"
#include "TALVORN/kit/V3Section.h"
#include "TALVORN/kit/V3SectionItem.h"
#include "TALVORN/vocabulary/ModuleDirectory.h"
#include "TALVORN/vocabulary/Navigation.h"
#include "TALVORN/vocabulary/TalvornDestination.h"
#include "TALVORN/vocabulary/TalvornModule.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QMimeData>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace talvorn {

namespace {

// The page's section that holds a module's tool; none for a module the page shows no section for.
QString sectionOf(TalvornModule module) {
    switch (module) {
    case TalvornModule::images:
        return QStringLiteral("images");
    case TalvornModule::pdf:
        return QStringLiteral("pdf");
    case TalvornModule::videos:
        return QStringLiteral("videos");
    case TalvornModule::archives:
        return QStringLiteral("archives");
    // Batch Rename ends here too, though the page has a section for it: answerModule opens its
    // studio before it asks for a section.
    default:
        return {};
    }
}

// The rest of such a sheet request is a module code, which answerRequestedSheet cuts off and turns
// back into a module.
const QString sizeLimitPrefix = QStringLiteral("size-limit-");

// A tool tile's state line: "Off", the running job's phase, "Ready", or what the tool holds now.
template <typename Tool>
QString stateLine(const Tool& tool, const std::function<QString()>& holding)
{
    // The order is the priority: a tool switched off reads "Off" even if it still holds files, and
    // a running job hides what is loaded. `holding` is called last, when the tool is on and idle,
    // and an empty answer from it means nothing is loaded.
    if (!tool.isEnabled())
        return QStringLiteral("Off");
    if (tool.isBusy())
        return tool.progress().phase + QStringLiteral("…");
    const QString held = holding();
    return held.isEmpty() ? QStringLiteral("Ready") : held;
}

QString counted(qsizetype count, const QString& one, const QString& many)
{
    // Only exactly 1 takes the singular, so 0 reads as "0 pages".
    return QString::number(count) + QLatin1Char(' ') + (count == 1 ? one : many);
}

QString stateLine(const ImageToolController& images)
{
    return stateLine(images, [&] {
        const qsizetype count = images.inputs().size();
        return count == 0 ? QString() : counted(count, QStringLiteral("picture"), QStringLiteral("pictures")) + QStringLiteral(" loaded");
    });
}

QString stateLine(const PDFToolController& pdf)
{
    return stateLine(pdf, [&] {
        // The number of files decides whether anything is loaded, while the text leads with the
        // pages: 12 pages out of 2 files read "12 pages from 2 PDFs". Files without any page still
        // show, as "0 pages from 1 PDF".
        const qsizetype files = pdf.sources().size();
        return files == 0 ? QString()
                          : counted(pdf.pages().size(), QStringLiteral("page"), QStringLiteral("pages")) + QStringLiteral(" from ")
                + counted(files, QStringLiteral("PDF"), QStringLiteral("PDFs"));
    });
}

QString renameStateLine(const files::BatchRenameController& rename)
{
    // Checked from the most pressing state down: a rename that is running hides the undo hint, and
    // an open record hides the number of chosen files.
    if (!rename.isEnabled())
        return QStringLiteral("Off");
    if (rename.isMutating())
        return QStringLiteral("Renaming…");
    if (rename.hasOpenRecord())
        return QStringLiteral("Last rename can be undone");
    const qsizetype count = rename.files().size();
    if (count == 0)
        return QStringLiteral("Ready");
    return QStringLiteral("%1 %2 chosen").arg(count).arg(count == 1 ? QStringLiteral("file") : QStringLiteral("files"));
}

// The parts of a new tile that its section still needs: the frame to place in the column, the row
// to append controls to and the label to update later. These are plain pointers; the widgets
// belong to their Qt parents once the frame is in a layout.
struct Tile {
    QWidget* frame;
    QHBoxLayout* row;
    KitText* state;
};

// A studio's tile, a card of the page like its other cards: its title, what it does and a state line,
// with room on the right for its controls.
Tile makeTile(const QString& name, const QString& title, const QString& summaryText)
{
    // The card is made without a parent, so the caller must add the returned frame to a layout.
    // eventFilter later compares against this same frame, and the sound section casts it back to
    // V3Card, so it has to stay one.
    auto* tile = new V3Card(14);
    tile->setObjectName(name);
    auto* body = new QWidget;
    auto* row = flushRow(body, 10);
    tile->addContent(body);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new KitText(title, KitFont::make(13, QFont::DemiBold), KitSystemColors::label()));
    auto* summary = new KitText(summaryText, KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel());
    summary->setMaxLines(2);
    texts->addWidget(summary);
    auto* state = new KitText(QString(), KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
    texts->addWidget(state);
    // The texts take all the spare width, which pushes whatever is appended to the row afterwards
    // to the right edge.
    row->addLayout(texts, 1);
    return {tile, row, state};
}

// Adds the tile's "Open" button to `row`, named for screen readers by the tool it opens.
template <typename Open>
void addOpenButton(QHBoxLayout* row, const QString& tool, QObject* context, Open open)
{
    auto* button = new KitBorderedButton(QStringLiteral("Open"));
    button->setAccessibleName(QStringLiteral("Open ") + tool);
    // `context` bounds the connection: once that object is gone, a click no longer calls `open`,
    // which usually captures it.
    QObject::connect(button, &QAbstractButton::clicked, context, open);
    row->addWidget(button, 0, Qt::AlignVCenter);
}

} // namespace

FileToolsPage::FileToolsPage(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_dependencies(std::move(dependencies))
{
    setObjectName(QStringLiteral("fileToolsPage"));
    // The studios' enabling callbacks keep a reference to this directory and may run long after
    // the constructor has returned, so it must outlive the page and its sheets.
    ModuleDirectory& modules = m_dependencies.modules;

    auto* content = new QWidget;
    auto* pageColumn = flushColumn(content, V3Page::columnSpacing);
    // Each kind of file has a section of the page, listed in its section menu: the studio's card, then
    // the one-step recipes for it.
    QList<V3SectionItem> sections;
    // Adds the section to the page and to the menu list in one step, so both keep the same order.
    // answerModule relies on this when it takes the first entry of the list for the section at the
    // top of the page. The returned column is where the caller puts the tile and the recipes.
    const auto section = [&](const QString& id, const QString& title, const QString& symbol) {
        auto* body = new QWidget;
        auto* column = flushColumn(body, 12);
        pageColumn->addWidget(new V3Section(id, title, body));
        sections.append({id, title, symbol, true});
        return column;
    };

    // A null controller leaves out the section together with its menu entry and its recipes. The
    // state label then stays null, which refreshStates checks.
    if (ImageToolController* images = m_dependencies.images) {
        QVBoxLayout* column = section(QStringLiteral("images"), QStringLiteral("Images"), QStringLiteral("photo"));
        auto [tile, row, state] = makeTile(QStringLiteral("imageToolsTile"), moduleTitle(TalvornModule::images),
                                           moduleSummary(TalvornModule::images));
        m_imagesState = state;
        addOpenButton(row, QStringLiteral("Image Tools"), this, [this] { openImageStudio(); });
        column->addWidget(tile);
        connect(images, &ImageToolController::stateChanged, this, &FileToolsPage::refreshStates);
        // Progress is followed besides the state because the line shows the phase of the running
        // job.
        connect(images, &ImageToolController::progressChanged, this, &FileToolsPage::refreshStates);
        addRecipeSection(column, FileRecipeTool::images);
    }

    if (m_dependencies.pdf) {
        QVBoxLayout* column = section(QStringLiteral("pdf"), QStringLiteral("PDFs"), QStringLiteral("doc.richtext"));
        auto [tile, row, state] = makeTile(QStringLiteral("pdfToolsTile"), moduleTitle(TalvornModule::pdf),
                                           moduleSummary(TalvornModule::pdf));
        // m_page does not exist yet at this point. The lambda reads the member at the click, by
        // which time the constructor has set it.
        addOpenButton(row, QStringLiteral("PDF Tools"), this, [this] {
            m_page->setSheet(PageSheet{QLatin1String(pdfSheet), moduleTitle(TalvornModule::pdf), false});
        });
        column->addWidget(tile);
        m_pdfState = state;
        connect(m_dependencies.pdf, &PDFToolController::stateChanged, this, &FileToolsPage::refreshStates);
        connect(m_dependencies.pdf, &PDFToolController::progressChanged, this, &FileToolsPage::refreshStates);
        addRecipeSection(column, FileRecipeTool::pdf);
    }

    if (files::BatchRenameController* rename = m_dependencies.rename) {
        QVBoxLayout* column =
            section(QStringLiteral("rename"), QStringLiteral("Renaming"), QStringLiteral("character.cursor.ibeam"));
        auto [tile, row, state] = makeTile(QStringLiteral("renameTile"), moduleTitle(TalvornModule::rename),
                                           moduleSummary(TalvornModule::rename));
        m_renameTile = tile;
        m_renameState = state;
        addOpenButton(row, QStringLiteral("Batch Rename"), this, [this] { openRenameStudio(); });
        column->addWidget(tile);
        // Both lines are needed: without accepted drops Qt delivers no drag events to the tile,
        // and without the filter they would not reach eventFilter, where the drop is handled.
        tile->setAcceptDrops(true);
        tile->installEventFilter(this);
        connect(rename, &files::BatchRenameController::stateChanged, this, &FileToolsPage::refreshStates);
    }

    // Videos and sound share one section, made when at least one of the two tools is there. Its id
    // is "videos" in either case, so going to the video module finds it even when it holds just
    // the sound tile.
    QVBoxLayout* media = m_dependencies.sounds || m_dependencies.videoQuick
                             ? section(QStringLiteral("videos"), QStringLiteral("Videos and sound"), QStringLiteral("film"))
                             : nullptr;
    if (m_dependencies.videoQuick) {
        QVBoxLayout* column = media;
        auto [tile, row, state] = makeTile(QStringLiteral("videoToolsTile"), moduleTitle(TalvornModule::videos),
                                           QStringLiteral("Converts videos to MP4, HEVC, MOV, a sound track or a GIF; "
                                                          "the originals never change."));
        // The converter may come back null. The tile and its button are still added then, with a
        // state line that stays empty.
        if (VideoQuickConverter* converter = m_dependencies.videoQuick()) {
            KitText* line = state;
            const auto follow = [converter, line] {
                const qsizetype count = converter->items().size();
                if (converter->running())
                    line->setText(QStringLiteral("Converting\u2026"));
                else if (count > 0)
                    line->setText(QStringLiteral("%1 %2 listed").arg(count).arg(count == 1 ? QStringLiteral("video") : QStringLiteral("videos")));
                else
                    line->setText(QStringLiteral("Ready"));
            };
            // The label is the connection's context because `follow` writes to it: the connection
            // ends with the label. The direct call after it fills the line for a converter that
            // already has items.
            connect(converter, &VideoQuickConverter::changed, state, follow);
            follow();
        }
        addOpenButton(row, QStringLiteral("Video Tools"), this, [this] { openVideoStudio(); });
        column->addWidget(tile);
        // With a sound tool present, its block below adds the same recipes under the sound tile.
        // Adding them here as well would show them twice and replace the first card's entries in
        // the maps, which are keyed by tool.
        if (!m_dependencies.sounds)
            addRecipeSection(column, FileRecipeTool::videos);
    }
    // `media` cannot be null in here, since a sound controller is one of the two reasons it is
    // made.
    if (SoundConverterController* sounds = m_dependencies.sounds) {
        QVBoxLayout* column = media;
        auto [tile, row, state] = makeTile(QStringLiteral("soundTile"), QStringLiteral("Convert Sound"),
                                           QStringLiteral("Makes a new sound file beside each original; nothing is replaced."));
        m_soundState = state;
        m_soundState->setMaxLines(3);
        // The picker and its buttons go under the words, flowing on to another row where they must:
        // beside them, as the other tiles' single button stands, they left the words a few letters'
        // room under the desktop's larger text.
        auto* controls = new QWidget;
        auto* controlsFlow = new DSFlow(8, std::nullopt, controls);
        controlsFlow->setContentsMargins(0, 0, 0, 0);
        // The cast holds because makeTile creates the frame as a V3Card and merely returns it as a
        // QWidget.
        static_cast<V3Card*>(tile)->addContent(controls);
        m_soundFormat = new QComboBox;
        m_soundFormat->setAccessibleName(QStringLiteral("Sound format"));
        // The format travels as an int in the item's data, not as its position, so the list can be
        // reordered without changing what convertSounds reads back.
        for (const AudioFormat format : {AudioFormat::m4a, AudioFormat::alac, AudioFormat::flac, AudioFormat::wav,
                                         AudioFormat::aiff, AudioFormat::mp3})
            m_soundFormat->addItem(AudioConverter::title(format), int(format));
        controlsFlow->addWidget(m_soundFormat);
        auto* choose = new KitBorderedButton(QStringLiteral("Choose Sound Files…"));
        auto* cancel = new KitBorderedButton(QStringLiteral("Cancel"));
        cancel->setAccessibleName(QStringLiteral("Cancel Sound Conversion"));
        controlsFlow->addWidget(choose);
        controlsFlow->addWidget(cancel);
        column->addWidget(tile);
        m_soundTile = tile;
        tile->setAcceptDrops(true);
        tile->installEventFilter(this);
        addRecipeSection(column, FileRecipeTool::videos);
        connect(choose, &QAbstractButton::clicked, this, [this] {
            const QStringList paths = QFileDialog::getOpenFileNames(
                this, QStringLiteral("Choose Sound Files"), QString(),
                QStringLiteral("Sound files (*.wav *.aiff *.aif *.flac *.m4a *.mp3 *.ogg *.opus *.aac *.wma);;All files (*)"));
            // A cancelled dialog gives an empty list, which convertSounds ignores.
            convertSounds(paths);
        });
        connect(cancel, &QAbstractButton::clicked, sounds, &SoundConverterController::cancel);
        // Brings the controls in line with the controller: while it converts, the picker and the
        // format are locked and Cancel appears. A status text from the controller wins over the
        // resting line, which is "Ready" or, with MP3 chosen, the controller's own MP3 text.
        const auto follow = [this, sounds, choose, cancel] {
            choose->setEnabled(!sounds->isBusy());
            m_soundFormat->setEnabled(!sounds->isBusy());
            cancel->setVisible(sounds->isBusy());
            const bool mp3 = m_soundFormat->currentData().toInt() == int(AudioFormat::mp3);
            const QString status = sounds->status();
            m_soundState->setText(status.isEmpty() ? (mp3 ? sounds->mp3Subtitle() : QStringLiteral("Ready")) : status);
        };
        connect(sounds, &SoundConverterController::stateChanged, this, follow);
        // The resting line depends on the chosen format, so a change there has to redraw it even
        // though the controller's state is the same. The items were added before this connection,
        // so filling the list did not call `follow`.
        connect(m_soundFormat, &QComboBox::currentIndexChanged, this, follow);
        follow();
    }

    if (ArchiveController* archives = m_dependencies.archives) {
        QVBoxLayout* column =
            section(QStringLiteral("archives"), moduleTitle(TalvornModule::archives), QStringLiteral("archivebox"));
        // Stays empty when the page was given no Shelf function, and both archive views are handed
        // that same emptiness. Otherwise it binds the zip tool, so the views need not know which
        // tool they stand for.
        std::function<QWidget*()> addToShelf;
        if (m_dependencies.addToShelf)
            addToShelf = [add = m_dependencies.addToShelf] { return add(ShelfFileTool::zip); };
        ArchiveStudioView::Dependencies studio{*archives,
                                               [&modules] { modules.setModuleEnabled(TalvornModule::archives, true); }};
        studio.addToShelf = addToShelf;
        m_studio = new ArchiveStudioView(std::move(studio));
        ArchivesView::Dependencies classic{*archives};
        classic.addToShelf = addToShelf;
        m_classic = new ArchivesView(std::move(classic));
        // Both archive views are made at once and share the one controller; showClassic merely
        // swaps which is visible. The link back is wrapped with the classic view so that the two
        // hide together.
        m_classicLayout = new QWidget;
        auto* classicColumn = flushColumn(m_classicLayout, 12);
        auto* back = new KitLinkButton(QStringLiteral("‹ Back to the simple view"));
        classicColumn->addWidget(back, 0, Qt::AlignLeft);
        classicColumn->addWidget(m_classic);
        addRecipeSection(column, FileRecipeTool::zip);
        column->addWidget(m_studio);
        column->addWidget(m_classicLayout);
        m_classicLayout->hide();
        connect(m_studio, &ArchiveStudioView::classicRequested, this, [this] { showClassic(true); });
        connect(back, &QAbstractButton::clicked, this, [this] { showClassic(false); });
    }
    // Takes up the spare height, so that a page with few sections keeps them at the top instead of
    // spreading them out.
    pageColumn->addStretch(1);

    V3Page::Inputs inputs;
    const TalvornDestination destination = TalvornDestination::fileTools;
    inputs.destination = {destinationName(destination), destinationTitle(destination), destinationSymbol(destination),
                          destinationCategory(destination)};
    inputs.sections = sections;
    inputs.openSheet = [](const V3SectionItem&) {};
    inputs.content = content;
    // The page holds the function below and may call it later, so it goes through a guarded
    // pointer and not a bare `this`.
    QPointer<FileToolsPage> self(this);
    // Makes the view for a sheet from its id. Each branch also checks that its tool is there, and
    // what matches none of them gets a blank widget instead of null. A new view is made at every
    // call, while the loaded files stay in the controllers, which outlive it.
    inputs.sheetContent = [self](const PageSheet& sheet) -> QWidget* {
        if (self && sheet.id == QLatin1String(pdfSheet) && self->m_dependencies.pdf) {
            ModuleDirectory& modules = self->m_dependencies.modules;
            PDFStudioView::Dependencies studio{
                *self->m_dependencies.pdf, [&modules] { modules.setModuleEnabled(TalvornModule::pdf, true); },
                self->m_dependencies.reveal};
            if (self->m_dependencies.addToShelf)
                studio.addToShelf = [add = self->m_dependencies.addToShelf] { return add(ShelfFileTool::pdf); };
            return new PDFStudioView(std::move(studio));
        }
        if (self && sheet.id == QLatin1String(videosSheet) && self->m_dependencies.videoQuick) {
            if (VideoQuickConverter* converter = self->m_dependencies.videoQuick()) {
                VideoStudioView::Dependencies studio{*converter, self->m_dependencies.reveal};
                studio.classic = self->m_dependencies.videos;
                // The flag is taken and cleared in one step: it makes this one view start with the
                // exact tools, and the next plain opening starts with the quick ones again.
                studio.showsClassic = std::exchange(self->m_exactVideo, false);
                if (self->m_dependencies.addToShelf)
                    studio.addToShelf = [add = self->m_dependencies.addToShelf] { return add(ShelfFileTool::videos); };
                return new VideoStudioView(std::move(studio));
            }
        }
        if (self && sheet.id == QLatin1String(renameSheet) && self->m_dependencies.rename) {
            ModuleDirectory& modules = self->m_dependencies.modules;
            return new files::RenameStudioView(files::RenameStudioView::Dependencies{
                *self->m_dependencies.rename, [&modules] { modules.setModuleEnabled(TalvornModule::rename, true); }});
        }
        // This sheet has no button on the page; the image studio's own callback, set further down,
        // swaps itself for it.
        if (self && sheet.id == QLatin1String(imagesClassicSheet) && self->m_dependencies.images) {
            ModuleDirectory& modules = self->m_dependencies.modules;
            ImageToolsView::Dependencies classic{
                *self->m_dependencies.images, {}, {}, [&modules] { modules.setModuleEnabled(TalvornModule::images, true); }};
            if (self->m_dependencies.addToShelf)
                classic.addToShelf = [add = self->m_dependencies.addToShelf] { return add(ShelfFileTool::images); };
            return new ImageToolsView(std::move(classic));
        }
        // The last check is turned around: anything that is not the image studio, and a page that
        // is already gone, ends here.
        if (!self || sheet.id != QLatin1String(imagesSheet) || !self->m_dependencies.images)
            return new QWidget;
        ModuleDirectory& modules = self->m_dependencies.modules;
        ImageStudioView::Dependencies studio{
            *self->m_dependencies.images, [&modules] { modules.setModuleEnabled(TalvornModule::images, true); }, {}, {},
            self->m_dependencies.reveal, [self] {
                if (self)
                    self->m_page->setSheet(PageSheet{QLatin1String(imagesClassicSheet), moduleTitle(TalvornModule::images), false});
            }};
        if (self->m_dependencies.addToShelf)
            studio.addToShelf = [add = self->m_dependencies.addToShelf] { return add(ShelfFileTool::images); };
        return new ImageStudioView(std::move(studio));
    };
    inputs.sheetActions = [](const PageSheet&) { return std::nullopt; };
    // The inputs are moved away, so everything the page needs, the full list of sections included,
    // must be set before this line.
    m_page = new V3Page(std::move(inputs), m_dependencies.defaults, this);
    auto* frame = flushColumn(this);
    frame->addWidget(m_page);

    // The labels were made empty, and the signals report changes from now on, so the first texts
    // have to be written by hand.
    refreshStates();
    connect(&modules, &ModuleDirectory::moduleStatesChanged, this, &FileToolsPage::refreshStates);
    connect(&m_dependencies.navigation, &Navigation::requestedSheetChanged, this, &FileToolsPage::answerRequestedSheet);
    // A sheet may have been requested before this page existed, in which case no signal will come
    // for it. answerModule is called once at the end for the same reason.
    answerRequestedSheet();
    // Going to Batch Rename (its menu item or shortcut) lands here on that module: its studio opens.
    // Going to another of the page's tools (an archive opened with TALVORN, a Shelf item sent to the
    // video tools) brings its section up, once the page has been laid out.
    const auto answerModule = [this] {
        // Runs at each module change and once at the start. No module, or one without a section
        // here, leaves the page where it is.
        const std::optional<TalvornModule> module = m_dependencies.navigation.module();
        // Without a rename controller the module falls through to sectionOf, which has no section
        // for it, and nothing happens.
        if (m_dependencies.rename && module == TalvornModule::rename) {
            openRenameStudio();
            return;
        }
        const QString id = module ? sectionOf(*module) : QString();
        if (id.isEmpty())
            return;
        const auto found = std::find_if(m_page->sections().cbegin(), m_page->sections().cend(),
                                        [&id](const V3SectionItem& item) { return item.id == id; });
        // The id is known but its tool was not handed in, so its section was left out of the page.
        if (found == m_page->sections().cend())
            return;
        // The first tool's section opens the page at its top, under the page's title: scrolled to
        // the section itself, the page showed no title at all.
        if (found == m_page->sections().cbegin()) {
            // A delay of 0 puts the scroll off until control is back in the event loop. The page
            // is the timer's context, so nothing runs if it is destroyed before then.
            QTimer::singleShot(0, m_page, [page = m_page] { page->scrollToTop(); });
            return;
        }
        // An archive handed over with its password still to type (the Extract tile's) lands on the
        // password field, whatever had the keys before the page came up.
        QTimer::singleShot(0, m_page, [page = m_page, item = *found, studio = QPointer<ArchiveStudioView>(m_studio),
                                       archives = *module == TalvornModule::archives] {
            // `item` is a copy because the iterator into the page's list may no longer be valid
            // when the timer fires. The section comes up first and the focus follows.
            page->choose(item);
            if (archives && studio)
                studio->focusAskedPassword();
        });
    };
    connect(&m_dependencies.navigation, &Navigation::moduleChanged, this, answerModule);
    answerModule();
}

// Adds the recipe tiles of one tool and, below them, the card that shows how its run is going.
// Call it at most once per tool, as the card and its buttons are stored in maps under the tool.
// Without a runner nothing is added.
void FileToolsPage::addRecipeSection(QVBoxLayout* column, FileRecipeTool tool)
{
    FileRecipeRunner* recipes = m_dependencies.recipes;
    if (!recipes)
        return;
    // Up to four columns, fewer in a narrow window, so no tile runs off the page's edge.
    auto* tiles = new QWidget;
    auto* grid = new EqualGrid(RecipeTile::minimumTileWidth, 12, 4, tiles);
    int placed = 0;
    for (const FileRecipe recipe : FileRecipes::all()) {
        // The runner decides what is offered, so a recipe whose controller is missing gets no
        // tile.
        if (FileRecipes::tool(recipe) != tool || !recipes->offers(recipe))
            continue;
        QPointer<FileRecipeRunner> runner(recipes);
        // Dropped files run with the default ending, the same review in the studio that a picked
        // file gets; saving beside the originals has to be asked for by name.
        auto* tile = new RecipeTile(recipe, FileRecipes::subtitle(recipe), [runner, recipe](const QStringList& files) {
            if (runner)
                runner->run(recipe, files);
        });
        connect(tile, &QAbstractButton::clicked, this, [this, runner, recipe] {
            if (runner)
                runner->choose(recipe, this);
        });
        grid->addWidget(tile);
        m_recipeTiles.append(tile);
        ++placed;
    }
    // With no recipe to show there is no use for a status card either. The tile holder is in no
    // layout yet and so has no parent that would delete it.
    if (placed == 0) {
        delete tiles;
        return;
    }
    column->addWidget(tiles);

    auto* card = new QFrame;
    // The name serves the style sheet as its selector: the background and the round corners go to
    // this one frame and are not passed on to the label and buttons inside it.
    card->setObjectName(QStringLiteral("recipeStatus-") + FileRecipes::rawValue(tool));
    card->setStyleSheet(QStringLiteral("#%1 { background: palette(alternate-base); border-radius: 12px; }").arg(card->objectName()));
    auto* cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(12, 8, 12, 8);
    cardRow->setSpacing(8);
    auto* state = new KitText(QString(), KitFont::make(12, QFont::Normal), KitSystemColors::label());
    state->setMaxLines(3);
    cardRow->addWidget(state, 1);
    auto* revealButton = new KitBorderedButton(QStringLiteral("Show in Files"), KitBorderedButton::Size::small);
    auto* cancelButton = new KitBorderedButton(QStringLiteral("Cancel"), KitBorderedButton::Size::small);
    auto* dismissButton = new KitLinkButton(QStringLiteral("✕"));
    dismissButton->setAccessibleName(QStringLiteral("Dismiss"));
    cardRow->addWidget(revealButton);
    cardRow->addWidget(cancelButton);
    cardRow->addWidget(dismissButton);
    column->addWidget(card);
    // All five maps get the same key here, which lets refreshRecipes walk the cards and look up
    // the other parts without checking for null.
    m_recipeStates.insert(tool, state);
    m_recipeCards.insert(tool, card);
    m_recipeReveal.insert(tool, revealButton);
    m_recipeCancel.insert(tool, cancelButton);
    m_recipeDismiss.insert(tool, dismissButton);
    QPointer<FileRecipeRunner> runner(recipes);
    connect(revealButton, &QAbstractButton::clicked, this, [runner, tool] {
        if (runner)
            runner->reveal(tool);
    });
    connect(dismissButton, &QAbstractButton::clicked, this, [runner, tool] {
        if (runner)
            runner->dismiss(tool);
    });
    connect(cancelButton, &QAbstractButton::clicked, this, [this, runner, tool] {
        if (!runner)
            return;
        // The runner can stop the conversions of the videos family itself. The other tools are
        // stopped at their own controllers, the same ones their studios use, so Cancel here also
        // ends a job that a studio shows.
        if (tool == FileRecipeTool::videos)
            runner->cancelSounds();
        else if (tool == FileRecipeTool::images && m_dependencies.images)
            m_dependencies.images->cancel();
        else if (tool == FileRecipeTool::zip && m_dependencies.archives)
            m_dependencies.archives->cancel();
        else if (tool == FileRecipeTool::pdf && m_dependencies.pdf)
            m_dependencies.pdf->cancel();
    });
    // This method runs once for each of up to four tools on one page. The unique connection keeps
    // refreshRecipes from being called several times for a single change.
    connect(recipes, &FileRecipeRunner::statusChanged, this, &FileToolsPage::refreshRecipes, Qt::UniqueConnection);
    // Hides the new card when its tool has no status, or shows a run that began before the page
    // was opened.
    refreshRecipes();
}

void FileToolsPage::refreshRecipes()
{
    FileRecipeRunner* recipes = m_dependencies.recipes;
    if (!recipes)
        return;
    for (RecipeTile* tile : std::as_const(m_recipeTiles)) {
        // All tiles of a tool are locked while one of its recipes works, because the runner would
        // turn down a second run without a word.
        tile->setEnabled(!recipes->isWorking(FileRecipes::tool(tile->recipe())));
        // The MP3 text is asked for again at every status change; the other tiles keep the
        // subtitle they were made with.
        if (tile->recipe() == FileRecipe::audioMP3)
            tile->setSubtitle(FileRecipes::subtitle(FileRecipe::audioMP3));
    }
    for (auto it = m_recipeCards.constBegin(); it != m_recipeCards.constEnd(); ++it) {
        const FileRecipeTool tool = it.key();
        const std::optional<FileRecipeStatus> status = recipes->status(tool);
        // A run waiting for review shows its studio instead of a card.
        it.value()->setVisible(status && !status->reviewing);
        // The card is hidden by now, so its old text and buttons can stay as they are until the
        // next run.
        if (!status)
            continue;
        // A running job comes before a result and a result before a problem. A result at
        // "/home/a/song.wav" with the note "No cover" reads: Done. Saved as “song.wav”. No cover.
        QString text;
        if (status->working)
            text = *status->working;
        else if (status->result)
            text = QStringLiteral("Done. Saved as \u201C") + QFileInfo(*status->result).fileName() + QStringLiteral("\u201D")
                + (status->note ? QStringLiteral(". ") + *status->note : QString());
        else if (status->problem)
            text = *status->problem;
        m_recipeStates.value(tool)->setText(text);
        // Cancel is shown while the run works, Dismiss once it does not, and the reveal button
        // needs a finished result as well. A failed run is thus left with Dismiss alone.
        m_recipeReveal.value(tool)->setVisible(status->result && !status->working);
        m_recipeCancel.value(tool)->setVisible(status->working.has_value());
        m_recipeDismiss.value(tool)->setVisible(!status->working);
    }
}

namespace {

// A tile's drag and drop: files are taken while `accepting` says so, and `take` gets those dropped.
// Answers whether the event was one of the drop's.
bool handleFileDrop(QEvent* event, const std::function<bool()>& accepting, const std::function<void(const QStringList&)>& take)
{
    // Refusing already on entry lets the pointer show that nothing can be dropped here. The answer
    // is true either way, since the event has been dealt with and the tile must not see it.
    if (event->type() == QEvent::DragEnter) {
        auto* enter = static_cast<QDragEnterEvent*>(event);
        if (accepting() && !RecipeTile::droppedFiles(enter->mimeData()).isEmpty())
            enter->acceptProposedAction();
        else
            enter->ignore();
        return true;
    }
    if (event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList files = RecipeTile::droppedFiles(drop->mimeData());
        // Asked again at the drop, because the state may have changed since the drag came in: a
        // conversion can start while the files hang over the tile.
        if (!accepting() || files.isEmpty()) {
            drop->ignore();
            return true;
        }
        take(files);
        drop->acceptProposedAction();
        return true;
    }
    // Everything else, drag moves and leaves included, goes on to the tile as usual.
    return false;
}

} // namespace

// Sees the events of the two tiles that take drops and ends those that handleFileDrop has dealt
// with. The rename tile takes files even while its module is off, because renameFiles switches it
// on; the sound tile refuses them during a conversion.
bool FileToolsPage::eventFilter(QObject* watched, QEvent* event)
{
    // Files dropped on the Batch Rename tile open the studio on them.
    if (watched == m_renameTile && m_dependencies.rename
        && handleFileDrop(event, [] { return true; }, [this](const QStringList& files) { renameFiles(files); }))
        return true;
    // Sound files dropped on the Convert Sound tile convert into the format chosen there.
    if (watched == m_soundTile && m_dependencies.sounds
        && handleFileDrop(
            event, [this] { return !m_dependencies.sounds->isBusy(); },
            [this](const QStringList& files) { convertSounds(files); }))
        return true;
    return QWidget::eventFilter(watched, event);
}

void FileToolsPage::convertSounds(const QStringList& paths)
{
    // The picker and the drop both end here. Without a sound tool there is no format box, and an
    // empty list starts nothing.
    if (m_dependencies.sounds && m_soundFormat && !paths.isEmpty())
        m_dependencies.sounds->convert(paths, AudioFormat(m_soundFormat->currentData().toInt()));
}

void FileToolsPage::renameFiles(const QStringList& paths)
{
    // Switches the module on if needed, shows the studio and then hands over the files, at once or
    // after the record has been read.
    files::BatchRenameController* rename = m_dependencies.rename;
    if (!rename || paths.isEmpty())
        return;
    if (!rename->isEnabled())
        m_dependencies.modules.setModuleEnabled(TalvornModule::rename, true);
    // Opened before the files are chosen, so the studio is already up if the record takes a while
    // to read.
    openRenameStudio();
    // Switching on reads the last record first; the files are chosen once it is read.
    if (!rename->isReadingRecord()) {
        rename->chooseFiles(paths);
        return;
    }
    // The lambda has to end its own connection, but the handle exists only after connect has
    // returned. Both therefore share it through a pointer: it is filled in here and read when the
    // signal comes.
    auto waiting = std::make_shared<QMetaObject::Connection>();
    *waiting = connect(rename, &files::BatchRenameController::stateChanged, this, [rename, paths, waiting] {
        // The signal stands for any change of state, so the wait goes on until reading is really
        // over.
        if (rename->isReadingRecord())
            return;
        // Disconnected before the files are chosen: a further state change, even one raised by
        // chooseFiles itself, must not choose the same files a second time.
        QObject::disconnect(*waiting);
        rename->chooseFiles(paths);
    });
}

void FileToolsPage::openRenameStudio()
{
    if (m_dependencies.rename)
        m_page->setSheet(PageSheet{QLatin1String(renameSheet), moduleTitle(TalvornModule::rename), false});
}

void FileToolsPage::openImageStudio()
{
    if (m_dependencies.images)
        m_page->setSheet(PageSheet{QLatin1String(imagesSheet), moduleTitle(TalvornModule::images), false});
}

// A caller that wants the exact tools sets m_exactVideo before this call, since the flag is read
// while the sheet's view is being made.
void FileToolsPage::openVideoStudio()
{
    if (m_dependencies.videoQuick)
        m_page->setSheet(PageSheet{QLatin1String(videosSheet), moduleTitle(TalvornModule::videos), false});
}

void FileToolsPage::showClassic(bool classic)
{
    // m_classicLayout is made together with m_studio, so this one check covers both.
    if (!m_studio)
        return;
    m_studio->setVisible(!classic);
    m_classicLayout->setVisible(classic);
}

void FileToolsPage::answerRequestedSheet()
{
    // This refers to the navigation's own value, which setRequestedSheet empties. Whatever is
    // needed from it must be read before the request is cleared, as the module is below.
    const std::optional<QString>& requested = m_dependencies.navigation.requestedSheet();
    // Files handed to batch rename from the Shelf bring its studio up.
    if (requested == QLatin1String(renameSheet) && m_dependencies.rename) {
        // Cleared before the studio opens, so the request is answered once and a page made later
        // does not open it again. Should clearing raise the signal, the nested call finds no
        // request and returns.
        m_dependencies.navigation.setRequestedSheet(std::nullopt);
        openRenameStudio();
        return;
    }
    if (!requested || !requested->startsWith(sizeLimitPrefix))
        return;
    // The prefix has 11 characters, so the module's code is what follows from position 11 on.
    const std::optional<TalvornModule> module = moduleFromCode(requested->mid(sizeLimitPrefix.size()));
    // Only this page's studios answer; a request for another module's studio waits for its page.
    if (module == TalvornModule::pdf && m_dependencies.pdf) {
        m_dependencies.navigation.setRequestedSheet(std::nullopt);
        m_page->setSheet(PageSheet{QLatin1String(pdfSheet), moduleTitle(TalvornModule::pdf), false});
        return;
    }
    if (module == TalvornModule::videos && m_dependencies.videoQuick) {
        m_dependencies.navigation.setRequestedSheet(std::nullopt);
        // The exact tools can be shown when the page was given them; otherwise the request opens
        // the quick view.
        m_exactVideo = m_dependencies.videos != nullptr;
        openVideoStudio();
        return;
    }
    if (module != TalvornModule::images)
        return;
    m_dependencies.navigation.setRequestedSheet(std::nullopt);
    openImageStudio();
}

// Rewrites all three lines whichever tool has changed, which keeps one slot for all of their
// signals. The video and sound tiles are not among them: they have their own `follow` functions in
// the constructor.
void FileToolsPage::refreshStates()
{
    if (m_imagesState && m_dependencies.images)
        m_imagesState->setText(stateLine(*m_dependencies.images));
    if (m_pdfState && m_dependencies.pdf)
        m_pdfState->setText(stateLine(*m_dependencies.pdf));
    if (m_renameState && m_dependencies.rename)
        m_renameState->setText(renameStateLine(*m_dependencies.rename));
}

} // namespace talvorn
