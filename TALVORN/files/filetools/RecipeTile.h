#pragma once

#include "TALVORN/files/filetools/FileRecipe.h"

#include <QAbstractButton>
#include <QRectF>
#include <QStringList>

#include <functional>

class QMimeData;

namespace talvorn {

// One recipe of the File Tools page: click to choose files, or drop files on it. Refuses drops while
// its tool is working or when nothing was dropped.
class RecipeTile final : public QAbstractButton {
public:
    // Narrower, and the title and its line no longer fit.
    static constexpr int minimumTileWidth = 180;

    RecipeTile(FileRecipe recipe, QString subtitle, std::function<void(const QStringList&)> dropped,
               QWidget* parent = nullptr);

    FileRecipe recipe() const { return m_recipe; }
    bool isTargeted() const { return m_targeted; }
    void setSubtitle(const QString& subtitle);
    // The design's 128 points high, its title's line and its subtitle's two lines grown with the
    // desktop's text size; the symbol and the margins keep theirs.
    QSize sizeHint() const override;
    // Where the title's one line and the subtitle's lines are drawn in a tile of `size`.
    static QRectF titleFrame(const QSizeF& size);
    static QRectF subtitleFrame(const QSizeF& size);

    // The local files among dropped URLs, in their order.
    static QStringList droppedFiles(const QMimeData* data);
    // What a drop would hand on: nothing while disabled.
    bool acceptsDrop(const QMimeData* data) const;
    // Hands the files on as a drop would; false when refused.
    bool drop(const QMimeData* data);

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    FileRecipe m_recipe;
    QString m_subtitle;
    std::function<void(const QStringList&)> m_dropped;
    bool m_targeted = false;
};

} // namespace talvorn
