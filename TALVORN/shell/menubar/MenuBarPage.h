#pragma once

#include "TALVORN/statistics/valueitems/MenuBarValueKind.h"

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QTimer;

namespace talvorn {

class AppModel;
class InterfaceSettings;
class KitSegmentedControl;
class KitText;
class MenuBarIconsSection;
class MenuBarItemCard;
class MenuBarLookEditor;
class MenuBarPanelBuilder;
class MenuBarStrip;
class V3Page;

// The page of the menu bar (the desktop's tray): which value items show and how they look, previewed
// on a mock bar, the panel that opens from TALVORN's own item, and the hiding of other icons. A thin
// composition: the strip, the cards, the look editor, the panel builder and the icons section each do
// their part; the page keeps the selected kind and the preview's background. Main thread only.
class MenuBarPage final : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* lightPreviewKey = "menuBarPage.lightPreview";

    MenuBarPage(AppModel& model, InterfaceSettings& interface, QWidget* parent = nullptr);

    // The kinds switched on, in declaration order.
    QList<MenuBarValueKind> shownKinds() const;
    MenuBarValueKind selected() const { return m_selected; }
    void select(MenuBarValueKind kind);
    bool lightPreview() const;
    void setLightPreview(bool light);

    V3Page* page() const { return m_page; }
    MenuBarStrip* strip() const { return m_strip; }
    KitText* previewCaption() const { return m_caption; }
    KitText* shownCount() const { return m_count; }
    const QList<MenuBarItemCard*>& cards() const { return m_cards; }
    MenuBarLookEditor* lookEditor() const { return m_editor; }
    MenuBarPanelBuilder* panelBuilder() const { return m_builder; }
    MenuBarIconsSection* iconsSection() const { return m_icons; }
    QAbstractButton* lookSwitch() const { return m_lookSwitch; }

private:
    void refresh();
    void rebuildEditor();
    void toggle(MenuBarValueKind kind);

    AppModel& m_model;
    QPointer<InterfaceSettings> m_interface;
    MenuBarValueKind m_selected = MenuBarValueKind::cpu;
    V3Page* m_page = nullptr;
    KitSegmentedControl* m_background = nullptr;
    MenuBarStrip* m_strip = nullptr;
    QWidget* m_stripSlot = nullptr;
    KitText* m_caption = nullptr;
    KitText* m_count = nullptr;
    QList<MenuBarItemCard*> m_cards;
    QWidget* m_lookSection = nullptr;
    QWidget* m_editorSlot = nullptr;
    QAbstractButton* m_lookSwitch = nullptr;
    MenuBarLookEditor* m_editor = nullptr;
    MenuBarPanelBuilder* m_builder = nullptr;
    MenuBarIconsSection* m_icons = nullptr;
    QTimer* m_timer = nullptr;
};

} // namespace talvorn
