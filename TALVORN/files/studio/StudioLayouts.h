#pragma once

class QHBoxLayout;
class QVBoxLayout;
class QWidget;

namespace talvorn {

// The file tools' pages stack parts flush with the part that holds them: a column or row on `holder`
// without margins, its items `spacing` apart (the style's spacing when below zero).
QVBoxLayout* flushColumn(QWidget* holder, int spacing = -1);
QHBoxLayout* flushRow(QWidget* holder, int spacing = -1);

} // namespace talvorn
