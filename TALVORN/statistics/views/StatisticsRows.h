#pragma once

#include <QHash>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QComboBox;
class QVBoxLayout;

namespace talvorn {

class KitText;

// The body of a statistics card as a list of items (labelled values, texts, captions, switches,
// pickers, embedded views and collapsible groups), drawn as one column. A view describes its whole
// content on every update; when the list has the same shape as the one shown (the same kinds under the
// same keys), the texts, switches and pickers are updated in place, so a reading never pulls a widget
// from under the pointer. Otherwise the column is built anew, keeping the open state of each group and
// the embedded views the caller owns. Main thread only.
class StatisticsRows final : public QWidget {
public:
    struct Entry {
        QString label;
        QVariant value;
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    struct Item {
        enum class Kind { row, headline, text, caption, notice, toggle, picker, widget, group, end };
        Kind kind = Kind::text;
        QString key;
        QString title;
        QString value;
        QString symbol;
        bool large = false;
        bool checked = false;
        bool enabled = true;
        QList<Entry> entries;
        QVariant selected;
        std::function<void(const QVariant&)> picked;
        std::function<void(bool)> toggled;
        // An embedded view: owned by the caller, moved between columns but never deleted here.
        QPointer<QWidget> widget;
        // A group's open state when first shown, and who hears of the user's opening or closing it.
        bool open = false;
        std::function<void(bool)> opened;
    };

    // Collects the items of one description, in order.
    class Builder {
    public:
        void row(const QString& key, const QString& title, const QString& value, bool large = false);
        void headline(const QString& key, const QString& text);
        void text(const QString& key, const QString& text);
        void caption(const QString& key, const QString& text);
        void notice(const QString& key, const QString& symbol, const QString& text);
        void toggle(const QString& key, const QString& title, bool checked, std::function<void(bool)> toggled);
        void picker(const QString& key, const QString& title, QList<Entry> entries, const QVariant& selected,
                    std::function<void(const QVariant&)> picked, bool enabled = true);
        void widget(const QString& key, QWidget* widget);
        // Items up to the matching end() are the group's content.
        void group(const QString& key, const QString& title, const QString& value = {}, bool open = false,
                   std::function<void(bool)> opened = {});
        void end();
        QList<Item> items;
    };

    explicit StatisticsRows(int spacing = 12, QWidget* parent = nullptr);

    void show(const QList<Item>& items);

    // What the item under `key` reads: a row's value, a text's text, a group's title; empty when absent.
    QString text(const QString& key) const;
    // A row's or group's label.
    QString title(const QString& key) const;
    bool contains(const QString& key) const { return m_kinds.contains(key); }
    QStringList keys() const { return m_order; }
    // The switch, picker or group button under `key`, for tests and accessibility.
    QWidget* control(const QString& key) const { return m_controls.value(key); }
    bool isOpen(const QString& key) const { return m_open.value(key); }
    void setOpen(const QString& key, bool open);

private:
    using Shape = QList<std::pair<Item::Kind, QString>>;
    void build(const QList<Item>& items);
    void update(const QList<Item>& items);

    int m_spacing;
    QWidget* m_body = nullptr;
    Shape m_shape;
    QStringList m_order;
    QHash<QString, Item::Kind> m_kinds;
    QHash<QString, KitText*> m_texts;
    QHash<QString, KitText*> m_titles;
    QHash<QString, QWidget*> m_controls;
    QHash<QString, QWidget*> m_groupBodies;
    QHash<QString, bool> m_open;
    QHash<QString, std::function<void(bool)>> m_toggled;
    QHash<QString, std::function<void(const QVariant&)>> m_picked;
    QHash<QString, std::function<void(bool)>> m_opened;
    QHash<QString, QList<Entry>> m_entries;
    QList<QPointer<QWidget>> m_embedded;
};

} // namespace talvorn
