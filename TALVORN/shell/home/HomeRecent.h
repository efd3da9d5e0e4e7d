#pragma once

#include "TALVORN/capture/library/CaptureItem.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <expected>
#include <functional>

class QTimer;

namespace talvorn {

class CaptureLibrary;
class DSChip;
class EqualGrid;
class KitText;

// One capture on Home: its thumbnail, name, how long ago it was taken, and Copy and Show.
// Puts a capture on the clipboard; `done` answers later with nothing, or why it is not there.
using RecentCaptureCopy =
    std::function<void(const CaptureItem& item, std::function<void(std::expected<void, QString> copied)> done)>;

class RecentCaptureCard final : public QWidget {
    Q_OBJECT

public:
    static constexpr int copiedMilliseconds = 1600;

    RecentCaptureCard(const CaptureItem& item, RecentCaptureCopy copy,
                      std::function<void(const CaptureItem&)> reveal, QWidget* parent = nullptr);

    const CaptureItem& item() const { return m_item; }
    void setItem(const CaptureItem& item);
    DSChip* copyChip() const { return m_copy; }
    DSChip* revealChip() const { return m_reveal; }
    // Why the last Copy put nothing on the clipboard, shown under the chips; empty after one that worked.
    QString copyFailure() const;
    bool hasThumbnail() const { return !m_thumbnail.isNull(); }
    // "just now", "5 minutes ago", "yesterday"…
    static QString relativeDate(const QDateTime& date, const QDateTime& now);

private:
    void loadThumbnail();
    void setCopied(bool copied);
    void showCopyFailure(const QString& message);

    CaptureItem m_item;
    RecentCaptureCopy m_copyAction;
    std::function<void(const CaptureItem&)> m_revealAction;
    QWidget* m_picture;
    KitText* m_name;
    KitText* m_date;
    DSChip* m_copy;
    DSChip* m_reveal;
    KitText* m_copyFailure;
    QTimer* m_copiedTimer;
    QImage m_thumbnail;
    quint64 m_thumbnailRequest = 0;
};

// The last section of Home: the four newest captures of the library as cards, with a link to every
// capture. Shows nothing while the library holds none; lists and watches the folder once shown.
class HomeRecent final : public QWidget {
    Q_OBJECT

public:
    static constexpr int shown = 4;

    // `showAll` null: no "All Captures" button (no capture page to lead to).
    HomeRecent(CaptureLibrary& library, RecentCaptureCopy copy,
               std::function<void(const CaptureItem&)> reveal, std::function<void()> showAll,
               QWidget* parent = nullptr);

    QList<RecentCaptureCard*> cards() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    QPointer<CaptureLibrary> m_library;
    RecentCaptureCopy m_copy;
    std::function<void(const CaptureItem&)> m_reveal;
    QWidget* m_header;
    QWidget* m_gridHost;
    EqualGrid* m_grid;
    QHash<QString, RecentCaptureCard*> m_cards;
};

} // namespace talvorn
