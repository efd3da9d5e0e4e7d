#pragma once

#include "TALVORN/island/controller/IslandValues.h"
#include <QWidget>

#include <QList>

namespace talvorn {

class InterfaceSettings;
class NotchOrderList;
class NotchOrderRow;
struct InterfacePreferences;

// The Pages in the Notch sheet: the open island's five pages in their order, each with arrows and a
// switch (Now always stays on). A move saves the whole order; a switch saves the hidden pages sorted,
// or clears them when none is left. Today and Mirror show whether their page option, switched in
// Extra pages, is still off. Keeps no state of its own.
class NotchTabOrderCard final : public QWidget {
public:
    explicit NotchTabOrderCard(InterfaceSettings& interface, QWidget* parent = nullptr);

    static QString optionNote();

    const QList<NotchOrderRow*>& rows() const;

    void move(IslandTab tab, int offset);
    void setShown(IslandTab tab, bool shown);

private:
    void rebuild();

    InterfaceSettings& m_interface;
    NotchOrderList* m_list;
};

} // namespace talvorn
