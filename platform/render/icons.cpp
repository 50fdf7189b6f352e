/*
 * Draws the interface's icons as vector shapes straight into an ImGui draw list, so they need no
 * image files and scale to any size. draw_icon turns an alias into its real name, finds that name
 * in a table and hands the entry's drawing function a Pen, which maps coordinates of -1 to 1 onto
 * the target rectangle. known_icon does the same lookup without drawing, so the two agree on which
 * names exist. Nothing is kept between calls.
 */
#include "platform/render/icons.h"

#include <imgui.h>

#include <cmath>
#include <string>

namespace engine {

namespace {

// draw_icon fills this by position, so the order of the fields matters. The draw list is borrowed
// for the length of one drawing.
struct Pen {
    ImDrawList* dl;
    ImVec2 c; // centre
    float r;  // half the side of the icon's square
    ImU32 col;
    float turn;
    // With centre (50, 50), r = 20 and no turn, (0.5, -1) lands on (60, 30). As y points down, a
    // positive turn goes clockwise on screen: at a quarter turn (1, 0) moves from the right edge
    // to the bottom.
    ImVec2 at(float x, float y) const { // -1..1 in the icon's square, y down, turned
        float s = std::sin(turn), k = std::cos(turn);
        return {c.x + r * (x * k - y * s), c.y + r * (x * s + y * k)};
    }
    void tri(float ax, float ay, float bx, float by, float cx, float cy) const {
        dl->AddTriangleFilled(at(ax, ay), at(bx, by), at(cx, cy), col);
    }
    // Rounding is in icon units like the rest, so 0.1 at r = 20 is a 2 pixel corner.
    void box(float x0, float y0, float x1, float y1, float round = 0) const {
        dl->AddRectFilled(at(x0, y0), at(x1, y1), col, round * r);
    }
    // The stroke is centred on the outline, so an edge at 0.8 drawn 0.1 thick reaches about 0.85.
    void frame(float x0, float y0, float x1, float y1, float thick) const {
        dl->AddRect(at(x0, y0), at(x1, y1), col, 0.1f * r, 0, thick * r);
    }
    void line(float ax, float ay, float bx, float by, float thick) const {
        dl->AddLine(at(ax, ay), at(bx, by), col, thick * r);
    }
    void disc(float x, float y, float rad) const { dl->AddCircleFilled(at(x, y), rad * r, col, 24); }
    void ring(float x, float y, float rad, float thick) const {
        dl->AddCircle(at(x, y), rad * r, col, 32, thick * r);
    }
    // Angles are radians from the right, growing clockwise on screen; 3.14159 to 6.28318 is the
    // upper half. Adding `turn` keeps them in step with the centre that at() has rotated.
    void arc(float x, float y, float rad, float a0, float a1, float thick) const {
        dl->PathArcTo(at(x, y), rad * r, a0 + turn, a1 + turn, 20);
        dl->PathStroke(col, 0, thick * r);
    }
};

using Draw = void (*)(const Pen&);

void arrow(const Pen& p, float dir) { // dir: 1 right, -1 left
    p.tri(0.7f * dir, 0, -0.3f * dir, -0.7f, -0.3f * dir, 0.7f);
    // The shaft's x range is picked by case and not multiplied by `dir`, because mirroring would
    // swap its left and right corners. It runs 0.05 into the head so that no seam shows.
    p.box(dir > 0 ? -0.75f : 0.25f, -0.22f, dir > 0 ? -0.25f : 0.75f, 0.22f);
}

// An outlined arrow, pointing right (1) or left (-1).
void signal(const Pen& p, float dir) {
    // Corners in order round the outline, starting at the tip.
    const float pts[7][2] = {{0.85f, 0},     {0.15f, -0.65f}, {0.15f, -0.25f}, {-0.8f, -0.25f},
                             {-0.8f, 0.25f}, {0.15f, 0.25f},  {0.15f, 0.65f}};
    for (int i = 0; i < 7; ++i) {
        const float* a = pts[i];
        // The remainder joins the last corner back to the first and closes the outline.
        const float* b = pts[(i + 1) % 7];
        p.line(a[0] * dir, a[1], b[0] * dir, b[1], 0.13f);
    }
}

// `draw` is a plain function pointer, so the lambdas in the table cannot capture anything; all
// they need comes through the Pen.
struct Icon {
    const char* name;
    Draw draw;
};

// Searched from the top and the first match wins, so a second entry with the same name would never
// be drawn.
const Icon kIcons[] = {
    {"play", [](const Pen& p) { p.tri(-0.45f, -0.7f, 0.75f, 0, -0.45f, 0.7f); }},
    {"pause",
     [](const Pen& p) {
         p.box(-0.55f, -0.65f, -0.15f, 0.65f, 0.1f), p.box(0.15f, -0.65f, 0.55f, 0.65f, 0.1f);
     }},
    {"lock",
     [](const Pen& p) {
         p.box(-0.6f, -0.1f, 0.6f, 0.75f, 0.15f);
         // The shackle is a half circle whose ends meet the two short legs below; the legs stop at
         // -0.05, just inside the body's top at -0.1.
         p.arc(0, -0.15f, 0.38f, 3.14159f, 6.28318f, 0.16f);
         p.line(-0.38f, -0.15f, -0.38f, -0.05f, 0.16f);
         p.line(0.38f, -0.15f, 0.38f, -0.05f, 0.16f);
     }},
    {"wheel",
     [](const Pen& p) {
         p.ring(0, 0, 0.8f, 0.16f);
         p.disc(0, 0, 0.2f);
         p.line(-0.75f, 0, 0.75f, 0, 0.13f);
         p.line(0, 0, 0, 0.75f, 0.13f);
     }},
    {"arrow_left", [](const Pen& p) { arrow(p, -1); }},
    {"arrow_right", [](const Pen& p) { arrow(p, 1); }},
    {"left", [](const Pen& p) { arrow(p, -1); }},
    {"right", [](const Pen& p) { arrow(p, 1); }},
    {"arrow_up", [](const Pen& p) { p.tri(0, -0.75f, 0.7f, 0.3f, -0.7f, 0.3f); }},
    {"arrow_down", [](const Pen& p) { p.tri(0, 0.75f, 0.7f, -0.3f, -0.7f, -0.3f); }},
    {"pedal",
     [](const Pen& p) {
         p.frame(-0.5f, -0.8f, 0.5f, 0.8f, 0.1f);
         for (float y : {-0.45f, -0.15f, 0.15f, 0.45f})
             p.line(-0.3f, y, 0.3f, y, 0.1f);
     }},
    {"throttle",
     [](const Pen& p) {
         p.frame(-0.45f, -0.85f, 0.45f, 0.85f, 0.1f);
         for (float y : {-0.5f, -0.2f, 0.1f, 0.4f})
             p.line(-0.25f, y, 0.25f, y, 0.1f);
     }},
    {"brake",
     [](const Pen& p) {
         p.frame(-0.7f, -0.5f, 0.7f, 0.5f, 0.1f);
         for (float x : {-0.35f, 0.f, 0.35f})
             p.line(x, -0.3f, x, 0.3f, 0.1f);
     }},
    // The gear lever's R (a curled arrow read as "restart").
    {"reverse",
     [](const Pen& p) {
         p.line(-0.4f, -0.72f, -0.4f, 0.72f, 0.18f);
         p.line(-0.4f, -0.65f, 0.0f, -0.65f, 0.16f);
         p.line(-0.4f, 0.0f, 0.0f, 0.0f, 0.16f);
         // The right half of a circle from (0, -0.65) to (0, 0), exactly where the two bars above
         // end, which closes the letter's bowl.
         p.arc(0.0f, -0.325f, 0.325f, -1.5708f, 1.5708f, 0.16f);
         p.line(-0.05f, 0.0f, 0.45f, 0.72f, 0.18f);
     }},
    // A trumpet: mouthpiece, tube and flared bell, as on a steering wheel's horn pad (with
    // sound waves it read as the sound switch's loudspeaker).
    {"horn",
     [](const Pen& p) {
         p.box(-0.92f, -0.24f, -0.8f, 0.24f, 0.05f);
         p.box(-0.82f, -0.1f, -0.15f, 0.1f);
         // The bell has four corners, so it is two triangles sharing the diagonal from (-0.2,
         // -0.1) to (0.85, 0.7).
         p.tri(-0.2f, -0.1f, 0.85f, -0.7f, 0.85f, 0.7f);
         p.tri(-0.2f, -0.1f, 0.85f, 0.7f, -0.2f, 0.1f);
     }},
    {"headlights",
     [](const Pen& p) {
         // From 90 to 270 degrees, the left half; the next line closes it into a lamp.
         p.arc(-0.2f, 0, 0.5f, 1.5708f, 4.7124f, 0.14f);
         p.line(-0.2f, -0.5f, -0.2f, 0.5f, 0.14f);
         for (float y : {-0.45f, -0.15f, 0.15f, 0.45f})
             p.line(0.1f, y, 0.75f, y, 0.1f);
     }},
    // The dashboard's turn signal: an outlined arrow, not a solid one (the steering buttons').
    {"indicator_left", [](const Pen& p) { signal(p, -1); }},
    {"indicator_right", [](const Pen& p) { signal(p, 1); }},
    {"hazard",
     [](const Pen& p) {
         p.line(0, -0.75f, 0.75f, 0.6f, 0.14f);
         p.line(0.75f, 0.6f, -0.75f, 0.6f, 0.14f);
         p.line(-0.75f, 0.6f, 0, -0.75f, 0.14f);
         p.line(0, -0.45f, 0.42f, 0.35f, 0.1f);
         p.line(0.42f, 0.35f, -0.42f, 0.35f, 0.1f);
         p.line(-0.42f, 0.35f, 0, -0.45f, 0.1f);
     }},
    // A camera: an outlined body, its lens and the viewfinder's hump to one side (a solid body
    // with a handle on top read as a briefcase).
    {"camera",
     [](const Pen& p) {
         p.frame(-0.85f, -0.4f, 0.85f, 0.65f, 0.11f);
         p.box(-0.6f, -0.62f, -0.15f, -0.36f, 0.05f);
         p.ring(0.08f, 0.12f, 0.36f, 0.11f);
         p.disc(0.08f, 0.12f, 0.14f);
         p.disc(0.6f, -0.2f, 0.07f);
     }},
    {"door",
     [](const Pen& p) {
         p.frame(-0.5f, -0.8f, 0.5f, 0.8f, 0.12f);
         p.line(0, -0.8f, 0, 0.8f, 0.08f);
         p.disc(0.25f, 0.05f, 0.08f);
     }},
    // A rear-view mirror: wide glass on its stem, glints across it (a ring or a box on a handle
    // reads as a magnifying glass).
    {"mirror",
     [](const Pen& p) {
         p.frame(-0.9f, -0.25f, 0.9f, 0.5f, 0.13f);
         p.box(-0.1f, -0.75f, 0.1f, -0.25f);
         p.line(-0.45f, 0.3f, -0.15f, -0.05f, 0.08f);
         p.line(-0.1f, 0.3f, 0.2f, -0.05f, 0.08f);
     }},
    {"home",
     [](const Pen& p) {
         p.tri(0, -0.8f, 0.8f, -0.05f, -0.8f, -0.05f);
         // The walls begin at -0.1, above the roof's base at -0.05, so the two overlap without a
         // gap.
         p.box(-0.55f, -0.1f, 0.55f, 0.7f);
     }},
    {"restart",
     [](const Pen& p) {
         // Sweeps 5.2 of 6.28 radians, leaving a gap of about 62 degrees at the top; the arrowhead
         // covers the end at -1.0.
         p.arc(0, 0, 0.6f, -1.0f, 4.2f, 0.16f);
         p.tri(0.15f, -0.95f, 0.65f, -0.55f, 0.05f, -0.25f);
     }},
    {"next",
     [](const Pen& p) {
         p.tri(-0.75f, -0.6f, 0.05f, 0, -0.75f, 0.6f), p.tri(0.0f, -0.6f, 0.8f, 0, 0.0f, 0.6f);
     }},
    {"back", [](const Pen& p) { arrow(p, -1); }},
    {"close",
     [](const Pen& p) { p.line(-0.6f, -0.6f, 0.6f, 0.6f, 0.2f), p.line(0.6f, -0.6f, -0.6f, 0.6f, 0.2f); }},
    {"settings",
     [](const Pen& p) {
         for (int i = 0; i < 8; ++i) {
             // Steps of 45 degrees make eight teeth. They start at radius 0.45, hidden under the
             // ring, which covers about 0.4 to 0.6.
             float a = float(i) * 0.7854f;
             p.line(std::cos(a) * 0.45f, std::sin(a) * 0.45f, std::cos(a) * 0.8f, std::sin(a) * 0.8f, 0.2f);
         }
         p.ring(0, 0, 0.5f, 0.2f);
     }},
    {"sound_on",
     [](const Pen& p) {
         p.box(-0.8f, -0.25f, -0.45f, 0.25f);
         p.tri(-0.5f, -0.25f, 0.05f, -0.7f, 0.05f, 0.7f);
         p.tri(-0.5f, -0.25f, 0.05f, 0.7f, -0.5f, 0.25f);
         p.arc(0.1f, 0, 0.35f, -0.9f, 0.9f, 0.1f);
         p.arc(0.1f, 0, 0.65f, -0.9f, 0.9f, 0.1f);
     }},
    {"sound_off",
     [](const Pen& p) {
         p.box(-0.8f, -0.25f, -0.45f, 0.25f);
         p.tri(-0.5f, -0.25f, 0.05f, -0.7f, 0.05f, 0.7f);
         p.tri(-0.5f, -0.25f, 0.05f, 0.7f, -0.5f, 0.25f);
         p.line(0.3f, -0.3f, 0.8f, 0.3f, 0.12f);
         p.line(0.8f, -0.3f, 0.3f, 0.3f, 0.12f);
     }},
    {"star",
     [](const Pen& p) {
         ImVec2 pts[10];
         for (int i = 0; i < 10; ++i) {
             // Starts at the top and steps 36 degrees, with even points on the outer radius and
             // odd ones in the notches: point 0 is (0, -0.85), point 1 about (0.22, -0.31).
             float a = -1.5708f + float(i) * 0.6283f, rad = i % 2 ? 0.38f : 0.85f;
             pts[i] = p.at(std::cos(a) * rad, std::sin(a) * rad);
         }
         for (int i = 0; i < 10; ++i) // a fan from the middle: the star is seen whole from there
             p.dl->AddTriangleFilled(p.at(0, 0), pts[i], pts[(i + 1) % 10], p.col);
     }},
    {"cash",
     [](const Pen& p) {
         p.ring(0, 0, 0.75f, 0.14f);
         // The upper bowl runs from the middle round the left and top, the lower one from the
         // middle round the right and bottom, and together they form an S.
         p.arc(0, -0.18f, 0.22f, 1.5708f, 5.5f, 0.12f);
         p.arc(0, 0.18f, 0.22f, -1.5708f, 2.36f, 0.12f);
         p.line(0, -0.6f, 0, 0.6f, 0.1f);
     }},
    {"more", [](const Pen& p) { p.disc(-0.55f, 0, 0.16f), p.disc(0, 0, 0.16f), p.disc(0.55f, 0, 0.16f); }},
    {"check",
     [](const Pen& p) { p.line(-0.65f, 0.05f, -0.2f, 0.5f, 0.2f), p.line(-0.2f, 0.5f, 0.7f, -0.5f, 0.2f); }},
    {"truck",
     [](const Pen& p) {
         p.box(-0.85f, -0.55f, 0.3f, 0.4f, 0.05f);
         p.box(0.35f, -0.2f, 0.85f, 0.4f, 0.1f);
         p.disc(-0.5f, 0.45f, 0.18f);
         p.disc(0.55f, 0.45f, 0.18f);
     }},
    {"garage",
     [](const Pen& p) {
         p.tri(0, -0.85f, 0.9f, -0.25f, -0.9f, -0.25f);
         p.frame(-0.7f, -0.25f, 0.7f, 0.75f, 0.12f);
         for (float y : {0.05f, 0.3f, 0.55f})
             p.line(-0.5f, y, 0.5f, y, 0.1f);
     }},
    {"coin",
     [](const Pen& p) {
         p.disc(0, 0, 0.8f);
         // Goes to the draw list directly because ring() would use the icon's own colour and
         // vanish on the disc; this is black at about 35 percent opacity. The scaling by r has to
         // be done by hand here.
         p.dl->AddCircle(p.at(0, 0), 0.55f * p.r, IM_COL32(0, 0, 0, 90), 24, 0.1f * p.r);
     }},
    {"key",
     [](const Pen& p) {
         p.ring(-0.4f, 0, 0.32f, 0.16f);
         p.line(-0.1f, 0, 0.8f, 0, 0.16f);
         p.line(0.55f, 0, 0.55f, 0.3f, 0.14f);
         p.line(0.78f, 0, 0.78f, 0.25f, 0.14f);
     }},
    {"joystick",
     [](const Pen& p) {
         p.ring(0, 0, 0.8f, 0.1f);
         p.disc(0, 0, 0.35f);
     }},
    {"tilt",
     [](const Pen& p) {
         Pen q = p;
         q.turn += 0.35f;
         q.frame(-0.4f, -0.75f, 0.4f, 0.75f, 0.12f);
         q.disc(0, 0.55f, 0.06f);
         p.arc(0, 0, 0.9f, -2.4f, -0.8f, 0.08f);
     }},
    {"arrows",
     [](const Pen& p) {
         p.tri(-0.9f, 0, -0.2f, -0.5f, -0.2f, 0.5f);
         p.tri(0.9f, 0, 0.2f, -0.5f, 0.2f, 0.5f);
     }},
    {"bus",
     [](const Pen& p) {
         p.box(-0.85f, -0.55f, 0.85f, 0.4f, 0.12f);
         p.disc(-0.45f, 0.45f, 0.18f);
         p.disc(0.45f, 0.45f, 0.18f);
     }},
};

// Other names the scenes use for the same drawings.
const std::pair<const char*, const char*> kAliases[] = {
    {"pedal_gas", "throttle"},    {"pedal_brake", "brake"}, {"speaker", "sound_on"},
    {"speaker_off", "sound_off"}, {"hazards", "hazard"},    {"mirrors", "mirror"},
};

// Follows one step only, so an alias must point at a real icon and not at another alias. Unknown
// names come back unchanged, still viewing the caller's text.
std::string_view resolve(std::string_view name) {
    for (auto& [alias, real] : kAliases)
        if (name == alias) return real;
    return name;
}

} // namespace

bool known_icon(std::string_view name) {
    name = resolve(name);
    for (auto& i : kIcons)
        if (name == i.name) return true;
    return false;
}

// An unknown name draws nothing and returns false, which lets the caller show something else.
bool draw_icon(ImDrawList* dl, std::string_view name, float x, float y, float w, float h, unsigned color,
               float turn) {
    name = resolve(name);
    for (auto& i : kIcons)
        if (name == i.name) {
            // The shorter side sets the size, so icons stay square with a margin. For x = 10, y =
            // 20, w = 100, h = 50 the side is 40, giving r = 20 about the centre (60, 45).
            float side = std::min(w, h) * 0.8f;
            i.draw(Pen{dl, {x + w / 2, y + h / 2}, side / 2, color, turn});
            return true;
        }
    return false;
}

} // namespace engine
