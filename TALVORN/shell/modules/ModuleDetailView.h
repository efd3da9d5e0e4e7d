#pragma once

#include "TALVORN/vocabulary/TalvornModule.h"

#include <QWidget>

class QScrollArea;

namespace talvorn {

class AppModel;
class ModuleContentView;

// The whole page of one module, the root of a stand-alone module window (Text Actions, Task Monitor):
// the module's content in a vertically scrolling column, inset by 24 points and at most 1,120 points
// wide, centred in wider windows, on the window background, titled with the module's title. It never
// opens or closes windows; the host gives it its minimum size.
class ModuleDetailView final : public QWidget {
public:
    static constexpr int maximumColumnWidth = 1120;
    static constexpr int columnInset = 24;
    static constexpr int columnSpacing = 16;

    // Whether the module has a page to show. The task monitor lays out its own page, which starts with
    // its module header; until that page exists it has none.
    static bool hasPage(TalvornModule module);

    ModuleDetailView(AppModel& model, TalvornModule module, QWidget* parent = nullptr);

    TalvornModule module() const { return m_module; }
    QScrollArea* scrollArea() const { return m_scrollArea; }
    // The column of the content, its insets included.
    QWidget* column() const { return m_column; }
    ModuleContentView* content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TalvornModule m_module;
    QScrollArea* m_scrollArea = nullptr;
    QWidget* m_column = nullptr;
    ModuleContentView* m_content = nullptr;
};

} // namespace talvorn
