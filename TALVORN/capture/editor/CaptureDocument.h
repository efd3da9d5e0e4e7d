#pragma once

#include "TALVORN/capture/editor/CaptureDocumentState.h"
#include "TALVORN/capture/library/CaptureItem.h"
#include "TALVORN/output/ScreenshotImage.h"
#include "TALVORN/output/ScreenshotError.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <atomic>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

class QThreadPool;
class QTimer;

namespace talvorn {

class CaptureLibrary;

// What the document shows of a picture without its encoded bytes: renders stay decoded, and a PNG is
// made only for what is copied, saved or written into a project.
struct CapturePictureInfo {
    QString name;
    qint64 width = 0;
    qint64 height = 0;
};

// One finished render: the edited picture and the framed one as the engine drew them (8-bit premultiplied
// RGBA), shown by the canvas as they are: converting 12 megapixels for the screen would cost more than a
// scaled paint of them does.
struct CaptureRender {
    QImage editedBitmap;
    QImage framedBitmap;
    // The untouched picture: no visible edit and a plain frame, so its own PNG stands for the result.
    bool untouched = false;
};

// The model of one editor window: the untouched picture, the edits laid over it and the frame, whole-
// state undo and redo, and what was last opened or saved. Every change records one undo step and asks
// for a render, which waits `renderDelay`, applies the visible edits and the frame on the document's
// own thread and publishes only when no newer request came meanwhile. Main thread.
class CaptureDocument final : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype undoLimit = 80;
    static constexpr qsizetype layerLimit = CaptureDocumentState::layerLimit;
    static constexpr std::chrono::milliseconds renderDelay{45};
    static constexpr qint64 captureFileLimit = 134217728;
    static inline const QString layerLimitMessage =
        QStringLiteral("This image has reached 300 edits. Export a copy to continue.");
    static inline const QString openFailurePrefix = QStringLiteral("Couldn't open this image: ");
    // What a save says when there is no finished picture to write (a render failed or was still going).
    static inline const QString nothingFinishedMessage =
        QStringLiteral("The picture isn't finished yet. Wait until it shows, then save again.");

    using Settled = std::function<void(std::optional<ScreenshotImage>)>;
    using Saved = std::function<void(std::expected<CaptureItem, ScreenshotError>)>;

    explicit CaptureDocument(QObject* parent = nullptr);
    ~CaptureDocument() override; // cancels the running render; what it still finishes is dropped

    const std::optional<ScreenshotImage>& original() const { return m_original; }
    // The opened picture's bytes as they came (a 16-bit PNG, a JPEG, a WebP…), what its project keeps.
    const QByteArray& originalSource() const { return m_originalSource; }
    // Whether a save may write over the opened file: it is one of our saved captures (its original is in
    // its project), or a picture the editor holds without loss. Otherwise a save makes a new file.
    bool writesBack() const { return m_writesBack; }
    const std::optional<CapturePictureInfo>& image() const { return m_image; }
    const std::optional<CapturePictureInfo>& rendered() const { return m_rendered; }
    // The same two pictures decoded, made off the main thread with each render, for the canvas.
    const QImage& imageBitmap() const { return m_imageBitmap; }
    const QImage& renderedBitmap() const { return m_renderedBitmap; }
    const QList<CaptureLayer>& layers() const { return m_layers; }
    const ScreenshotFrame& frame() const { return m_frame; }
    CaptureDocumentState state() const { return {m_layers, m_frame}; }
    bool isRendering() const { return m_isRendering; }
    const std::optional<QString>& issue() const { return m_issue; }
    qsizetype undoCount() const { return m_undo.size(); }
    qsizetype redoCount() const { return m_redo.size(); }
    const CaptureDocumentState& savedState() const { return m_savedState; }
    const std::optional<QString>& savedPath() const { return m_savedPath; }
    const std::optional<QString>& savedDigest() const { return m_savedDigest; }
    const QUuid& revision() const { return m_revision; }

    void addLayer(const ScreenshotEdit& operation, const QString& title);
    void removeLayer(const QUuid& id);
    void toggleLayer(const QUuid& id);
    void moveLayer(const QUuid& id, int offset);
    void undo();
    void redo();
    void recordUndo(const CaptureDocumentState& state);
    void restore(const CaptureDocumentState& state);
    // The frame rule: an equal frame records nothing, an invalid one is put back silently.
    void setFrame(const ScreenshotFrame& frame);
    // Stores the list; no undo step, no render.
    void setLayers(const QList<CaptureLayer>& layers);
    void render();
    bool hasUnsavedChanges() const;
    // The finished picture as a PNG once the latest render ends (encoded off this thread the first time
    // it is asked for); nothing while the last render failed. A message that only informs (the edit
    // limit) does not hold the picture back, so "Export a copy" works.
    void settledRender(Settled done);

    // Opens a capture file with its project, or a picture that was never saved; `done` once it shows.
    // Failures become the issue ("Couldn't open this image: " and why). The file is read off this thread.
    void open(const std::optional<CaptureItem>& item, const std::optional<ScreenshotImage>& picture,
              std::function<void()> done = {});
    // Writes the finished picture over the opened PNG (only while its bytes keep the digest read last)
    // or as a new PNG in the library's folder, with the project beside it. `done` on this thread.
    void save(CaptureLibrary& library, const QString& baseName, Saved done);

signals:
    void imageChanged();
    void renderedChanged();
    void layersChanged();
    void frameChanged();
    void isRenderingChanged();
    void issueChanged();
    void historyChanged();
    void savedChanged();

private:
    struct RenderJob;
    void setIssue(const std::optional<QString>& issue);
    void setRendering(bool rendering);
    void startRender(std::shared_ptr<RenderJob> job);
    void finishRender(const std::shared_ptr<RenderJob>& job,
                      const std::expected<CaptureRender, ScreenshotError>& result);
    void settle();
    void encodeFinished();
    void applyOpened(const std::optional<QString>& path, const std::optional<QString>& digest,
                     const ScreenshotImage& picture, const QImage& surface, const QByteArray& source,
                     bool writesBack, const CaptureDocumentState& state);

    std::optional<ScreenshotImage> m_original;
    // The original decoded once, what every render starts from.
    QImage m_originalSurface;
    QByteArray m_originalSource;
    bool m_writesBack = false;
    std::optional<CapturePictureInfo> m_image;
    std::optional<CapturePictureInfo> m_rendered;
    // The PNG of the published render, made when first asked for; dropped by the next render.
    std::optional<ScreenshotImage> m_encoded;
    bool m_encoding = false;
    QImage m_imageBitmap;
    QImage m_renderedBitmap;
    QList<CaptureLayer> m_layers;
    ScreenshotFrame m_frame = ScreenshotFrame::plain();
    bool m_isRendering = false;
    // Apart from the message: only a failed render holds the finished picture back.
    bool m_renderFailed = false;
    std::optional<QString> m_issue;
    QList<CaptureDocumentState> m_undo;
    QList<CaptureDocumentState> m_redo;
    CaptureDocumentState m_savedState;
    std::optional<QString> m_savedPath;
    std::optional<QString> m_savedDigest;
    bool m_restoring = false;
    QUuid m_revision = QUuid::createUuid();
    std::shared_ptr<RenderJob> m_job;
    QList<Settled> m_waiting;
    // The document's own thread: renders, opens and writes run there one at a time.
    std::unique_ptr<QThreadPool> m_thread;
    // Tells work still on the thread that the document is gone.
    std::shared_ptr<std::atomic_bool> m_alive = std::make_shared<std::atomic_bool>(true);
};

} // namespace talvorn
