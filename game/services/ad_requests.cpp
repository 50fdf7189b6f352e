/*
 * Turns a group of advert requests into calls on the ad service, one call per request and in list
 * order, so a hide placed before a show is made first.
 */
#include "game/services/ad_requests.h"

namespace game::ads {

void request(engine::World& w, std::initializer_list<Request> group) {
    engine::AdService* ads = w.ads();
    if (!ads) return;
    for (const Request& r : group) {
        switch (r.kind) {
        case Request::Kind::Show:
            ads->show_banner(r.position);
            break;
        case Request::Kind::ShowRectangle:
            ads->show_rectangle_banner(r.position);
            break;
        case Request::Kind::Hide:
            ads->hide_banner(r.position);
            break;
        // This kind and the next ignore the position, which stays at its default.
        case Request::Kind::HideAll:
            ads->hide_all_banners();
            break;
        case Request::Kind::Interstitial:
            ads->show_interstitial();
            break;
        }
    }
}

} // namespace game::ads
