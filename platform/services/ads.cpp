/*
 * Keeps the state of banners and interstitials and traces each request; it draws and loads nothing
 * itself. Banner calls change one slot per position, while interstitials depend on a ready time
 * that moves forward whenever one is shown.
 */
#include "platform/services/ads.h"

#include <stdexcept>

#include "platform/core/trace.h"

namespace engine {

const char* banner_position_name(BannerPosition p) {
    switch (p) {
    case BannerPosition::Top:
        return "top";
    case BannerPosition::TopLeft:
        return "top_left";
    case BannerPosition::TopRight:
        return "top_right";
    case BannerPosition::BottomLeft:
        return "bottom_left";
    case BannerPosition::BottomRight:
        return "bottom_right";
    }
    return "unknown";
}

// A delay of zero or less becomes 0, which makes the next interstitial ready at once.
AdService::AdService(Trace* trace, const Clock* clock, double load_delay_seconds)
    : trace_(trace), clock_(clock), load_delay_(load_delay_seconds > 0 ? to_nanos(load_delay_seconds) : 0) {
    if (!clock_) throw std::invalid_argument("AdService needs a clock");
}

// A position holds at most one banner, so showing again, or showing the other kind, replaces it.
void AdService::set_banner(BannerPosition p, BannerKind kind, const char* request) {
    // The enum value is the array index, so a new position also needs a larger kBannerPositions.
    banners_[static_cast<int>(p)] = kind;
    record(request, &p, nullptr);
}

void AdService::show_banner(BannerPosition p) {
    set_banner(p, BannerKind::Standard, "show_banner");
}
void AdService::show_rectangle_banner(BannerPosition p) {
    set_banner(p, BannerKind::Rectangle, "show_rectangle_banner");
}
void AdService::hide_banner(BannerPosition p) {
    set_banner(p, BannerKind::None, "hide_banner");
}

void AdService::hide_all_banners() {
    banners_.fill(BannerKind::None);
    record("hide_all_banners", nullptr, nullptr);
}

bool AdService::interstitial_ready() const {
    return clock_->real_nanos() >= ready_at_;
}

// With a delay of 5 seconds, one shown at 12 seconds makes the next ready at 17. A refused request
// leaves the ready time alone but is still traced, with "shown" false.
bool AdService::show_interstitial() {
    bool shown = interstitial_ready();
    if (shown) {
        ++shown_;
        // The next one starts loading as this one is shown.
        ready_at_ = clock_->real_nanos() + load_delay_;
    }
    record("show_interstitial", nullptr, &shown);
    return shown;
}

// A null `p` or `shown` leaves that key out of the event.
void AdService::record(const char* request, const BannerPosition* p, const bool* shown) {
    if (!trace_ || !trace_->on()) return;
    Value d = Value::object();
    d.set("request", request);
    if (p) d.set("position", banner_position_name(*p));
    if (shown) d.set("shown", *shown);
    trace_->record("ad", std::move(d));
}

} // namespace engine
