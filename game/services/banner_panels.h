#pragma once
// Components that bring their banners with the object they sit on: the banners are requested
// each time the object becomes active and taken away each time it becomes inactive.
#include "platform/core/behaviour.h"

namespace game {

class Banners : public engine::Behaviour {
public:
    void on_enable() override;
    void on_disable() override;
};

// A panel with a rectangle advert: it trades the top-right banner for the top-left one.
class Rectangle_Banner : public engine::Behaviour {
public:
    void on_enable() override;
    void on_disable() override;
};

class Rectangle_Banner1 : public engine::Behaviour {
public:
    void on_enable() override;
    void on_disable() override;
};

} // namespace game
