/*
 * Converts between twips and pixels with the screen service's twips-per-pixel factors. Each widget
 * keeps its twips rectangle as a dynamic property, so TwipsOf returns what PlaceTwips last set.
 * ToQColor turns stored colours into QColors, and SetColors uses it for a widget's window and text
 * roles.
 */
#include "forms/Twips.h"

#include "model/Board.h"
#include "platform/Platform.h"

#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

namespace tw {

int PxX(double twips) {
    // With 15 twips per pixel, 450 twips give 30 pixels; qRound takes fractions to the nearest
    // pixel.
    return qRound(twips / services().screen->twipsPerPixelX());
}
int PxY(double twips) {
    return qRound(twips / services().screen->twipsPerPixelY());
}
double TwX(double px) {
    return px * services().screen->twipsPerPixelX();
}
double TwY(double px) {
    return px * services().screen->twipsPerPixelY();
}

void PlaceTwips(QWidget* w, const QRect& t) {
    w->setProperty("twips", t);
    w->setGeometry(PxX(t.x()), PxY(t.y()), PxX(t.width()), PxY(t.height()));
}

QRect TwipsOf(const QWidget* w) {
    return w->property("twips").toRect();
}

QColor ToQColor(int32_t color, const QPalette& palette) {
    if (color == kSysHighlight) return palette.color(QPalette::Active, QPalette::Highlight);
    if (color == kSysHighlightText)
        return palette.color(QPalette::Active, QPalette::HighlightedText);
    const auto c = uint32_t(color);
    // The low byte is red, the next is green and the next is blue; the top byte is ignored.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

void SetColors(QWidget* w, int32_t back, int32_t fore) {
    QPalette p = w->palette();
    const QPalette sys = QGuiApplication::palette();
    p.setColor(QPalette::Window, ToQColor(back, sys));
    p.setColor(QPalette::WindowText, ToQColor(fore, sys));
    w->setPalette(p);
    // Without autofill a child widget would not paint its Window colour behind itself.
    w->setAutoFillBackground(true);
}

} // namespace tw
