/*
 * Shows one prepared video in a window of its own and keeps the controls in step with a
 * VideoPlaybackSession. User actions go to the session as seek, togglePlayback and setMuted calls;
 * its signals come back through the time and seek bar handlers and through refresh, which sets the
 * buttons, the mute box and the messages. Closing is a request: the view calls requestClose, and
 * VideoPlaybackWindow::close is what deletes the view. The session is not owned here, so the view
 * holds it in a QPointer that turns null if the session goes first.
 */
#include "TALVORN/files/videoviews/VideoPlaybackWindow.h"

#include "TALVORN/files/images/ClassicToolPieces.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QShortcut>
#include <QSlider>
#include <QVBoxLayout>

#include <limits>

namespace talvorn {

VideoPlaybackView::VideoPlaybackView(VideoPlaybackSession& session, std::function<void()> close, QWidget* parent)
    : QWidget(parent)
    , requestClose(std::move(close))
    , m_session(&session)
{
    setObjectName(QStringLiteral("videoPreviewWindow"));
    setMinimumSize(680, 460);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    KitText* name = ClassicToolPieces::text(session.name(), ClassicToolPieces::headlineFont());
    name->setMaxLines(2);
    column->addWidget(name);
    column->addWidget(ClassicToolPieces::caption(QStringLiteral("Prepared output \u00b7 the exact video that will be exported")));
    // Where the player could not start, an empty area keeps the window's shape under its sentence.
    m_video = session.makeVideoWidget();
    if (!m_video)
        m_video = new QWidget;
    m_video->setMinimumSize(640, 360);
    column->addWidget(m_video, 1);
    // The player has no controls of its own: the seek bar follows the position and moves it.
    auto* seekRow = new QHBoxLayout;
    m_seek = new QSlider(Qt::Horizontal);
    m_seek->setAccessibleName(QStringLiteral("Position"));
    m_seek->setRange(0, 0);
    seekRow->addWidget(m_seek, 1);
    m_time = ClassicToolPieces::caption(QString());
    seekRow->addWidget(m_time);
    column->addLayout(seekRow);
    VideoPlaybackSession* preview = &session;
    const auto showTime = [this, preview] {
        // Minutes are not folded into hours and part seconds are dropped: 3725400 ms is 3725 s and
        // reads "62:05".
        const auto clock = [](qint64 ms) {
            const qint64 seconds = ms / 1000;
            return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
        };
        m_time->setText(clock(preview->position()) + QStringLiteral(" / ") + clock(preview->duration()));
    };
    connect(preview, &VideoPlaybackSession::durationChanged, this, [this, showTime](qint64 duration) {
        // The slider counts milliseconds in an int, so longer values are capped at 2147483647 ms,
        // about 24.8 days, instead of wrapping to a negative range.
        m_seek->setRange(0, int(std::min<qint64>(duration, std::numeric_limits<int>::max())));
        showTime();
    });
    connect(preview, &VideoPlaybackSession::positionChanged, this, [this, showTime](qint64 position) {
        // While the handle is held, playback must not pull it away from the pointer; the time text
        // still follows the player.
        if (!m_seek->isSliderDown())
            m_seek->setValue(int(std::min<qint64>(position, std::numeric_limits<int>::max())));
        showTime();
    });
    // sliderMoved comes from dragging and not from setValue, so the position updates above do not
    // return to the session as seeks.
    connect(m_seek, &QSlider::sliderMoved, preview, [preview](int position) { preview->seek(position); });
    // The length may be known before the window opens.
    m_seek->setRange(0, int(std::min<qint64>(preview->duration(), std::numeric_limits<int>::max())));
    m_seek->setValue(int(std::min<qint64>(preview->position(), std::numeric_limits<int>::max())));
    showTime();
    m_error = ClassicToolPieces::text(QString(), ClassicToolPieces::calloutFont(), KitSystemColors::red());
    column->addWidget(m_error);
    auto* controls = new QHBoxLayout;
    m_play = new KitBorderedButton(QStringLiteral("Play"));
    m_play->setAccessibleName(QStringLiteral("Play"));
    connect(m_play, &QAbstractButton::clicked, this, [this] {
        if (m_session && !m_session->error())
            m_session->togglePlayback();
    });
    controls->addWidget(m_play);
    m_mute = new QCheckBox(QStringLiteral("Mute preview"));
    connect(m_mute, &QCheckBox::toggled, this, [this](bool muted) {
        if (m_session)
            m_session->setMuted(muted);
    });
    controls->addWidget(m_mute);
    m_soundless = ClassicToolPieces::caption(QString::fromLatin1(VideoPlaybackSession::soundlessMessage));
    column->addWidget(m_soundless);
    controls->addWidget(ClassicToolPieces::caption(QStringLiteral("Space to play or pause")));
    controls->addStretch(1);
    m_done = new KitBorderedButton(QStringLiteral("Done"));
    m_done->setAccessibleName(QStringLiteral("Done"));
    connect(m_done, &QAbstractButton::clicked, this, [this] {
        if (requestClose)
            requestClose();
    });
    controls->addWidget(m_done);
    column->addLayout(controls);
    // Both keys click the buttons instead of calling the session, so they follow the same rules:
    // with Play disabled by an error, Space does nothing.
    auto* space = new QShortcut(QKeySequence(Qt::Key_Space), this);
    connect(space, &QShortcut::activated, m_play, &QAbstractButton::click);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, m_done, &QAbstractButton::click);
    connect(&session, &VideoPlaybackSession::changed, this, &VideoPlaybackView::refresh);
    // The changed signal reports later changes only; this call sets the first state of the
    // buttons, the mute box and the messages.
    refresh();
}

VideoPlaybackView::~VideoPlaybackView()
{
    // The player stops showing into a widget that is going away.
    if (m_session)
        m_session->detachVideo();
}

void VideoPlaybackView::refresh()
{
    if (!m_session)
        return;
    const bool playing = m_session->isPlaying();
    m_play->setText(playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
    m_play->setAccessibleName(m_play->text());
    m_play->setEnabled(!m_session->error());
    m_error->setVisible(m_session->error().has_value());
    m_error->setText(m_session->error().value_or(QString()));
    // Setting the box also emits toggled, which calls setMuted on the session; comparing first
    // leaves that out when nothing differs.
    if (m_mute->isChecked() != m_session->isMuted())
        m_mute->setChecked(m_session->isMuted());
    m_mute->setEnabled(m_session->hasSound());
    // Without a player at all its error says why; there is no sound output to speak of.
    const bool soundless = m_session->hasPlayer() && !m_session->hasSound();
    m_mute->setToolTip(soundless ? QString::fromLatin1(VideoPlaybackSession::soundlessMessage) : QString());
    m_soundless->setVisible(soundless);
}

void VideoPlaybackView::closeEvent(QCloseEvent* event)
{
    // An ignored close event keeps the window on screen, so it stays until the owner answers the
    // request.
    event->ignore();
    if (requestClose)
        requestClose();
}

VideoPlaybackWindow::~VideoPlaybackWindow()
{
    // A virtual call in a destructor runs this class's own version, which is the one wanted here.
    close();
}

void VideoPlaybackWindow::open(VideoPlaybackSession& session, std::function<void()> requestClose)
{
    // One view at a time: an earlier preview is deleted, and so detached from its session, before
    // the new one is built.
    close();
    m_view = new VideoPlaybackView(session, std::move(requestClose));
    // The view's lifetime belongs to m_view and close(), so Qt must not delete it on its own.
    m_view->setAttribute(Qt::WA_DeleteOnClose, false);
    m_view->setWindowTitle(QStringLiteral("Video Preview: ") + session.name());
    m_view->resize(760, 560);
    show();
}

void VideoPlaybackWindow::show()
{
    if (m_view) {
        // show also brings back a preview that is already open; a minimized one has to be restored
        // before raising it has a visible effect.
        if (m_view->isMinimized())
            m_view->showNormal();
        m_view->show();
        m_view->raise();
        m_view->activateWindow();
    }
}

void VideoPlaybackWindow::close()
{
    if (!m_view)
        return;
    // Detached first, so closing here never asks the owner to close again.
    m_view->requestClose = {};
    m_view->hide();
    // Deleting the view clears the QPointer, so a second close or a later show finds null and does
    // nothing.
    delete m_view.data();
}

} // namespace talvorn
