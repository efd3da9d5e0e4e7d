#pragma once

#include "TALVORN/kit/V3SectionItem.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace talvorn {

// The floating menu of a page's sections, on the kit's glass: one 32-point row per entry, 216 points
// wide with icons and titles, or 40 points wide with icons only when compact. The marked entry is the
// page's current section; choosing an entry calls back, the page decides what happens.
class V3SectionMenu final : public QWidget {
public:
    using Choose = std::function<void(const V3SectionItem&)>;

    static constexpr int rowHeight = 32;
    static constexpr int fullRowWidth = 216;
    static constexpr int compactRowWidth = 40;
    static constexpr int padding = 6;
    static constexpr int rowSpacing = 2;
    static constexpr qreal cornerRadius = 16;

    V3SectionMenu(QList<V3SectionItem> items, std::optional<QString> selected, bool compact, Choose choose,
                  QWidget* parent = nullptr);

    const QList<V3SectionItem>& items() const { return m_items; }
    // Replaces the entries, for a page whose entries come and go with its state.
    void setItems(QList<V3SectionItem> items);
    std::optional<QString> selected() const { return m_selected; }
    void setSelected(std::optional<QString> selected);
    bool isCompact() const { return m_compact; }
    void setCompact(bool compact);
    std::optional<QString> hovered() const { return m_hovered; }
    // The row buttons, in the order of the entries.
    QList<QAbstractButton*> rows() const { return m_rows; }

    // "Go to " and the title for an inline entry; otherwise the title when it begins with "Open ", else
    // "Open " and the title. Both the tool tip and the accessible name.
    static QString helpText(const V3SectionItem& item);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend class V3SectionMenuRow;
    void buildRows();
    void setHovered(std::optional<QString> hovered);
    void chose(int index);

    QList<V3SectionItem> m_items;
    std::optional<QString> m_selected;
    bool m_compact;
    Choose m_choose;
    std::optional<QString> m_hovered;
    QList<QAbstractButton*> m_rows;
};

} // namespace talvorn
