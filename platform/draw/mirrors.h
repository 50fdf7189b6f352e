#pragma once
// The vehicles' mirrors as plain maths: where the camera of a mirror's picture stands and looks,
// the picture's projection, and which of the mirrors in use are drawn in a frame. No GL here.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/draw/view.h"

namespace engine {

// A mirror's picture: small, and wide like the dashboard's mirror panels; a mirror's glass
// shows the middle of it at its own shape.
inline constexpr int kMirrorWidth = 256, kMirrorHeight = 128;
inline constexpr double kMirrorFieldOfView = 30; // degrees, up and down
// Metres a mirror sees, the last part in fog: what is further costs as much to draw as what is
// near, and shows as a few pixels.
inline constexpr double kMirrorFar = 45, kMirrorFogStart = 0.7;
// A glass shorter than this share of the screen's height is drawn plain: a few pixels of
// picture would cost a whole view.
inline constexpr double kMirrorMinShare = 1.0 / 40;

struct MirrorPose {
    Vec3 eye;
    Quat rotation; // its +z is where the picture looks
};

// The camera of a mirror whose glass's middle is at `glass` facing `facing` (out of the glass,
// towards what it shows), on a vehicle whose middle is at `vehicle` and whose up is `up`: just
// off the glass, turned a little away from the vehicle's side and down, as a driver sets a
// mirror to see along the side and the road behind.
MirrorPose mirror_pose(Vec3 glass, Vec3 facing, Vec3 vehicle, Vec3 up);

// How far from the picture's middle a glass `share` of it wide centres its window, towards the
// vehicle, so that the vehicle's side shows along the glass's inner edge as in a mirror set
// right (the picture looks a little away from the side).
double mirror_glass_shift(double share);

// The picture's projection: as a camera looking back sees it. Whatever shows it swaps left and
// right, as a mirror does (drawing it swapped would turn the triangles' winding, and a software
// renderer pays for every change of that state in a frame).
Mat4 mirror_projection(double near_clip, double far_clip);

// Which of the mirrors in use a frame draws: one every other frame, the longest undrawn, so that
// two mirrors cost a quarter of a picture a frame each (a software renderer pays about as much
// for a small picture's geometry as for the screen's); one new in use, or left behind, at once.
class MirrorSchedule {
public:
    static constexpr std::uint64_t kEvery = 2; // frames from one picture to the next
    static constexpr std::uint64_t kLate = 6;  // frames a mirror in use may wait at most
    // `wanted`: the names of the mirrors seen or shown this frame; true for each one to draw.
    std::vector<bool> pick(const std::vector<std::string>& wanted, std::uint64_t frame);

private:
    std::map<std::string, std::uint64_t, std::less<>> drawn_; // name -> frame last drawn
    std::uint64_t last_ = 0;                                  // the frame a picture was last drawn
};

} // namespace engine
