#pragma once

#include <QWidget>

namespace talvorn {

namespace platform {
class Defaults;
}

class ArchiveController;
class ArchiveStudioView;
class ArchivesView;
class ModuleDirectory;
class V3Page;

// The main window's page of the file tools as far as they are built: the Archives tool's studio view
// under the page header with the module's switch.
class ArchivesPage final : public QWidget {
public:
    struct Dependencies {
        ArchiveController& controller;
        ModuleDirectory& modules;
        platform::Defaults& defaults;
    };

    explicit ArchivesPage(Dependencies dependencies, QWidget* parent = nullptr);

    ArchiveStudioView* studio() const { return m_studio; }
    ArchivesView* classic() const { return m_classic; }
    // The studio layout or the classic page; not kept, a new page starts in the studio layout.
    void showClassic(bool classic);

private:
    V3Page* m_page = nullptr;
    ArchiveStudioView* m_studio = nullptr;
    ArchivesView* m_classic = nullptr;
    QWidget* m_classicLayout = nullptr;
};

} // namespace talvorn
