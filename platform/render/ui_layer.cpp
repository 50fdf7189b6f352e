#include "platform/render/ui_layer.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>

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

ImU32 rgba(Vec3 c, double a) {
    auto b = [](double v) { return static_cast<int>(std::clamp(v, 0.0, 1.0) * 255 + 0.5); };
    return IM_COL32(b(c.x), b(c.y), b(c.z), b(a));
}

Vec3 grey(Vec3 c) {
    double l = 0.3 * c.x + 0.59 * c.y + 0.11 * c.z;
    return lerp(Vec3{l, l, l}, Vec3{0.5, 0.5, 0.5}, 0.4);
}

const char* kPanelVertex = R"(
void main() {
    gl_Position = vec4(vec2(float(gl_VertexID % 2), float(gl_VertexID / 2)) * 2.0 - 1.0, 0.0, 1.0);
}
)";
const char* kPanelFragment = R"(
uniform vec4 u_colour;
out vec4 frag;
void main() {
    frag = u_colour;
}
)";

// The one UI layer's panel program, for the draw callback.
GLuint g_panel_program = 0, g_panel_vao = 0;
GLint g_panel_colour = -1;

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
            font_ = io.Fonts->AddFontFromFileTTF(f, 40.0f, nullptr, ranges);
            small_ = io.Fonts->AddFontFromFileTTF(f, 18.0f, nullptr, ranges);
            break;
        }
    if (!font_) font_ = small_ = io.Fonts->AddFontDefault(); // the built-in pixel font
    ImGui_ImplSDL2_InitForOpenGL(window, gl_context);
    ImGui_ImplOpenGL3_Init(glsl_version);
    panel_program_ = gl::program(glsl_version, kPanelVertex, kPanelFragment, "ui panel");
    panel_colour_ = glGetUniformLocation(panel_program_, "u_colour");
    glGenVertexArrays(1, &panel_vao_);
    g_panel_program = panel_program_, g_panel_vao = panel_vao_, g_panel_colour = panel_colour_;
}

void UiLayer::draw_panel(const ImDrawList*, const ImDrawCmd* cmd) {
    const auto* p = static_cast<const Panel*>(cmd->UserCallbackData);
    glDisable(GL_SCISSOR_TEST);
    glUseProgram(g_panel_program);
    glUniform4f(g_panel_colour, p->r, p->g, p->b, p->a);
    glBindVertexArray(g_panel_vao);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

UiLayer::~UiLayer() {
    glDeleteProgram(panel_program_);
    glDeleteVertexArrays(1, &panel_vao_);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
}

void UiLayer::process_event(const SDL_Event& e) {
    ImGui_ImplSDL2_ProcessEvent(&e);
}

void UiLayer::draw_item(World& world, const UiItem& item, const UiState& state, double scale, bool background,
                        const Pictures& picture) {
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    const UiRect& r = *item.rect;
    ScreenRect box = item.box;
    bool disabled = item.button && !item.button->interactable;
    bool pressed = state.held.count(item.object) || (item.control && item.control->value > 0.05 &&
                                                     item.control->role != DrivingControl::Role::Steer);
    Vec3 color = disabled ? grey(r.color) : r.color;
    Vec3 text = disabled ? grey(r.text_color) : r.text_color;
    if (pressed) {
        color = color * 0.7;
        double inset = std::min(box.w, box.h) * 0.04;
        box = {box.x + inset, box.y + inset, box.w - 2 * inset, box.h - 2 * inset};
    }
    ImVec2 a(float(box.x), float(box.y)), b(float(box.x + box.w), float(box.y + box.h));
    float round = item.blocks ? 0.0f : float(std::min(box.w, box.h) * 0.12);
    if (r.alpha > 0 && background && item.blocks) {
        double al = std::clamp(r.alpha, 0.0, 1.0);
        panels_.push_back({float(color.x), float(color.y), float(color.z), float(al)});
        dl->AddCallback(&UiLayer::draw_panel, &panels_.back());
        dl->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
    } else if (r.alpha > 0 && background) {
        dl->AddRectFilled(a, b, rgba(color, r.alpha * (disabled ? 0.7 : 1)), round);
        if (item.button && !item.blocks)
            dl->AddRect(a, b, rgba(color * 0.55, r.alpha), round, 0, float(2 * scale));
    }
    if (item.slider) {
        Slider& s = *item.slider;
        double span = s.max_value - s.min_value;
        double t = span > 0 ? std::clamp((s.value() - s.min_value) / span, 0.0, 1.0) : 0;
        float mid = float(box.y + box.h / 2), th = float(std::max(4.0, box.h * 0.25));
        dl->AddRectFilled({a.x, mid - th / 2}, {b.x, mid + th / 2}, rgba(Vec3{0.15, 0.15, 0.18}, 0.9),
                          th / 2);
        float knob = float(box.x + box.w * t);
        dl->AddRectFilled({a.x, mid - th / 2}, {knob, mid + th / 2}, rgba(r.text_color, 1), th / 2);
        dl->AddCircleFilled({knob, mid}, float(std::max<double>(th, box.h * 0.4)), rgba(Vec3{1, 1, 1}, 1),
                            24);
    }
    unsigned shown = r.picture.empty() ? 0 : picture(r.picture);
    if (shown) {
        // The middle of the picture at the rect's shape, swapped left and right as a mirror shows
        // it; its rows run up, the screen's down.
        double aspect = box.w / std::max(1.0, box.h), full = double(kMirrorWidth) / kMirrorHeight;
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
        size *= std::max(0.5f, fit);
        float wrap = fit < 0.5f ? float(box.w * 0.94) : 0.0f;
        extent = font_->CalcTextSizeA(size, FLT_MAX, wrap, label->c_str());
        ImVec2 at(float(box.x + (box.w - extent.x) / 2), float(box.y + (box.h - extent.y) / 2));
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
        auto p = static_cast<BannerPosition>(i);
        BannerKind k = ads->banner(p);
        if (k == BannerKind::None) continue;
        double w = k == BannerKind::Rectangle ? 300 * s : bw, h = k == BannerKind::Rectangle ? 250 * s : bh;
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

void UiLayer::draw(World& world, const std::vector<UiItem>& items, std::size_t first, bool first_filled,
                   const UiInput& ui, const Pictures& picture) {
    const UiState& state = ui.state();
    Vec2 screen = ui.screen();
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    double scale = ui_scale(screen);
    panels_.clear();
    panels_.reserve(items.size()); // the callbacks hold pointers into it until the frame is drawn
    for (std::size_t i = first; i < items.size(); ++i)
        draw_item(world, items[i], state, scale, !(first_filled && i == first), picture);
    draw_ads(world, screen, scale);
    if (state.interstitial) {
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
        draw_icon(dl, "close", float(c.x + c.w * 0.2), float(c.y + c.h * 0.2), float(c.w * 0.6),
                  float(c.h * 0.6), IM_COL32(30, 30, 30, 255));
    }
    if (state.help && ui.key_map()) draw_help(ui.key_map()->help_lines(), screen);
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

} // namespace engine
