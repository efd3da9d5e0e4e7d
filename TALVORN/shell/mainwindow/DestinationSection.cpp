/*
 * Defines the page groups as one constant list, built on the first call and returned by reference
 * from then on.
 */
#include "TALVORN/shell/mainwindow/DestinationSection.h"

namespace talvorn {

const QList<DestinationSection>& destinationSections() {
    using D = TalvornDestination;
    // The id and the title are independent: the group stored as "mac" is shown as "Devices".
    // Changing an id would lose the fold state saved under it, while a title can change freely.
    // Categories may repeat, as Work and Desk share one, so a category does not identify a group.
    static const QList<DestinationSection> sections{
        {QStringLiteral("power"),
         QStringLiteral("Power"),
         DSCategory::power,
         {D::keepAwake, D::battery, D::system}},
        {QStringLiteral("work"),
         QStringLiteral("Work"),
         DSCategory::work,
         {D::windows, D::radial, D::launcher, D::clipboard, D::cleanPaste, D::text, D::dictation,
          D::capture, D::screenshots}},
        {QStringLiteral("desk"),
         QStringLiteral("Desk"),
         DSCategory::work,
         {D::todo, D::notes, D::timer, D::teleprompter}},
        {QStringLiteral("mac"),
         QStringLiteral("Devices"),
         DSCategory::devices,
         {D::sound, D::camera, D::displays, D::notch, D::menuBar, D::mouse, D::wallpapers}},
        {QStringLiteral("files"),
         QStringLiteral("Files & Apps"),
         DSCategory::files,
         {D::shelf, D::fileTools, D::storage, D::apps}},
        {QStringLiteral("automation"),
         QStringLiteral("Automation"),
         DSCategory::automation,
         {D::profiles, D::rules, D::tasks, D::aiUsage}},
    };
    return sections;
}

} // namespace talvorn
