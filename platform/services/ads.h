#pragma once
// The mobile ad service as the game sees it: present or not, one banner per position, and
// interstitials that are shown only when one is ready. Every request is a trace event "ad".
// The window draws placeholders from this state.
#include <array>
#include <string>

#include "platform/core/clock.h"

namespace engine {

class Trace;
class Clock;

enum class BannerPosition { Top, TopLeft, TopRight, BottomLeft, BottomRight };
inline constexpr int kBannerPositions = 5;
const char* banner_position_name(BannerPosition p);

enum class BannerKind { None, Standard, Rectangle };

class AdService {
public:
    // `load_delay`: how long after a shown interstitial the next one becomes ready, in the
    // clock's real time, so a paused game still gets its next advert. The clock is required.
    AdService(Trace* trace, const Clock* clock, double load_delay_seconds = 5.0);

    void show_banner(BannerPosition p);           // standard banner (top, top-left, top-right)
    void show_rectangle_banner(BannerPosition p); // rectangle banner (bottom-left)
    void hide_banner(BannerPosition p);
    void hide_all_banners();
    // Shows one if ready, else nothing is shown and loading goes on. Returns whether shown.
    bool show_interstitial();

    BannerKind banner(BannerPosition p) const { return banners_[static_cast<int>(p)]; }
    bool interstitial_ready() const;
    int interstitials_shown() const { return shown_; }

private:
    void set_banner(BannerPosition p, BannerKind kind, const char* request);
    void record(const char* request, const BannerPosition* p, const bool* shown);
    Trace* trace_;
    const Clock* clock_;
    Nanos load_delay_;
    Nanos ready_at_ = 0; // real time at which the next interstitial is ready
    std::array<BannerKind, kBannerPositions> banners_{};
    int shown_ = 0;
};

} // namespace engine
