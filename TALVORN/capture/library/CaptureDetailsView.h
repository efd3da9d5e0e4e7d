#pragma once

#include "TALVORN/capture/library/CaptureItem.h"

#include <QDateTime>
#include <QImage>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>
#include <thread>

class QAbstractButton;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QTimer;

namespace talvorn {

class CaptureLibrary;
class KitText;
class KitTextField;
namespace platform {
class Notifications;
class Pasteboard;
}

// One capture of the library: its preview and facts, Edit, Copy and Show in Files, free notes, tags,
// one collection, a favourite mark, a reminder, and for pictures the text read out of them so that
// search finds it. Everything entered is stored in the capture's record through the library. Main
// thread; the reading runs on its own thread.
class CaptureDetailsView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int saveDelayMilliseconds = 350;

    struct Dependencies {
        CaptureLibrary& library;
        platform::Pasteboard* pasteboard = nullptr;
        platform::Notifications* notifications = nullptr;
        std::function<void(const CaptureItem&)> openCapture;
        std::function<void(const QString& path)> reveal;
        // Opens an address; only http and https ever reach it.
        std::function<void(const QUrl&)> openAddress;
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
    };

    CaptureDetailsView(const CaptureItem& item, Dependencies dependencies, QWidget* parent = nullptr);
    ~CaptureDetailsView() override;

    // The address a source link may open: http or https with a host; nothing otherwise.
    static std::optional<QUrl> openableSource(const QString& text);
    // The link's label: the host, or the whole text when it has none.
    static QString sourceLabel(const QString& text);

    const CaptureItem& item() const { return m_item; }
    QPlainTextEdit* notesEditor() const { return m_notes; }
    KitTextField* tagsField() const { return m_tags; }
    QComboBox* collectionPicker() const { return m_collection; }
    QAbstractButton* favoriteButton() const { return m_favorite; }
    QAbstractButton* readButton() const { return m_read; }
    QAbstractButton* sourceLink() const { return m_source; }
    QWidget* textCard() const { return m_textCard; }
    QAbstractButton* editButton() const { return m_edit; }
    QAbstractButton* copyButton() const { return m_copy; }
    const QList<QAbstractButton*>& reminderButtons() const { return m_reminderButtons; }
    QAbstractButton* reminderDone() const { return m_reminderDone; }
    QString feedback() const;
    QString recognizedTextShown() const;
    bool reading() const { return m_reading; }

    // Saves notes and tags now (as leaving the view does).
    void saveNotesAndTags();
    void readText();
    void remind(qint64 seconds);
    void createCollection(const QString& name);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void setFeedback(const QString& text);

    CaptureItem m_item;
    Dependencies m_deps;
    QLabel* m_preview;
    QAbstractButton* m_favorite;
    QAbstractButton* m_source = nullptr;
    QAbstractButton* m_edit;
    QAbstractButton* m_copy = nullptr;
    QPlainTextEdit* m_notes;
    KitTextField* m_tags;
    QComboBox* m_collection;
    QWidget* m_reminderIdle;
    QWidget* m_reminderSet;
    KitText* m_reminderDate;
    QList<QAbstractButton*> m_reminderButtons;
    QAbstractButton* m_reminderDone;
    QWidget* m_textCard = nullptr;
    QAbstractButton* m_read = nullptr;
    QAbstractButton* m_copyText = nullptr;
    KitText* m_text = nullptr;
    KitText* m_feedback;
    QTimer* m_saveTimer;
    bool m_reading = false;
    bool m_refreshing = false;
    std::jthread m_reader;
};

} // namespace talvorn
