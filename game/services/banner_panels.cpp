/*
 * Each component here sends one fixed group of banner requests when enabled and a group of hides
 * when disabled. None of them remembers what is on screen, so two of them active together act on
 * the same positions.
 */
#include "game/services/banner_panels.h"

#include "game/services/ad_requests.h"

namespace game {

using engine::BannerPosition;

void Banners::on_enable() {
    ads::request(world(), {ads::show(BannerPosition::TopLeft), ads::show(BannerPosition::TopRight),
                           ads::show_rectangle(BannerPosition::BottomLeft)});
}
void Banners::on_disable() {
    // A hide names only a position, so the rectangle banner goes the same way as the others.
    ads::request(world(), {ads::hide(BannerPosition::TopLeft), ads::hide(BannerPosition::TopRight),
                           ads::hide(BannerPosition::BottomLeft)});
}

void Rectangle_Banner::on_enable() {
    ads::request(world(), {ads::hide(BannerPosition::TopRight), ads::show(BannerPosition::TopLeft),
                           ads::show_rectangle(BannerPosition::BottomLeft)});
}
void Rectangle_Banner::on_disable() {
    // The top-right banner hidden on enabling is not requested again here.
    ads::request(world(), {ads::hide(BannerPosition::BottomLeft), ads::hide(BannerPosition::TopLeft)});
}

void Rectangle_Banner1::on_enable() {
    ads::request(world(), {ads::show_rectangle(BannerPosition::BottomLeft)});
}
void Rectangle_Banner1::on_disable() {
    ads::request(world(), {ads::hide(BannerPosition::BottomLeft)});
}

ENGINE_REGISTER(Banners);
ENGINE_REGISTER(Rectangle_Banner);
ENGINE_REGISTER(Rectangle_Banner1);

} // namespace game
