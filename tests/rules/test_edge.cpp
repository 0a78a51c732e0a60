// Where the screen-edge button comes up and when it goes, at 15 twips a pixel.
#include "rules/EdgeRules.h"

#include <gtest/gtest.h>

using namespace tw;

namespace {

// 1024 x 768 pixels.
const EdgeScreen kScreen{15360, 11520, 15, 15};
const QSize kButton(1056, 336);
const EdgeChoice kAll{true, true, true, true};

} // namespace

TEST(EdgeButton, ComesUpAwayFromTheEndsOfAnEnabledEdge) {
    struct Case {
        QPoint px;
        EdgeChoice edges;
        std::optional<QPoint> at; // top-left in twips
    } cases[] = {
        // Top edge: column 107 is 1605 twips, more than 1600 from the end.
        {{107, 0}, {true}, QPoint(1605 - 528, 0)},
        {{106, 0}, {true}, std::nullopt},
        // The far end of the top edge: 15360 - 1600 = 13760 twips, column 917.33.
        {{916, 0}, {true}, QPoint(13740 - 528, 0)},
        {{918, 0}, {true}, std::nullopt},
        // Bottom edge is the last pixel row, 767.
        {{500, 767}, {false, true}, QPoint(7500 - 528, 11520 - 336)},
        {{500, 766}, kAll, std::nullopt},
        // Left and right edges: 800 twips from the corners.
        {{0, 400}, {false, false, true}, QPoint(0, 6000 - 168)},
        {{0, 53}, {false, false, true}, std::nullopt}, // 795 twips
        {{0, 54}, {false, false, true}, QPoint(0, 810 - 168)},
        {{0, 714}, {false, false, true}, QPoint(0, 10710 - 168)},
        {{0, 715}, {false, false, true}, std::nullopt}, // 10725: within 800 of 11520
        {{1023, 300}, {false, false, false, true}, QPoint(15360 - 1056, 4500 - 168)},
        // An edge that is not enabled shows nothing, even with others on.
        {{500, 0}, {false, true, true, true}, std::nullopt},
        {{0, 400}, {true, true, false, true}, std::nullopt},
        // Corners never show it.
        {{0, 0}, kAll, std::nullopt},
        {{1023, 767}, kAll, std::nullopt},
        // Off every edge.
        {{500, 400}, kAll, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto place = EdgeButtonPlace(c.px, kScreen, c.edges, kButton);
        ASSERT_EQ(place.has_value(), c.at.has_value()) << c.px.x() << "," << c.px.y();
        if (place) {
            EXPECT_EQ(place->topLeft(), *c.at) << c.px.x() << "," << c.px.y();
            EXPECT_EQ(place->size(), kButton);
        }
    }
}

TEST(EdgeButton, StaysWithinTheScreenAlongTheEdge) {
    // A wide button near either end of the top edge is kept on the screen.
    const QSize wide(4000, 336);
    const auto nearLeft = EdgeButtonPlace({107, 0}, kScreen, kAll, wide);
    ASSERT_TRUE(nearLeft.has_value());
    EXPECT_EQ(nearLeft->left(), 0);
    const auto nearRight = EdgeButtonPlace({916, 0}, kScreen, kAll, wide);
    ASSERT_TRUE(nearRight.has_value());
    EXPECT_EQ(nearRight->left(), 15360 - 4000);
}

TEST(EdgeButton, GoesWhenThePointerIsMoreThan100TwipsAway) {
    const QRect b(3000, 0, 1056, 336);
    struct Case {
        QPoint t;
        bool gone;
    } cases[] = {
        {{3500, 100}, false},
        {{2900, 100}, false},
        {{2899, 100}, true},
        {{3000 + 1056 + 100, 0}, false},
        {{3000 + 1056 + 101, 0}, true},
        {{3500, 336 + 100}, false},
        {{3500, 336 + 101}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointerLeftButton(c.t, b), c.gone) << c.t.x() << "," << c.t.y();
}
