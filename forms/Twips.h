// The forms' units: places and sizes are kept in twips, as the layout tables
// give them, and turned into pixels only when a widget is placed.
#pragma once

#include <QColor>
#include <QRect>
#include <cstdint>

class QWidget;
class QPalette;

namespace tw {

// Pixels from twips at the current screen's scale.
int PxX(double twips);
int PxY(double twips);
// Twips from pixels at the current screen's scale.
double TwX(double px);
double TwY(double px);

// Places w at a rectangle given in twips (left, top, width, height) within
// its parent and remembers that rectangle.
void PlaceTwips(QWidget* w, const QRect& twips);
// The rectangle in twips last given to PlaceTwips.
QRect TwipsOf(const QWidget* w);

// A stored colour (0x00BBGGRR, or a system colour stand-in) as a QColor.
QColor ToQColor(int32_t color, const QPalette& palette);
// Paints a widget's background and text in stored colours.
void SetColors(QWidget* w, int32_t back, int32_t fore);

} // namespace tw
