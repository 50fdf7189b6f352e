#pragma once
// Advert requests as the game makes them: a group of requests in order, made only when the ad
// service is present. Without it the group is skipped and the caller carries on.
#include <initializer_list>

#include "platform/core/world.h"
#include "platform/services/ads.h"

namespace game::ads {

using engine::BannerPosition;

struct Request {
    enum class Kind { Show, ShowRectangle, Hide, HideAll, Interstitial };
    Kind kind;
    BannerPosition position = BannerPosition::Top;
};

constexpr Request show(BannerPosition p) {
    return {Request::Kind::Show, p};
}
constexpr Request show_rectangle(BannerPosition p) {
    return {Request::Kind::ShowRectangle, p};
}
constexpr Request hide(BannerPosition p) {
    return {Request::Kind::Hide, p};
}
inline constexpr Request hide_all{Request::Kind::HideAll};
inline constexpr Request interstitial{Request::Kind::Interstitial};

void request(engine::World& w, std::initializer_list<Request> group);

} // namespace game::ads
