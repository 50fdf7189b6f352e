/*
 * Draws the 2D interface of a frame through Dear ImGui and hands the finished draw lists to its
 * OpenGL backend. Scene items go to the background list, key help is an ordinary window above
 * them, and adverts and the interstitial go to the foreground list. Between ImGui::Render and the
 * backend's drawing, large untextured stretches of the lists are cut out and replaced by callbacks
 * that draw the same indices with a plainer program. That program lives in file-level variables,
 * because the callback is static, and it is built during the first such callback.
 */
#include "platform/render/ui_layer.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>

#include "backends/imgui_impl_opengl3.h"
#include "backends/imgui_impl_sdl.h"
#include "platform/core/world.h"
#include "platform/draw/mirrors.h"
#include "platform/input/key_map.h"
#include "platform/render/gl.h"
#include "platform/render/icons.h"
#include "platform/render/shaders.h"
#include "platform/services/ads.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_input.h"
#include "platform/vehicle/vehicle.h"

namespace engine {

namespace {

// Packs a colour of 0..1 channels into ImGui's 32 bits. Clamping keeps a channel beyond 1 from
// spilling into its neighbour, and the added 0.5 rounds to nearest: 0.5 becomes 127.5 + 0.5, so
// 128.
ImU32 rgba(Vec3 c, double a) {
    auto b = [](double v) { return static_cast<int>(std::clamp(v, 0.0, 1.0) * 255 + 0.5); };
    return IM_COL32(b(c.x), b(c.y), b(c.z), b(a));
}

// The look of a disabled item: the colour's weighted brightness, then 40% of the way to middle
// grey, which also lowers contrast. White ends at 0.8 and black at 0.2.
Vec3 grey(Vec3 c) {
    double l = 0.3 * c.x + 0.59 * c.y + 0.11 * c.z;
    return lerp(Vec3{l, l, l}, Vec3{0.5, 0.5, 0.5}, 0.4);
}

// ImGui's vertices, its colour only; the attributes where ImGui's own program has them.
const char* kFlatVertex = R"(
layout(location = POSITION) in vec2 a_position;
layout(location = COLOUR) in vec4 a_colour;
uniform mat4 u_projection;
out vec4 v_colour;
void main() {
    v_colour = a_colour;
    gl_Position = u_projection * vec4(a_position, 0.0, 1.0);
}
)";
const char* kFlatFragment = R"(
in vec4 v_colour;
out vec4 frag;
void main() {
    frag = v_colour;
}
)";

// The one UI layer's flat program, for the draw callback: built at its first call, when ImGui's
// program is the current one and tells where its attributes are.
const char* g_glsl_version = nullptr;
// 0 means not built yet. Together with g_flat_failed it makes the build a single attempt: a
// failure is remembered, not retried each frame.
GLuint g_flat_program = 0;
GLint g_flat_projection = -1;
bool g_flat_failed = false;

// A flat run smaller than this many pixels stays with the textured triangles around it: another
// draw costs more than it saves.
constexpr float kFlatPixels = 2000;

// Tried in order; the first file that exists supplies both font sizes.
const char* kFonts[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};

} // namespace

UiLayer::UiLayer(SDL_Window* window, void* gl_context, const char* glsl_version) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr; // nothing of the UI is saved between runs
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    ImGui::StyleColorsDark();
    // Latin, and the punctuation and currency signs texts use ("Loading…", "€").
    static const ImWchar ranges[] = {0x0020, 0x00FF, 0x2010, 0x2027, 0x20AC, 0x20AC, 0x2190, 0x2193, 0};
    for (const char* f : kFonts)
        if (std::filesystem::exists(f)) {
            // The same file goes into the atlas twice, large for labels and small for adverts and
            // help. ImGui keeps the pointer to the ranges until the atlas is built, hence the
            // static array.
            font_ = io.Fonts->AddFontFromFileTTF(f, 40.0f, nullptr, ranges);
            small_ = io.Fonts->AddFontFromFileTTF(f, 18.0f, nullptr, ranges);
            break;
        }
    if (!font_) font_ = small_ = io.Fonts->AddFontDefault(); // the built-in pixel font
    ImGui_ImplSDL2_InitForOpenGL(window, gl_context);
    ImGui_ImplOpenGL3_Init(glsl_version);
    // Only the pointer is kept and it is read at the first flat draw, so the caller's string must
    // live at least that long.
    g_glsl_version = glsl_version;
    // Lines with ImGui's textured ends would split every outline into runs of their own.
    ImGui::GetStyle().AntiAliasedLinesUseTex = false;
}

// Called by ImGui's backend in the middle of its drawing, at the place of the command it stands
// for. ImGui's vertex array, buffers and blending are still bound and are used as they are; only
// the scissor, the program and its projection are set here.
void UiLayer::draw_flat(const ImDrawList*, const ImDrawCmd* cmd) {
    GLint imgui = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &imgui);
    if (!g_flat_program && !g_flat_failed) {
        // The bound vertex array feeds position and colour to the slots ImGui's program was given,
        // so the flat program is compiled to read those same slots.
        std::string defines =
            "#define POSITION " + std::to_string(glGetAttribLocation(GLuint(imgui), "Position")) +
            "\n#define COLOUR " + std::to_string(glGetAttribLocation(GLuint(imgui), "Color")) + "\n";
        try {
            g_flat_program =
                gl::program(g_glsl_version, (defines + kFlatVertex).c_str(), kFlatFragment, "ui flat");
            g_flat_projection = glGetUniformLocation(g_flat_program, "u_projection");
        } catch (const std::exception&) {
            g_flat_failed = true; // drawn by ImGui's own program from now on (see split_flat_runs)
        }
    }
    const auto* run = static_cast<const FlatRun*>(cmd->UserCallbackData);
    const ImDrawData* data = ImGui::GetDrawData();
    ImVec2 pos = data->DisplayPos, size = data->DisplaySize, scale = data->FramebufferScale;
    // ImGui's projection and clipping, as its own renderer sets them.
    float l = pos.x, r = pos.x + size.x, t = pos.y, b = pos.y + size.y;
    // Column by column, as GL reads it. For a display of 800 by 600 at the origin, x runs from 0
    // to 800 onto -1 to 1, and y from 0 to 600 onto 1 to -1, so the top of the screen is up.
    const float projection[16] = {
        2 / (r - l), 0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, -1, 0, (r + l) / (l - r), (t + b) / (b - t), 0, 1};
    // The clip rect is in display units and the scissor in framebuffer pixels: at a scale of 2, a
    // left edge of 100 becomes 200.
    float x0 = (run->clip[0] - pos.x) * scale.x, y0 = (run->clip[1] - pos.y) * scale.y;
    float x1 = (run->clip[2] - pos.x) * scale.x, y1 = (run->clip[3] - pos.y) * scale.y;
    // Without a program the run is left out of this frame; from the next one split_flat_runs
    // leaves the triangles with ImGui. An empty clip must stop here too, as glScissor rejects
    // negative sizes.
    if (!g_flat_program || x1 <= x0 || y1 <= y0) return;
    // GL counts the scissor from the bottom edge: in a framebuffer 1200 high, a clip from 200 to
    // 400 starts at 800 and is 200 high.
    glScissor(int(x0), int(size.y * scale.y - y1), int(x1 - x0), int(y1 - y0));
    glUseProgram(g_flat_program);
    glUniformMatrix4fv(g_flat_projection, 1, GL_FALSE, projection);
    // The last argument is a byte offset into the bound index buffer: run start 300 with 2-byte
    // indices is byte 600. No base vertex is added, which holds because only commands with a zero
    // vertex offset are split.
    glDrawElements(GL_TRIANGLES, GLsizei(run->count),
                   sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(std::uintptr_t(run->first) * sizeof(ImDrawIdx)));
    // ImGui's backend does not bind its program again after a callback, so its next textured
    // command relies on this.
    glUseProgram(GLuint(imgui));
}

// Rewrites each list's commands, leaving vertices and indices untouched. Must run after
// ImGui::Render and before the backend draws. Order is kept throughout, since later triangles
// blend over earlier ones.
void UiLayer::split_flat_runs() {
    ImDrawData* data = ImGui::GetDrawData();
    if (!data || g_flat_failed) return;
    ImGuiIO& io = ImGui::GetIO();
    ImVec2 white = io.Fonts->TexUvWhitePixel;
    // Pointers into flat_runs_ are handed to the callbacks: no growing once they are.
    std::size_t runs = 0;
    // A run holds at least one triangle, so the triangle count is an upper limit on the runs: 36
    // indices reserve 12 slots.
    for (int l = 0; l < data->CmdListsCount; ++l)
        runs += std::size_t(data->CmdLists[l]->IdxBuffer.Size / 3);
    flat_runs_.clear();
    flat_runs_.reserve(runs);
    for (int l = 0; l < data->CmdListsCount; ++l) {
        ImDrawList* list = data->CmdLists[l];
        const ImDrawIdx* idx = list->IdxBuffer.Data;
        ImVector<ImDrawCmd> out;
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            // Commands with a base vertex need a draw call ES 3.0 does not have: left to ImGui.
            if (cmd.UserCallback || cmd.VtxOffset != 0 || cmd.TextureId != io.Fonts->TexID) {
                out.push_back(cmd);
                continue;
            }
            const ImDrawVert* v = list->VtxBuffer.Data;
            // Whether the triangle at index i reads only the atlas's white texel. Untextured
            // shapes carry exactly that coordinate in every vertex, so comparing floats for
            // equality works.
            auto flat = [&](unsigned i) {
                for (unsigned k = 0; k < 3; ++k) {
                    ImVec2 uv = v[idx[i + k]].uv;
                    if (uv.x != white.x || uv.y != white.y) return false;
                }
                return true;
            };
            // Half the cross product of two edges: corners (0,0), (100,0) and (0,50) give 2500.
            // The absolute value makes winding irrelevant, and clipping is not taken into account.
            auto area = [&](unsigned i) {
                ImVec2 a = v[idx[i]].pos, b = v[idx[i + 1]].pos, c = v[idx[i + 2]].pos;
                return std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
            };
            // `textured` is the first index not yet handed to any command; everything from there
            // up to the next large flat run goes out as one ordinary command.
            unsigned end = cmd.IdxOffset + cmd.ElemCount, textured = cmd.IdxOffset;
            auto flush_textured = [&](unsigned upto) {
                // Nothing is pending when a flat run opens the command or directly ends it, and no
                // empty command is written.
                if (upto == textured) return;
                ImDrawCmd c = cmd;
                c.IdxOffset = textured;
                c.ElemCount = upto - textured;
                out.push_back(c);
            };
            // Say a command has 30 indices and those from 9 to 21 are flat and large. The result
            // is an ordinary command for 0 to 9, a callback with first 9 and count 12, and an
            // ordinary command for the last 9 from 21.
            for (unsigned i = cmd.IdxOffset; i < end;) {
                unsigned j = i;
                float pixels = 0;
                while (j < end && flat(j)) {
                    pixels += area(j);
                    j += 3;
                }
                if (j > i && pixels >= kFlatPixels) {
                    flush_textured(i);
                    flat_runs_.push_back(
                        {i, j - i, {cmd.ClipRect.x, cmd.ClipRect.y, cmd.ClipRect.z, cmd.ClipRect.w}});
                    // The copy keeps its element count, but the backend calls the callback instead
                    // of drawing it, so the run's own range decides what is drawn.
                    ImDrawCmd c = cmd;
                    c.UserCallback = &UiLayer::draw_flat;
                    c.UserCallbackData = &flat_runs_.back();
                    out.push_back(c);
                    textured = j;
                }
                // Past the run, or past one textured triangle. A run that was too small leaves
                // `textured` where it was, and so joins the next ordinary command.
                i = j > i ? j : i + 3;
            }
            flush_textured(end);
        }
        list->CmdBuffer.swap(out);
    }
}

// The GL context must still be current here. Resetting the file-level state lets a later UiLayer
// build its program anew, and the backends go before the ImGui context that holds their data.
UiLayer::~UiLayer() {
    if (g_flat_program) glDeleteProgram(g_flat_program);
    g_flat_program = 0, g_flat_failed = false;
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
}

void UiLayer::process_event(const SDL_Event& e) {
    ImGui_ImplSDL2_ProcessEvent(&e);
}

// Paints one item from back to front: background, slider, picture or icon, then label. Its shade,
// size and opacity follow from whether it is disabled or pressed.
void UiLayer::draw_item(World& world, const UiItem& item, const UiState& state, double scale, bool background,
                        const Pictures& picture) {
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    const UiRect& r = *item.rect;
    ScreenRect box = item.box;
    bool disabled = item.button && !item.button->interactable;
    // A control driven by other means than a held pointer also shows as pressed once its value
    // passes 0.05. Steering is left out; it shows its value by turning its icon.
    bool pressed = state.held.count(item.object) || (item.control && item.control->value > 0.05 &&
                                                     item.control->role != DrivingControl::Role::Steer);
    Vec3 color = disabled ? grey(r.color) : r.color;
    Vec3 text = disabled ? grey(r.text_color) : r.text_color;
    if (pressed) {
        color = color * 0.7;
        // 4% of the shorter side comes off every edge, so the item shrinks about its centre: 200
        // by 100 becomes 192 by 92.
        double inset = std::min(box.w, box.h) * 0.04;
        box = {box.x + inset, box.y + inset, box.w - 2 * inset, box.h - 2 * inset};
    }
    ImVec2 a(float(box.x), float(box.y)), b(float(box.x + box.w), float(box.y + box.h));
    float round = item.blocks ? 0.0f : float(std::min(box.w, box.h) * 0.12);
    if (r.alpha > 0 && background) {
        // A blocking rect fills the screen to its last pixel, whatever it rounds to.
        ImVec2 fa = item.blocks ? ImVec2(0, 0) : a, fb = item.blocks ? ImGui::GetIO().DisplaySize : b;
        dl->AddRectFilled(fa, fb, rgba(color, r.alpha * (disabled ? 0.7 : 1)), round);
        if (item.button && !item.blocks)
            dl->AddRect(a, b, rgba(color * 0.55, r.alpha), round, 0, float(2 * scale));
    }
    if (item.slider) {
        Slider& s = *item.slider;
        double span = s.max_value - s.min_value;
        // The knob's place along the track, 0 to 1: a value of 3 between 1 and 5 gives 0.5. An
        // empty or reversed range puts it at the left end instead of dividing by zero.
        double t = span > 0 ? std::clamp((s.value() - s.min_value) / span, 0.0, 1.0) : 0;
        float mid = float(box.y + box.h / 2), th = float(std::max(4.0, box.h * 0.25));
        dl->AddRectFilled({a.x, mid - th / 2}, {b.x, mid + th / 2}, rgba(Vec3{0.15, 0.15, 0.18}, 0.9),
                          th / 2);
        float knob = float(box.x + box.w * t);
        dl->AddRectFilled({a.x, mid - th / 2}, {knob, mid + th / 2}, rgba(r.text_color, 1), th / 2);
        dl->AddCircleFilled({knob, mid}, float(std::max<double>(th, box.h * 0.4)), rgba(Vec3{1, 1, 1}, 1),
                            24);
    }
    // A picture without a texture yet counts as none, and the item falls back to its icon if it
    // has one.
    unsigned shown = r.picture.empty() ? 0 : picture(r.picture);
    if (shown) {
        // The middle of the picture at the rect's shape, swapped left and right as a mirror shows
        // it; its rows run up, the screen's down.
        double aspect = box.w / std::max(1.0, box.h), full = double(kMirrorWidth) / kMirrorHeight;
        // Half the extent to show in each direction, cropping whichever side is too long. A 2:1
        // picture in a square rect gives cu 0.25 and cv 0.5: the middle half of its width at full
        // height.
        float cu = float(std::min(1.0, aspect / full)) / 2, cv = float(std::min(1.0, full / aspect)) / 2;
        dl->AddImageRounded(reinterpret_cast<ImTextureID>(std::intptr_t(shown)), a, b, {0.5f + cu, 0.5f + cv},
                            {0.5f - cu, 0.5f - cv}, IM_COL32_WHITE, round);
        dl->AddRect(a, b, rgba(Vec3{0.08, 0.08, 0.1}, 1), round, 0, float(3 * scale));
    } else if (!r.icon.empty()) {
        float turn = item.control && item.control->role == DrivingControl::Role::Steer
                         ? float(item.control->value * 2.1)
                         : 0.0f;
        if (!draw_icon(dl, r.icon, a.x, a.y, b.x - a.x, b.y - a.y, rgba(text, 1), turn)) {
            dl->AddRectFilled(a, b, rgba(Vec3{1, 0, 1}, 1));
            // The insert succeeds only the first time a name is seen, so the log gets one line per
            // icon while the magenta is painted every frame.
            if (warned_.insert(r.icon).second)
                world.log().error("icon \"" + r.icon + "\" (on " + item.object->path() +
                                  ") is not drawn by the UI; shown in magenta");
        }
    }
    const std::string* label = item.text ? &item.text->text : nullptr;
    if (label && !label->empty()) {
        float size = float(r.font_size * scale);
        ImVec2 extent = font_->CalcTextSizeA(size, FLT_MAX, 0, label->c_str());
        // Shrink a label that does not fit its rect, to half its size at most; then wrap.
        float fit = std::min(1.0f, float(box.w * 0.94) / std::max(1.0f, extent.x));
        // In a rect 100 wide, 94 are usable. Text 120 wide shrinks to 0.78 of its size; text 300
        // wide would need 0.31, so it stops at half and wraps at 94. It is measured again below
        // because centring needs the final extent.
        size *= std::max(0.5f, fit);
        float wrap = fit < 0.5f ? float(box.w * 0.94) : 0.0f;
        extent = font_->CalcTextSizeA(size, FLT_MAX, wrap, label->c_str());
        ImVec2 at(float(box.x + (box.w - extent.x) / 2), float(box.y + (box.h - extent.y) / 2));
        // A label with little or no background behind it gets a dark copy, shifted by 1.5, to
        // stand out from the 3D view. It is added first so that it lies under the text.
        if (r.alpha < 0.3)
            dl->AddText(font_, size, {at.x + 1.5f, at.y + 1.5f}, IM_COL32(0, 0, 0, 140), label->c_str(),
                        nullptr, wrap);
        dl->AddText(font_, size, at, rgba(text, 1), label->c_str(), nullptr, wrap);
    }
}

void UiLayer::draw_ads(World& world, Vec2 screen, double s) {
    AdService* ads = world.ads();
    if (!ads) return;
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    auto placeholder = [&](ScreenRect r, const char* what) {
        dl->AddRectFilled({float(r.x), float(r.y)}, {float(r.x + r.w), float(r.y + r.h)},
                          IM_COL32(235, 235, 225, 235));
        dl->AddRect({float(r.x), float(r.y)}, {float(r.x + r.w), float(r.y + r.h)},
                    IM_COL32(120, 120, 110, 255), 0, 0, 2);
        float size = float(16 * s);
        ImVec2 e = small_->CalcTextSizeA(size, FLT_MAX, 0, what);
        dl->AddText(small_, size, {float(r.x + (r.w - e.x) / 2), float(r.y + (r.h - e.y) / 2)},
                    IM_COL32(90, 90, 80, 255), what);
    };
    double bw = 320 * s, bh = 50 * s;
    for (int i = 0; i < kBannerPositions; ++i) {
        // The loop index is cast straight to the enum, so the positions must be numbered from 0
        // without gaps.
        auto p = static_cast<BannerPosition>(i);
        BannerKind k = ads->banner(p);
        if (k == BannerKind::None) continue;
        double w = k == BannerKind::Rectangle ? 300 * s : bw, h = k == BannerKind::Rectangle ? 250 * s : bh;
        // Zero on both axes is the top left corner, so the cases set only what differs. On an 800
        // by 600 screen at scale 1, a bottom right banner of 320 by 50 lands at 480, 550.
        double x = 0, y = 0;
        switch (p) {
        case BannerPosition::Top:
            x = (screen.x - w) / 2;
            break;
        case BannerPosition::TopLeft:
            break;
        case BannerPosition::TopRight:
            x = screen.x - w;
            break;
        case BannerPosition::BottomLeft:
            y = screen.y - h;
            break;
        case BannerPosition::BottomRight:
            x = screen.x - w, y = screen.y - h;
            break;
        }
        placeholder({x, y, w, h},
                    k == BannerKind::Rectangle ? "Advertisement (rectangle)" : "Advertisement (banner)");
    }
}

void UiLayer::draw_help(const std::vector<std::string>& lines, Vec2 screen) {
    // The pivot of one half centres the window whatever size its lines give it. Position and
    // opacity apply to the next window begun, so they come before Begin.
    ImGui::SetNextWindowPos({float(screen.x / 2), float(screen.y / 2)}, ImGuiCond_Always, {0.5f, 0.5f});
    ImGui::SetNextWindowBgAlpha(0.85f);
    ImGui::PushFont(small_);
    ImGui::Begin("Keys", nullptr,
                 ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoInputs);
    for (auto& line : lines)
        ImGui::TextUnformatted(line.c_str());
    ImGui::Separator();
    ImGui::TextUnformatted("F1 closes this help");
    ImGui::End();
    ImGui::PopFont();
}

// One whole frame, from the backends' new frame to the GL draw calls. Items are painted in list
// order, later ones on top; a `first` at or past the end paints none.
void UiLayer::draw(World& world, const std::vector<UiItem>& items, std::size_t first, bool first_filled,
                   const UiInput& ui, const Pictures& picture) {
    const UiState& state = ui.state();
    Vec2 screen = ui.screen();
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    double scale = ui_scale(screen);
    for (std::size_t i = first; i < items.size(); ++i)
        draw_item(world, items[i], state, scale, !(first_filled && i == first), picture);
    draw_ads(world, screen, scale);
    if (state.interstitial) {
        // This shares the foreground list with the banners and is added after draw_ads, so it
        // covers them as well as the items and the help window.
        ImDrawList* dl = ImGui::GetForegroundDrawList();
        dl->AddRectFilled({0, 0}, {float(screen.x), float(screen.y)}, IM_COL32(20, 24, 32, 250));
        const char* what = "Advertisement";
        float size = float(56 * scale);
        ImVec2 e = font_->CalcTextSizeA(size, FLT_MAX, 0, what);
        dl->AddText(font_, size, {float((screen.x - e.x) / 2), float((screen.y - e.y) / 2)},
                    IM_COL32(240, 240, 240, 255), what);
        ScreenRect c = interstitial_close(screen);
        dl->AddCircleFilled({float(c.x + c.w / 2), float(c.y + c.h / 2)}, float(c.w / 2),
                            IM_COL32(240, 240, 240, 255), 32);
        // The cross takes the middle 60% of the close circle's box, leaving 20% on each side.
        draw_icon(dl, "close", float(c.x + c.w * 0.2), float(c.y + c.h * 0.2), float(c.w * 0.6),
                  float(c.h * 0.6), IM_COL32(30, 30, 30, 255));
    }
    if (state.help && ui.key_map()) draw_help(ui.key_map()->help_lines(), screen);
    ImGui::Render();
    // The draw data exists only once Render has run, and the backend must see the rewritten
    // commands, so the split belongs exactly between the two.
    split_flat_runs();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

} // namespace engine
