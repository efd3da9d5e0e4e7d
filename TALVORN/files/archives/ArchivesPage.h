#pragma once

#include <QWidget>

namespace talvorn {

namespace platform {
class Defaults;
}

class ArchiveController;
class ArchiveStudioView;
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

private:
    V3Page* m_page = nullptr;
    ArchiveStudioView* m_studio = nullptr;
};

} // namespace talvorn
