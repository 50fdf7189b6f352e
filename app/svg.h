#pragma once
// A small SVG writer for the map and the timeline: shapes on the ground plane (x, z) seen from
// above, each with a <title> that a browser shows as a tooltip.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace app {

struct Pt {
    double x = 0, y = 0;
};

// Text as XML takes it: markup escaped, and what XML 1.0 cannot hold at all (control
// characters, U+FFFE and U+FFFF, bytes that are not UTF-8) shown as U+FFFD, so that a label
// from a hostile file still leaves a well-formed picture.
inline std::string svg_escape(const std::string& s) {
    static const char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                    out += kReplacement;
                else
                    out += static_cast<char>(c);
            }
            continue;
        }
        // One UTF-8 sequence: its length from the lead byte, its continuation bytes, and the
        // code point it makes (no overlong forms, no surrogates, nothing past U+10FFFF).
        std::size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
        if (c >= 0xF5) n = 0;
        std::uint32_t cp = n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
        bool ok = n > 0 && i + n <= s.size();
        for (std::size_t k = 1; ok && k < n; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            ok = (cc & 0xC0) == 0x80;
            cp = (cp << 6) | (cc & 0x3F);
        }
        ok = ok && !(n == 3 && cp < 0x800) && !(n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) &&
             !(cp >= 0xD800 && cp <= 0xDFFF) && cp != 0xFFFE && cp != 0xFFFF;
        if (ok) {
            out.append(s, i, n);
            i += n;
        } else {
            out += kReplacement;
            ++i;
        }
    }
    return out;
}

inline std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// "83.417 s": game time as a tooltip shows it.
inline std::string svg_time(double seconds) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f s", seconds);
    return buf;
}

inline std::string titled(const std::string& title) {
    return title.empty() ? "" : "<title>" + svg_escape(title) + "</title>";
}

// Ground-plane drawing: x to the right, z (forward) up. Sizes of text and strokes are fractions of
// the drawing's extent, known only at the end, so elements are kept until render_map().
class Svg {
public:
    std::string title;

    void polygon(const std::vector<Pt>& pts, const std::string& fill, const std::string& stroke,
                 double opacity, const std::string& tip) {
        for (auto& p : pts)
            grow(p);
        add([=](double) {
            std::string s = "<polygon points=\"";
            for (auto& p : pts)
                s += num(p.x) + "," + num(-p.y) + " ";
            s += "\" fill=\"" + fill + "\"";
            if (opacity > 0) s += " fill-opacity=\"" + num(opacity) + "\"";
            if (!stroke.empty()) s += " stroke=\"" + stroke + "\" stroke-width=\"0.3\"";
            return s + ">" + titled(tip) + "</polygon>";
        });
    }
    void circle(Pt c, double r, const std::string& fill, const std::string& stroke, double width,
                const std::string& tip) {
        grow({c.x - r, c.y - r});
        grow({c.x + r, c.y + r});
        add([=](double) {
            std::string s = "<circle cx=\"" + num(c.x) + "\" cy=\"" + num(-c.y) + "\" r=\"" + num(r) +
                            "\" fill=\"" + fill + "\"";
            if (!stroke.empty()) s += " stroke=\"" + stroke + "\" stroke-width=\"" + num(width) + "\"";
            return s + ">" + titled(tip) + "</circle>";
        });
    }
    void polyline(const std::vector<Pt>& pts, const std::string& stroke, double width,
                  const std::string& dash, const std::string& tip) {
        if (pts.size() < 2) return;
        for (auto& p : pts)
            grow(p);
        add([=](double) {
            std::string s = "<polyline fill=\"none\" stroke=\"" + stroke + "\" stroke-width=\"" + num(width) +
                            "\" stroke-linejoin=\"round\"";
            if (!dash.empty()) s += " stroke-dasharray=\"" + dash + "\"";
            s += " points=\"";
            for (auto& p : pts)
                s += num(p.x) + "," + num(-p.y) + " ";
            return s + "\">" + titled(tip) + "</polyline>";
        });
    }
    void arrow(Pt from, Pt to, const std::string& colour, const std::string& tip) {
        grow(from);
        grow(to);
        double dx = to.x - from.x, dy = to.y - from.y, len = std::hypot(dx, dy);
        if (len <= 0) return;
        double ux = dx / len, uy = dy / len, h = len * 0.4;
        Pt a{to.x - ux * h - uy * h * 0.6, to.y - uy * h + ux * h * 0.6};
        Pt b{to.x - ux * h + uy * h * 0.6, to.y - uy * h - ux * h * 0.6};
        polyline({from, to}, colour, len * 0.12, "", tip);
        polygon({to, a, b}, colour, "", 0, tip);
    }
    void label(Pt at, const std::string& text, const std::string& colour, double size,
               const std::string& tip) {
        grow(at);
        labels_.push_back({at, text, colour, size, tip});
    }

    std::string render_map() const {
        double pad = 20;
        double x0 = min_.x - pad, y0 = -(max_.y + pad), w = max_.x - min_.x + 2 * pad,
               h = max_.y - min_.y + 2 * pad;
        if (!(w > 0 && h > 0)) x0 = y0 = 0, w = h = 100;
        double font = std::max(w, h) / 110;
        std::vector<double> baselines = place_labels(font);
        // Room for the labels' text, on the right and where a label had to move up or down.
        double y1 = y0 + h;
        for (std::size_t i = 0; i < labels_.size(); ++i) {
            const Label& l = labels_[i];
            double size = l.size * font;
            w = std::max(w, l.at.x + width(l, font) - x0 + pad);
            y0 = std::min(y0, baselines[i] - size - pad);
            y1 = std::max(y1, baselines[i] + size * 0.3 + pad);
        }
        h = y1 - y0;
        w = std::max(w, (static_cast<double>(title.size()) * 0.6 * 1.4 + 2) * font);
        double px = 1400.0 / std::max(w, h);
        std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" + num(x0) + " " +
                        num(y0 - font * 3) + " " + num(w) + " " + num(h + font * 3) + "\" width=\"" +
                        num(w * px) + "\" height=\"" + num((h + font * 3) * px) +
                        "\" font-family=\"sans-serif\">\n";
        s += "<rect x=\"" + num(x0) + "\" y=\"" + num(y0 - font * 3) + "\" width=\"" + num(w) +
             "\" height=\"" + num(h + font * 3) + "\" fill=\"#f4f1e8\"/>\n";
        s += "<text x=\"" + num(x0 + font) + "\" y=\"" + num(y0 - font) + "\" font-size=\"" +
             num(font * 1.4) + "\">" + svg_escape(title) + "</text>\n";
        for (auto& e : items_)
            s += e(font) + "\n";
        for (std::size_t i = 0; i < labels_.size(); ++i) {
            const Label& l = labels_[i];
            double size = l.size * font, y = baselines[i];
            if (y != -l.at.y) // moved off its point: a thin line leads back to it
                s += "<polyline fill=\"none\" stroke=\"" + l.colour + "\" stroke-width=\"" +
                     num(size * 0.06) + "\" points=\"" + num(l.at.x) + "," + num(-l.at.y) + " " +
                     num(l.at.x) + "," + num(y < -l.at.y ? y + size * 0.2 : y - size * 0.8) + "\"/>\n";
            s += "<text x=\"" + num(l.at.x) + "\" y=\"" + num(y) + "\" font-size=\"" + num(size) +
                 "\" fill=\"" + l.colour + "\" stroke=\"#ffffff\" stroke-width=\"" + num(size * 0.15) +
                 "\" paint-order=\"stroke\">" + titled(l.tip) + svg_escape(l.text) + "</text>\n";
        }
        return s + "</svg>\n";
    }

private:
    // Where each label's baseline goes (SVG y): on its point if that line is free, otherwise on
    // the nearest free line above or below, tried in turn, so that no two labels overlap (up
    // to a few lines away; past that it stays on its point).
    std::vector<double> place_labels(double font) const {
        struct Box {
            double x0, y0, x1, y1;
        };
        std::vector<Box> taken;
        std::vector<double> baselines;
        for (const Label& l : labels_) {
            double size = l.size * font, y = -l.at.y, x1 = l.at.x + width(l, font);
            auto box = [&](double base) { return Box{l.at.x, base - size * 0.8, x1, base + size * 0.25}; };
            auto free = [&](const Box& b) {
                return std::none_of(taken.begin(), taken.end(), [&](const Box& t) {
                    return b.x0 < t.x1 && t.x0 < b.x1 && b.y0 < t.y1 && t.y0 < b.y1;
                });
            };
            double chosen = y;
            for (int k = 0; k <= 2 * kLabelTries; ++k) {
                double base = y + (k % 2 ? 1 : -1) * ((k + 1) / 2) * size * 1.1;
                if (free(box(base))) {
                    chosen = base;
                    break;
                }
            }
            taken.push_back(box(chosen));
            baselines.push_back(chosen);
        }
        return baselines;
    }

    void grow(Pt p) {
        min_.x = std::min(min_.x, p.x);
        min_.y = std::min(min_.y, p.y);
        max_.x = std::max(max_.x, p.x);
        max_.y = std::max(max_.y, p.y);
    }
    void add(std::function<std::string(double)> f) { items_.push_back(std::move(f)); }

    struct Label {
        Pt at;
        std::string text, colour;
        double size; // in font sizes
        std::string tip;
    };
    static double width(const Label& l, double font) {
        return static_cast<double>(l.text.size()) * l.size * 0.6 * font;
    }

    static constexpr int kLabelTries = 6; // lines above and below
    static constexpr double kInf = std::numeric_limits<double>::infinity();
    Pt min_{kInf, kInf}, max_{-kInf, -kInf};
    std::vector<std::function<std::string(double)>> items_;
    std::vector<Label> labels_;
};

} // namespace app
