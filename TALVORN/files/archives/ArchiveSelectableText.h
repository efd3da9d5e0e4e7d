#pragma once

#include "TALVORN/kit/AdaptiveColor.h"

#include <QLabel>

namespace talvorn {

// A plain text the user can select and copy (paths, messages), in a kit font and adaptive colour. It
// wraps at word boundaries and takes the width it is given, never more: a long path without spaces is
// cut at the edge on screen yet selected and copied whole. A line limit caps its height.
class ArchiveSelectableText final : public QLabel {
public:
    ArchiveSelectableText(const QFont& font, const AdaptiveColor& color, QWidget* parent = nullptr);

    // 0: no limit.
    void setMaxLines(int lines);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AdaptiveColor m_color;
};

} // namespace talvorn
