/*
 * Makes both box layouts through one template, so columns and rows treat margins and spacing
 * alike.
 */
#include "TALVORN/files/studio/StudioLayouts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvorn {

namespace {

template <typename Layout>
Layout* flush(QWidget* holder, int spacing)
{
    auto* layout = new Layout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    // Zero is a real spacing that packs the items together, so only negative numbers skip this.
    if (spacing >= 0)
        layout->setSpacing(spacing);
    return layout;
}

} // namespace

QVBoxLayout* flushColumn(QWidget* holder, int spacing)
{
    return flush<QVBoxLayout>(holder, spacing);
}

QHBoxLayout* flushRow(QWidget* holder, int spacing)
{
    return flush<QHBoxLayout>(holder, spacing);
}

} // namespace talvorn
