// Where the screen-edge button comes up, and when it goes.
#pragma once

#include <QPoint>
#include <QRect>
#include <optional>

namespace tw {

struct EdgeScreen {
    int widthTwips = 0;
    int heightTwips = 0;
    double tppX = 15;
    double tppY = 15;
};

struct EdgeChoice {
    bool top = false, bottom = false, left = false, right = false;
};

// The pointer in whole twips, from pixels.
QPoint PointerTwips(const QPoint& px, const EdgeScreen& screen);

// True when the pointer (pixels) lies on the first or last pixel row or column.
bool PointerOnEdge(const QPoint& px, const EdgeScreen& screen);

// The button's rectangle in twips for a pointer on an enabled edge, away
// from its ends (1600 twips along the top and bottom, 800 along the sides);
// none elsewhere. Later edges in the order top, bottom, left, right win.
std::optional<QRect> EdgeButtonPlace(const QPoint& px, const EdgeScreen& screen,
                                     const EdgeChoice& edges, const QSize& buttonTwips);

// True when the pointer (twips) is more than 100 twips away from the button.
bool PointerLeftButton(const QPoint& twips, const QRect& buttonTwips);

} // namespace tw
