/*
 * Builds the list of all tools once and hands out the same one afterwards.
 */
#include "TALVORN/shell/tools/ToolRegistration.h"

namespace talvorn {

const std::vector<ToolRegistration>& toolRegistrations() {
    // The order counts: gatherToolRows appends rows tool after tool in this sequence. A tool
    // function must not call toolRegistrations() itself, as the list is still being initialised.
    static const std::vector<ToolRegistration> tools{windowsTool(), powerTool(), clipboardTool(), filesTool(),
                                                     captureTool(), statisticsTool(), menuBarTool(),
                                                     screenshotsTool(), dictationTool(),
                                                     devicesTool(), automationTool(), ocrTool(), islandTool(), notesTool(), todoTool(), teleprompterTool(),
                                                     textActionsTool(), textTool(), launcherTool(), appsTool(), wallpapersTool()};
    return tools;
}

} // namespace talvorn
