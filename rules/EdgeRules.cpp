/*
 * Decides from the pointer position whether the edge button appears and where. Positions come in
 * as pixels and are checked against the first and last pixel row and column. They are then turned
 * into twips with the screen's twips per pixel, and the button's rectangle is built and later
 * tested in twips.
 */
#include "rules/EdgeRules.h"

#include <algorithm>
#include <cmath>

namespace tw {

namespace {

// Example: 19200 twips at 15 twips a pixel is 1280 pixels, so the last pixel is 1279.
int LastPixel(int twips, double tpp) {
    return int(std::lround(twips / tpp)) - 1;
}

// max is applied last, so a button larger than the limit is placed at 0.
int ClampInto(int v, int size, int limit) {
    return std::max(0, std::min(v, limit - size));
}

} // namespace

QPoint PointerTwips(const QPoint& px, const EdgeScreen& s) {
    return QPoint(int(std::lround(px.x() * s.tppX)), int(std::lround(px.y() * s.tppY)));
}

bool PointerOnEdge(const QPoint& px, const EdgeScreen& s) {
    return px.y() == 0 || px.y() == LastPixel(s.heightTwips, s.tppY) || px.x() == 0 ||
           px.x() == LastPixel(s.widthTwips, s.tppX);
}

std::optional<QRect> EdgeButtonPlace(const QPoint& px, const EdgeScreen& s, const EdgeChoice& edges,
                                     const QSize& button) {
    if (!PointerOnEdge(px, s)) return std::nullopt;
    const QPoint t = PointerTwips(px, s);
    // Rounded half away from zero: a 1001-twip button has a half of 501.
    const int halfW = int(std::lround(button.width() / 2.0));
    const int halfH = int(std::lround(button.height() / 2.0));
    // The bounds are strict: the pointer must be more than 1600 twips from both ends, so a corner
    // pixel brings up no button.
    const bool alongTop = 1600 < t.x() && t.x() < s.widthTwips - 1600;
    const bool alongSide = 800 < t.y() && t.y() < s.heightTwips - 800;
    const int leftAlong = ClampInto(t.x() - halfW, button.width(), s.widthTwips);
    const int topAlong = ClampInto(t.y() - halfH, button.height(), s.heightTwips);

    std::optional<QPoint> at;
    // Each enabled edge overwrites at, so a pointer that qualifies on two edges gets the place of
    // the later one.
    if (px.y() == 0 && edges.top && alongTop) at = QPoint(leftAlong, 0);
    if (px.y() == LastPixel(s.heightTwips, s.tppY) && edges.bottom && alongTop)
        at = QPoint(leftAlong, s.heightTwips - button.height());
    if (px.x() == 0 && edges.left && alongSide) at = QPoint(0, topAlong);
    if (px.x() == LastPixel(s.widthTwips, s.tppX) && edges.right && alongSide)
        at = QPoint(s.widthTwips - button.width(), topAlong);
    if (!at) return std::nullopt;
    return QRect(*at, button);
}

bool PointerLeftButton(const QPoint& t, const QRect& b) {
    // A margin of 100 twips on every side. A pointer exactly on the margin's border still counts
    // as on the button.
    return t.y() < b.top() - 100 || t.y() > b.top() + b.height() + 100 || t.x() < b.left() - 100 ||
           t.x() > b.left() + b.width() + 100;
}

} // namespace tw
