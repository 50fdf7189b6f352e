/*
 * Drives AdService with a hand-stepped clock and checks its three duties: remembering one banner
 * kind per position, tracing requests, and making the next interstitial wait for a load delay. The
 * banner tests replay lists of small operations from tables. The interstitial tests advance the
 * clock themselves, so no test waits in real time.
 */
#include "platform/services/ads.h"

#include <gtest/gtest.h>

#include "platform/core/trace.h"

using engine::AdService;
using engine::BannerKind;
using engine::BannerPosition;

namespace {

constexpr auto Top = BannerPosition::Top, TL = BannerPosition::TopLeft, TR = BannerPosition::TopRight,
               BL = BannerPosition::BottomLeft, BR = BannerPosition::BottomRight;
constexpr auto None = BannerKind::None, Std = BannerKind::Standard, Rect = BannerKind::Rectangle;

using Op = std::function<void(AdService&)>;
// The position is captured by value because the returned operation runs long after this call has
// ended.
Op show(BannerPosition p) {
    return [p](AdService& a) { a.show_banner(p); };
}
Op rect(BannerPosition p) {
    return [p](AdService& a) { a.show_rectangle_banner(p); };
}
Op hide(BannerPosition p) {
    return [p](AdService& a) { a.hide_banner(p); };
}
const Op hide_all = [](AdService& a) { a.hide_all_banners(); };

// One row of the banner table. The operations run in order on a fresh service, and expected is
// indexed by the numeric value of BannerPosition. An empty {} stands for five zero values, so it
// relies on None being the zero value of BannerKind.
struct BannerCase {
    const char* name;
    std::vector<Op> ops;
    std::array<BannerKind, engine::kBannerPositions>
        expected; // top, top-left, top-right, bottom-left, bottom-right
};

// A position holds the last kind shown there until it is hidden. For example show(TR), hide(TR),
// show(TL), rect(BL) ends with a standard banner at top left, a rectangle at bottom left and
// nothing elsewhere.
TEST(AdService, KeepsOneBannerPerPosition) {
    const std::vector<BannerCase> cases = {
        {"nothing shown yet", {}, {None, None, None, None, None}},
        {"a panel shown twice",
         {show(TL), show(TR), rect(BL), show(TL), show(TR), rect(BL)},
         {None, Std, Std, Rect, None}},
        {"rectangle panel replaces the top right banner",
         {show(TR), hide(TR), show(TL), rect(BL)},
         {None, Std, None, Rect, None}},
        {"and closing it leaves nothing", {show(TR), hide(TR), show(TL), rect(BL), hide(BL), hide(TL)}, {}},
        {"hiding touches only its position",
         {show(Top), show(TL), hide(TL), hide(BR)},
         {Std, None, None, None, None}},
        {"hide all", {show(Top), show(TL), show(TR), rect(BL), hide_all}, {}},
        {"showing after hide all", {show(Top), hide_all, show(TR)}, {None, None, Std, None, None}},
        {"the last kind shown wins", {show(BL), rect(BL)}, {None, None, None, Rect, None}},
    };
    for (auto& c : cases) {
        engine::Clock clock;
        // A null trace is accepted, and a new clock and service per row keep banners from leaking
        // into the next case.
        AdService ads(nullptr, &clock);
        for (auto& op : c.ops)
            op(ads);
        for (int p = 0; p < engine::kBannerPositions; ++p)
            EXPECT_EQ(ads.banner(static_cast<BannerPosition>(p)), c.expected[p])
                << c.name << " at " << engine::banner_position_name(static_cast<BannerPosition>(p));
    }
}

// The rows share one service, so their order matters: the first interstitial is shown, and the
// second, with the clock standing still, is refused but still traced with "shown":false.
TEST(AdService, TracesEveryRequest) {
    const std::vector<std::pair<Op, std::string>> cases = {
        {show(Top), R"({"request":"show_banner","position":"top"})"},
        {show(TL), R"({"request":"show_banner","position":"top_left"})"},
        {show(TR), R"({"request":"show_banner","position":"top_right"})"},
        {rect(BL), R"({"request":"show_rectangle_banner","position":"bottom_left"})"},
        {hide(BR), R"({"request":"hide_banner","position":"bottom_right"})"},
        {hide(BR), R"({"request":"hide_banner","position":"bottom_right"})"}, // even when nothing is there
        {hide_all, R"({"request":"hide_all_banners"})"},
        {[](AdService& a) { a.show_interstitial(); }, R"({"request":"show_interstitial","shown":true})"},
        {[](AdService& a) { a.show_interstitial(); }, R"({"request":"show_interstitial","shown":false})"},
    };
    engine::Clock clock;
    engine::Trace trace(&clock);
    AdService ads(&trace, &clock);
    for (auto& [op, json] : cases)
        op(ads);
    // Must stop here on a mismatch, since the loop below indexes the events by row number.
    ASSERT_EQ(trace.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(trace.events()[i].kind, "ad");
        EXPECT_EQ(engine::to_json(trace.events()[i].data), cases[i].second);
    }
}

TEST(AdService, InterstitialReadyAgainAfterTheLoadDelayInRealTime) {
    engine::Clock clock;
    AdService ads(nullptr, &clock, 5.0);
    EXPECT_TRUE(ads.interstitial_ready()) << "the first one is ready at once";
    EXPECT_TRUE(ads.show_interstitial());
    EXPECT_EQ(ads.interstitials_shown(), 1);

    clock.set_time_scale(0); // a paused game: only real time moves
    // After 4.9 of 5 seconds the load is unfinished; the 0.1 added below reaches the limit
    // exactly, and the limit itself counts as ready.
    clock.advance(engine::to_nanos(4.9));
    EXPECT_FALSE(ads.interstitial_ready());
    EXPECT_FALSE(ads.show_interstitial());
    EXPECT_EQ(ads.interstitials_shown(), 1);

    clock.advance(engine::to_nanos(0.1)); // exactly the delay since it was shown
    EXPECT_TRUE(ads.interstitial_ready());
    EXPECT_TRUE(ads.show_interstitial());
    EXPECT_FALSE(ads.show_interstitial()) << "each shown one starts a fresh load";
    EXPECT_EQ(ads.interstitials_shown(), 2);
}

TEST(AdService, RefusedInterstitialDoesNotPostponeTheNext) {
    engine::Clock clock;
    AdService ads(nullptr, &clock, 2.0);
    ads.show_interstitial();
    // Refusals come at 0.5, 1.0 and 1.5 s. The next try, at 2.0 s after the one shown, succeeds;
    // had a refusal restarted the delay, it would be just 0.5 s in.
    for (int i = 0; i < 3; ++i) {
        clock.advance(engine::to_nanos(0.5));
        EXPECT_FALSE(ads.show_interstitial());
    }
    clock.advance(engine::to_nanos(0.5));
    EXPECT_TRUE(ads.show_interstitial());
}

TEST(AdService, NeedsAClock) {
    // The clock is the required one of the two pointers, as the tests above pass a null trace.
    EXPECT_THROW(AdService(nullptr, nullptr), std::invalid_argument);
}

} // namespace
