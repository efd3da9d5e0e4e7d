/*
 * Lays out the simple video conversion page and keeps it in step with a VideoQuickConverter, which
 * holds the items, the choices and the state of the run. Chips, boxes and buttons hand a change to
 * the converter; its changed signal runs refresh, which reads the state back, sets the widgets and
 * rebuilds the tiles. When a classic tool is supplied, its page is built as well and refresh
 * switches between the two faces. Apart from the classic ones, refresh uses the widgets without
 * null tests, so the constructor has to build them before its closing refresh.
 */
#include "TALVORN/files/videoviews/VideoStudioView.h"

#include "TALVORN/files/studio/StudioChips.h"
#include "TALVORN/files/studio/StudioDone.h"
#include "TALVORN/files/studio/StudioFiles.h"
#include "TALVORN/files/studio/StudioKit.h"
#include "TALVORN/files/studio/StudioLayouts.h"
#include "TALVORN/files/studio/StudioSaveBar.h"
#include "TALVORN/files/studio/StudioStep.h"
#include "TALVORN/files/video/VideoQuickConverter.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/files/videoviews/VideoToolsView.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/kit/KitLinkButton.h"
#include "TALVORN/kit/KitPanelPieces.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"

#include <QCheckBox>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace talvorn {

namespace {

KitText* text(const QString& value, int size = 12, const AdaptiveColor& color = KitSystemColors::label(),
              QFont::Weight weight = QFont::Normal)
{
    return new KitText(value, KitFont::make(size, weight), color);
}

// The position in this list is the chip's index, both when a chip is chosen and when refresh marks
// the current one. The chip titles in the constructor are written out by hand, so a format added
// or moved here must be added or moved there too.
const QList<VideoQuickFormat> formatOrder{VideoQuickFormat::mp4, VideoQuickFormat::hevc, VideoQuickFormat::mov,
                                          VideoQuickFormat::audio, VideoQuickFormat::gif};
// The size chips are made from this list in a loop, so titles and indexes follow its order without
// a second list to maintain.
const QList<VideoQuickSize> sizeOrder{VideoQuickSize::original, VideoQuickSize::uhd, VideoQuickSize::fullHD,
                                      VideoQuickSize::hd, VideoQuickSize::small};
// GIF frames a second, one chip each. A converter rate that is not listed gives indexOf -1, so no
// listed rate is passed on as current.
const QList<int> rateOrder{8, 12, 15, 24};

QString sizeTitle(VideoQuickSize size, bool gif)
{
    // For a GIF the chip names a width limit in pixels. This gives a number for the original size
    // too, but refresh hides that chip while GIF is chosen.
    if (gif)
        return QString::number(VideoQuickMedia::gifWidthLimit(size)) + QStringLiteral(" px");
    return size == VideoQuickSize::original ? QStringLiteral("Original") : VideoQuickMedia::sizeLabel(size);
}

QStringList defaultPanel(QWidget* parent)
{
    // Entries between double semicolons are separate filters in the dialog: videos, sound files,
    // then all files.
    return chooseFilesToAdd(parent,
                            QStringLiteral("Videos (*.mov *.mp4 *.m4v *.mkv *.webm *.avi *.mts *.m2ts *.ts *.mpg *.mpeg *.flv "
                                           "*.ogv *.wmv *.3gp *.MOV *.MP4 *.M4V *.MKV);;Sound files (*.m4a *.mp3 *.wav *.flac *.ogg "
                                           "*.aac *.wma);;All files (*)"));
}

// One listed video: its still (or the file's icon), its name and where it stands.
class VideoTile final : public QFrame {
public:
    // `leftOut`: what the chosen conversion leaves out of this video.
    VideoTile(const VideoQuickItem& item, const QString& leftOut, std::function<void()> remove)
    {
        // A tile is a snapshot: it copies what it needs from the item while being built and has no
        // way to update. A change of state or progress shows because rebuildTiles makes new tiles.
        setObjectName(QStringLiteral("videoTile"));
        setFixedWidth(148);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 2, 0, 2);
        column->setSpacing(4);
        auto* picture = new QLabel;
        picture->setFixedSize(148, 96);
        picture->setAlignment(Qt::AlignCenter);
        picture->setStyleSheet(QStringLiteral("QLabel { background: palette(alternate-base); border-radius: 8px; }"));
        // Scaling keeps the aspect, so a still of another shape leaves bars of the label's
        // background: a 1080 × 1920 picture becomes 54 × 96 in the 148 × 96 area. Without a still,
        // the system's icon for the file stands in.
        if (!item.thumbnail.isNull())
            picture->setPixmap(QPixmap::fromImage(item.thumbnail.scaled(148, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        else
            picture->setPixmap(QFileIconProvider().icon(QFileInfo(item.path)).pixmap(48, 48));
        column->addWidget(picture);

        // Over the picture: the warning of a failed row, the bar of a working one, the remove button.
        auto* overlay = new QHBoxLayout(picture);
        overlay->setContentsMargins(6, 6, 6, 6);
        if (item.state.kind == VideoQuickItem::State::Kind::failed) {
            auto* warning = new QLabel(QStringLiteral("⚠"));
            warning->setObjectName(QStringLiteral("videoTileWarning"));
            // A mark over the tile's picture, sized to the picture; the reason is its tooltip and the row's text.
            warning->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 16px; background: transparent; }")
                                       .arg(KitSystemColors::orange().light.name()));
            warning->setToolTip(item.state.text);
            overlay->addWidget(warning, 0, Qt::AlignLeft | Qt::AlignTop);
        }
        // The stretch keeps the remove button at the right edge whether or not a warning stands on
        // the left.
        overlay->addStretch(1);
        auto* removeButton = new QToolButton;
        removeButton->setText(QStringLiteral("✕"));
        removeButton->setAutoRaise(true);
        removeButton->setToolTip(QStringLiteral("Remove"));
        removeButton->setAccessibleName(QStringLiteral("Remove ") + QFileInfo(item.path).fileName());
        connect(removeButton, &QToolButton::clicked, this, std::move(remove));
        overlay->addWidget(removeButton, 0, Qt::AlignRight | Qt::AlignTop);
        if (item.state.kind == VideoQuickItem::State::Kind::working) {
            // The bar is a child of the picture but not part of the overlay layout, so it is
            // placed by hand: (148 - 80) / 2 = 34 pixels from the left centres it.
            auto* bar = new QProgressBar(picture);
            bar->setRange(0, 1000);
            // Progress runs from 0 to 1 and the bar from 0 to 1000, so 0.375 becomes 375 and small
            // steps remain visible.
            bar->setValue(int(std::lround(item.state.progress * 1000)));
            bar->setTextVisible(false);
            bar->setFixedSize(80, 6);
            bar->move((148 - 80) / 2, 58);
        }

        KitText* title = text(QFileInfo(item.path).fileName(), 11, KitSystemColors::label(), QFont::Medium);
        title->setMaxLines(1);
        column->addWidget(title);
        AdaptiveColor tint = KitSystemColors::secondaryLabel();
        // A waiting video is grey until it has an estimate; then it takes the accent colour,
        // matching the caption that switches from its measures to the expected size.
        switch (item.state.kind) {
        case VideoQuickItem::State::Kind::working: tint = studioAccentColor(); break;
        case VideoQuickItem::State::Kind::done: tint = KitSystemColors::green(); break;
        case VideoQuickItem::State::Kind::failed: tint = KitSystemColors::red(); break;
        case VideoQuickItem::State::Kind::waiting:
            if (item.estimate)
                tint = studioAccentColor();
            break;
        }
        KitText* caption = text(VideoStudioView::caption(item), 10, tint);
        caption->setObjectName(QStringLiteral("videoTileCaption"));
        caption->setMaxLines(1);
        column->addWidget(caption);
        // Tracks the conversion does not keep are named before it runs, not found missing after.
        if (!leftOut.isEmpty()) {
            KitText* dropped = text(leftOut, 10, KitSystemColors::orange());
            // The object names on the caption, the warning and this line let them be found from
            // outside, as the tile keeps no pointers to them.
            dropped->setObjectName(QStringLiteral("videoTileLeftOut"));
            dropped->setMaxLines(3);
            // The label stops at three lines, so the tooltip carries the whole text.
            dropped->setToolTip(leftOut);
            column->addWidget(dropped);
        }
    }
};

} // namespace

QString VideoStudioView::timeSpan(double seconds)
{
    // Not a number, infinite, zero and negative lengths all become 0 and read "0:00"; converting
    // such a value as infinity to an integer would be undefined.
    const qint64 whole = std::isfinite(seconds) && seconds > 0 ? qint64(std::floor(seconds)) : 0;
    const qint64 hours = whole / 3600;
    const qint64 minutes = (whole % 3600) / 60;
    const qint64 rest = whole % 60;
    // Hours appear only when needed, and minutes are padded only behind them: 3725.9 s is cut to
    // 3725 and reads "1:02:05", while 75 s reads "1:15".
    if (hours > 0)
        return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')).arg(rest, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(minutes).arg(rest, 2, 10, QLatin1Char('0'));
}

QString VideoStudioView::caption(const VideoQuickItem& item)
{
    // What state.text means depends on the kind: the path of the saved file when done, the reason
    // when failed. The failed caption stays short because the tile puts the reason in the
    // warning's tooltip.
    switch (item.state.kind) {
    case VideoQuickItem::State::Kind::working:
        // Rounded to whole percent, so 0.426 reads "43 %".
        return QString::number(qint64(std::round(item.state.progress * 100))) + QStringLiteral(" %");
    // The size is read from disk at each call, not remembered; QFileInfo reports 0 for a file that
    // no longer exists.
    case VideoQuickItem::State::Kind::done: return QStringLiteral("Saved · ") + decimalFileSize(QFileInfo(item.state.text).size());
    case VideoQuickItem::State::Kind::failed: return QStringLiteral("Couldn't convert");
    case VideoQuickItem::State::Kind::waiting: break;
    }
    // Only a waiting video gets here. With an estimate it shows the size before and after,
    // otherwise its length and its picture measures.
    if (item.estimate)
        return decimalFileSize(item.bytes) + QStringLiteral(" → ≈ ") + decimalFileSize(*item.estimate);
    return timeSpan(item.duration) + QStringLiteral(" · ") + QString::number(qint64(item.size.width())) + QStringLiteral("×") +
           QString::number(qint64(item.size.height()));
}

// The parameter is moved into m_dependencies, so the body has to read the member and not the
// emptied argument. Callers may leave the two choosers, the classic tool and its start state at
// their defaults.
VideoStudioView::VideoStudioView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_converter(dependencies.converter)
    , m_dependencies(std::move(dependencies))
{
    setObjectName(QStringLiteral("videoStudio"));
    // Filling in the standard dialogs here means choose and the folder handler can call these
    // functions without testing them.
    if (!m_dependencies.chooseVideos)
        m_dependencies.chooseVideos = defaultPanel;
    if (!m_dependencies.chooseFolder)
        m_dependencies.chooseFolder = chooseOutputFolder;

    auto* column = flushColumn(this, 16);

    // The list: a header, then one tile a video in a row that scrolls sideways.
    auto* list = new QWidget;
    auto* listColumn = flushColumn(list, 8);
    auto* header = new QHBoxLayout;
    m_header = text(QString(), 13, KitSystemColors::label(), QFont::DemiBold);
    header->addWidget(m_header);
    m_loading = kitBusySpinner();
    m_loading->setAccessibleName(QStringLiteral("Reading videos"));
    header->addWidget(m_loading);
    header->addStretch(1);
    m_add = new KitBorderedButton(QStringLiteral("+ Add"), KitBorderedButton::Size::small);
    m_add->setAccessibleName(QStringLiteral("Add"));
    m_clear = new KitBorderedButton(QStringLiteral("Clear"), KitBorderedButton::Size::small);
    header->addWidget(m_add);
    header->addWidget(m_clear);
    listColumn->addLayout(header);
    // Room under each still for its name, its state and up to three lines on the tracks left out.
    m_tiles.scroller = studioTileStrip(206, Qt::ScrollBarAsNeeded, false, m_tiles.row);
    listColumn->addWidget(m_tiles.scroller);

    // The tile list is handed over as the content that belongs with the drop area; refresh tells
    // this widget which case applies through setEmpty.
    m_files = new StudioFiles(QStringLiteral("film.stack"), QStringLiteral("Drop videos here"),
                              QStringLiteral("MOV, MP4, M4V, MKV, WebM, AVI and more · any length\nThe originals never change."),
                              QStringLiteral("Choose Videos…"), list);
    column->addWidget(m_files);
    // Dropped files and files picked in the dialog meet in the converter's add, so both are taken
    // in the same way.
    connect(m_files, &StudioFiles::dropped, this, [this](const QStringList& paths) { m_converter.add(paths); });
    connect(m_files, &StudioFiles::chooseRequested, this, &VideoStudioView::choose);
    connect(m_add, &QAbstractButton::clicked, this, &VideoStudioView::choose);
    connect(m_clear, &QAbstractButton::clicked, this, [this] { m_converter.clear(); });

    // The steps.
    m_steps = new QWidget;
    auto* steps = flushColumn(m_steps, 16);
    // These five titles must stay in the order of formatOrder, since a chosen chip reports nothing
    // but its index.
    m_formats = new StudioChips({QStringLiteral("MP4\nPlays everywhere"), QStringLiteral("MP4 · HEVC\nHalf the size, newer devices"),
                                 QStringLiteral("MOV\nFor editing"), QStringLiteral("Audio only\nM4A sound track"),
                                 QStringLiteral("GIF\nLoops in messages")},
                                QStringLiteral("Make it"));
    steps->addWidget(new StudioStep(QStringLiteral("Make it"), std::nullopt, m_formats));
    // value() returns a default value for an index outside the list, where at() would assert or
    // read out of bounds.
    connect(m_formats, &StudioChips::chosen, this, [this](int index) { m_converter.setFormat(formatOrder.value(index)); });

    m_size.step = new QWidget;
    auto* sizeColumn = flushColumn(m_size.step, 6);
    m_sizeTitle = text(QString(), 13, KitSystemColors::label(), QFont::DemiBold);
    m_size.hint = text(QString(), 12, KitSystemColors::secondaryLabel());
    QStringList sizeTitles;
    // The titles start in their video form; refresh rewrites them as widths when GIF is chosen, on
    // the same chips.
    for (const VideoQuickSize size : sizeOrder)
        sizeTitles.append(sizeTitle(size, false));
    m_size.chips = new StudioChips(sizeTitles, QStringLiteral("Size"));
    sizeColumn->addWidget(m_sizeTitle);
    sizeColumn->addWidget(m_size.hint);
    sizeColumn->addWidget(m_size.chips);
    steps->addWidget(m_size.step);
    connect(m_size.chips, &StudioChips::chosen, this, [this](int index) { m_converter.setSize(sizeOrder.value(index)); });

    QStringList rateTitles;
    for (const int rate : rateOrder)
        rateTitles.append(QString::number(rate) + QStringLiteral(" fps"));
    m_rate.chips = new StudioChips(rateTitles, QStringLiteral("Smoothness"));
    m_rate.step = new StudioStep(QStringLiteral("Smoothness"), std::nullopt, m_rate.chips);
    steps->addWidget(m_rate.step);
    // An index outside the list falls back to 12 frames a second; without the second argument it
    // would be 0.
    connect(m_rate.chips, &StudioChips::chosen, this, [this](int index) { m_converter.setGifRate(rateOrder.value(index, 12)); });

    m_mute = new QCheckBox(QStringLiteral("Remove the sound"));
    steps->addWidget(m_mute);
    connect(m_mute, &QCheckBox::toggled, this, [this](bool on) {
        // Passing on only a real difference keeps the converter from being told what it already
        // holds.
        if (on != m_converter.muted())
            m_converter.setMuted(on);
    });

    // What it will weigh.
    m_estimate.panel = new QFrame;
    m_estimate.panel->setObjectName(QStringLiteral("videoEstimate"));
    QColor wash = studioAccentColor().light;
    wash.setAlphaF(0.08);
    // The style is tied to the object name so that the wash and the rounded corners stay on the
    // panel and are not inherited by the texts inside it.
    m_estimate.panel->setStyleSheet(QStringLiteral("#videoEstimate { background: rgba(%1,%2,%3,%4); border-radius: 14px; }")
                                  .arg(wash.red())
                                  .arg(wash.green())
                                  .arg(wash.blue())
                                  .arg(wash.alphaF()));
    auto* estimateRow = new QHBoxLayout(m_estimate.panel);
    estimateRow->setContentsMargins(12, 12, 12, 12);
    estimateRow->setSpacing(12);
    m_estimate.arrow = text(QStringLiteral("↘"), 22, studioAccentColor());
    estimateRow->addWidget(m_estimate.arrow);
    auto* estimateTexts = new QVBoxLayout;
    estimateTexts->setSpacing(1);
    m_estimate.line = text(QString(), 17, KitSystemColors::label(), QFont::Bold);
    m_estimate.detail = text(QString(), 11, KitSystemColors::secondaryLabel());
    estimateTexts->addWidget(m_estimate.line);
    estimateTexts->addWidget(m_estimate.detail);
    estimateRow->addLayout(estimateTexts, 1);
    steps->addWidget(m_estimate.panel);

    m_saveBar = new StudioSaveBar;
    // Every converted video gets its own name.
    m_saveBar->setHidesName(true);
    steps->addWidget(m_saveBar);
    // Saving and cancelling only tell the converter; the bar's busy state comes back through
    // refresh, so the bar cannot disagree with the run.
    connect(m_saveBar, &StudioSaveBar::saveRequested, this, [this] { m_converter.start(); });
    connect(m_saveBar, &StudioSaveBar::cancelRequested, this, [this] { m_converter.stop(); });
    connect(m_saveBar, &StudioSaveBar::chooseFolderRequested, this, [this] {
        // No folder means the dialog gave no choice, and the current folder stays.
        if (const std::optional<QString> folder = m_dependencies.chooseFolder(this))
            m_converter.setFolder(*folder);
    });
    column->addWidget(m_steps);

    m_done = new StudioDone(m_dependencies.reveal);
    column->addWidget(m_done);
    // The classic page exists only when its tool is supplied. Later code takes m_classic.panel as
    // the sign that the link and the view exist too.
    if (m_dependencies.classic) {
        m_classic.link = new KitLinkButton(QStringLiteral("Preview and exact size limits (up to 128 MB)"));
        m_classic.link->setObjectName(QStringLiteral("studioClassicLink"));
        connect(m_classic.link, &QAbstractButton::clicked, this, [this] { setShowsClassic(true); });
        column->addWidget(m_classic.link, 0, Qt::AlignLeft);
        m_classic.view = new VideoToolsView(VideoToolsView::Dependencies{*m_dependencies.classic, {}, {}, m_dependencies.addToShelf});
        m_classic.panel = studioClassicFace(m_classic.view, 12, 0, [this] { setShowsClassic(false); }, &m_classic.backLink);
        column->addWidget(m_classic.panel);
        // Only the flag is set here; the refresh at the end of the constructor applies it.
        m_classic.shown = m_dependencies.showsClassic;
    }
    column->addStretch(1);

    // Connected after the widgets exist, then run once by hand, because the converter may already
    // hold videos and choices when the page opens.
    connect(&m_converter, &VideoQuickConverter::changed, this, &VideoStudioView::refresh);
    refresh();
}

void VideoStudioView::choose()
{
    // The add button is disabled during a run, but the drop area's button also leads here, so the
    // rule is checked again.
    if (m_converter.running())
        return;
    m_converter.add(m_dependencies.chooseVideos(this));
}

QString VideoStudioView::headerText() const { return m_header->text(); }
QString VideoStudioView::estimateText() const { return m_estimate.line->text(); }
QString VideoStudioView::estimateDetail() const { return m_estimate.detail->text(); }
QString VideoStudioView::estimateArrow() const { return m_estimate.arrow->text(); }
QStringList VideoStudioView::tileCaptions() const { return m_tiles.captions; }
QString VideoStudioView::sizeStepTitle() const { return m_sizeTitle->text(); }
QString VideoStudioView::sizeStepHint() const { return m_size.hint->text(); }

// Replaces the whole row on each refresh and fills the captions in the same loop, so caption n
// belongs to tile n.
void VideoStudioView::rebuildTiles()
{
    emptyLayout(m_tiles.row);
    m_tiles.captions.clear();
    for (const VideoQuickItem& item : m_converter.items()) {
        // The id is copied for the remove button because the reference to the item is good only
        // while the list stays unchanged; an index would point to another video once an earlier
        // one is removed.
        const QUuid id = item.id;
        VideoQuickConverter* converter = &m_converter;
        m_tiles.row->addWidget(new VideoTile(item, item.leftOut(m_converter.format(), m_converter.muted()),
                                             [converter, id] { converter->remove(id); }));
        m_tiles.captions.append(caption(item));
    }
}

void VideoStudioView::setShowsClassic(bool classic)
{
    // Without a classic tool there is no second face to show, and the request is dropped.
    if (!m_classic.panel)
        return;
    m_classic.shown = classic;
    refresh();
}

// Sets the page from the converter's current state and keeps no record of what changed, so it can
// run at any time and any number of times. The order matters at the end: the classic block
// overrides visibility set further up.
void VideoStudioView::refresh()
{
    const QList<VideoQuickItem>& items = m_converter.items();
    const bool running = m_converter.running();
    const VideoQuickFormat format = m_converter.format();
    const bool gif = format == VideoQuickFormat::gif;
    const bool audio = format == VideoQuickFormat::audio;
    const qsizetype count = items.size();

    m_files->setEmpty(items.isEmpty());
    m_header->setText(QString::number(count) + (count == 1 ? QStringLiteral(" video") : QStringLiteral(" videos")) +
                      QStringLiteral(" · ") + decimalFileSize(m_converter.totalBytes()));
    m_loading->setVisible(m_converter.loading());
    m_add->setEnabled(!running);
    m_clear->setEnabled(!running);
    rebuildTiles();

    m_steps->setVisible(!items.isEmpty());
    m_formats->setCurrentIndex(int(formatOrder.indexOf(format)));
    // Sound alone has no picture size, so the step is hidden instead of disabled.
    m_size.step->setVisible(!audio);
    m_sizeTitle->setText(gif ? QStringLiteral("Width") : QStringLiteral("Size"));
    m_size.hint->setText(gif ? QStringLiteral("The first minute, %1 frames a second").arg(m_converter.gifRate())
                            : QStringLiteral("Never enlarged"));
    for (int i = 0; i < sizeOrder.size(); ++i) {
        m_size.chips->chip(i)->setText(sizeTitle(sizeOrder.at(i), gif));
        // The original size is hidden for a GIF, not removed, so the remaining chips keep the
        // indexes that sizeOrder gives them.
        m_size.chips->chip(i)->setVisible(!gif || sizeOrder.at(i) != VideoQuickSize::original);
    }
    m_size.chips->setCurrentIndex(int(sizeOrder.indexOf(m_converter.size())));
    m_rate.step->setVisible(gif);
    m_rate.chips->setCurrentIndex(int(rateOrder.indexOf(m_converter.gifRate())));
    const bool anySound = std::any_of(items.begin(), items.end(), [](const VideoQuickItem& item) { return item.hasAudio; });
    // The box appears only where it makes a difference: a video format and at least one listed
    // video with sound. One silent video among others does not hide it.
    m_mute->setVisible(!gif && !audio && anySound);
    {
        // Without the blocker, setting the box would emit toggled from inside refresh as if the
        // user had clicked it.
        const QSignalBlocker quiet(m_mute);
        m_mute->setChecked(m_converter.muted());
    }

    const std::optional<qint64> estimate = m_converter.estimatedTotal();
    // With no estimate the panel is hidden and its texts keep their last values, so estimateText
    // may return an old line then.
    m_estimate.panel->setVisible(estimate.has_value());
    if (estimate) {
        m_estimate.line->setText(decimalFileSize(m_converter.totalBytes()) + QStringLiteral(" → about ") + decimalFileSize(*estimate));
        // The arrow follows the estimate: down for smaller, up for larger, level for about the same.
        const qint64 before = m_converter.totalBytes();
        m_estimate.arrow->setText(*estimate < before ? QStringLiteral("↘") : *estimate > before ? QStringLiteral("↗")
                                                                                                : QStringLiteral("→"));
        // The size change is worded by formatSizeChange; when it returns nothing, the general note
        // on estimates takes its place.
        m_estimate.detail->setText(formatSizeChange(m_converter.totalBytes(), *estimate)
                                      .value_or(QStringLiteral("An estimate; the real size is known after converting.")));
    }

    m_saveBar->setFolder(m_converter.folder());
    // Counts every listed video: one reads "Convert", three read "Convert 3 Videos". Zero would
    // read oddly, but the steps are hidden for an empty list.
    m_saveBar->setSaveTitle(count == 1 ? QStringLiteral("Convert") : QStringLiteral("Convert %1 Videos").arg(count));
    // Saving waits until loading has ended, so a run does not start on a half-read list.
    m_saveBar->setCanSave(!items.isEmpty() && !m_converter.loading());
    m_saveBar->setBusy(running, true);
    m_saveBar->setStatus(m_converter.message());

    const QStringList saved = m_converter.savedFiles();
    // Files saved so far are held back until the run ends, though the text below is already kept
    // up to date while hidden.
    m_done->setVisible(!saved.isEmpty() && !running);
    if (!saved.isEmpty())
        m_done->setDone(saved.size() == 1 ? QStringLiteral("Saved") : QStringLiteral("Saved %1 files").arg(saved.size()),
                        saved);

    // The classic mode shows the classic page alone; the simple mode keeps its list and choices meanwhile.
    if (m_classic.panel) {
        // The link and the classic page are opposites: one of them is visible at any time.
        m_classic.panel->setVisible(m_classic.shown);
        m_classic.link->setVisible(!m_classic.shown);
        if (m_classic.shown) {
            // This comes after the simple page's own rules, because the lines above may just have
            // made the steps and the saved files visible.
            m_files->setVisible(false);
            m_steps->setVisible(false);
            m_done->setVisible(false);
        } else {
            // Only the file area has to be shown again; the steps and the saved files already got
            // their visibility earlier in this same pass.
            m_files->setVisible(true);
        }
    }
}

} // namespace talvorn
