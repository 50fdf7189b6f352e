/*
 * Checks and reads assets from bytes and parsed values alone, with nothing drawn or played. A clip
 * is walked page by page, and the first problem found ends the walk and comes back as text. A
 * material library is read on past its mistakes, each one being added to the caller's list. The
 * only state kept between calls is constant tables built on first use.
 */
#include "platform/core/assets.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>

namespace engine {

namespace {

// The items are checked before the write, so `out` keeps its old value when this returns false.
bool read_vec3(const Value& v, Vec3& out) {
    if (!v.is_array() || v.size() != 3) return false;
    for (auto& x : v.items())
        if (!x.is_number()) return false;
    out = {v.items()[0].as_number(), v.items()[1].as_number(), v.items()[2].as_number()};
    return true;
}

// Ogg's page checksum: CRC-32 with polynomial 0x04c11db7, not reflected, starting at 0.
std::uint32_t ogg_crc(std::string_view bytes) {
    // Entry i is what eight single-bit steps make of byte i, so the loop below takes a whole byte
    // per step. For i = 1 the bit reaches the top after seven shifts, and the eighth leaves t[1] =
    // 0x04c11db7.
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k)
                r = r & 0x80000000u ? (r << 1) ^ 0x04c11db7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    std::uint32_t crc = 0;
    for (unsigned char c : bytes)
        crc = (crc << 8) ^ table[((crc >> 24) ^ c) & 0xff];
    return crc;
}

} // namespace

std::string ogg_vorbis_problem(std::string_view bytes) {
    constexpr std::size_t kHeader = 27;
    std::size_t at = 0, pages = 0;
    bool last = false;
    // Plain char may be signed; without the cast, bytes from 0x80 up could turn negative in the
    // sums and shifts.
    auto u8 = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    while (at < bytes.size()) {
        std::string where = "page " + std::to_string(pages + 1) + " (byte " + std::to_string(at) + ")";
        if (last) return where + ": data after the last page";
        if (bytes.size() - at < kHeader || bytes.substr(at, 4) != "OggS" || u8(at + 4) != 0)
            return pages == 0 ? "not an Ogg file" : where + ": not an Ogg page";
        // Byte 26 counts the segments, whose lengths follow at one byte each: segments of 255 and
        // 10 make 27 + 2 + 265 = 294 bytes. The lengths must be known to be there before they are
        // summed, hence two size tests.
        std::size_t segments = u8(at + 26), size = kHeader + segments;
        if (bytes.size() - at < size) return where + ": cut short";
        for (std::size_t k = 0; k < segments; ++k)
            size += u8(at + kHeader + k);
        if (bytes.size() - at < size) return where + ": cut short";
        // The checksum is taken with its own four bytes as zeros, so they are cleared in a copy.
        std::string page(bytes.substr(at, size));
        // Low byte first; the top one is made unsigned before its shift, as 0x80 << 24 does not
        // fit a 32-bit int.
        std::uint32_t stored =
            u8(at + 22) | u8(at + 23) << 8 | u8(at + 24) << 16 | std::uint32_t(u8(at + 25)) << 24;
        std::fill_n(page.begin() + 22, 4, '\0');
        if (ogg_crc(page) != stored) return where + ": its checksum does not match (the file is damaged)";
        if (pages == 0) {
            std::string_view first = bytes.substr(at + kHeader + segments);
            if (!(u8(at + 5) & 0x02) || first.substr(0, 7) != "\x01vorbis") return "not an Ogg Vorbis stream";
        }
        last = u8(at + 5) & 0x04;
        at += size;
        ++pages;
    }
    if (pages == 0) return "an empty file";
    if (!last) return "cut short after page " + std::to_string(pages) + " (no last page)";
    return "";
}

MaterialLibrary read_materials(const Value& v, const std::string& where, std::vector<std::string>& errors) {
    MaterialLibrary lib;
    if (!v.is_object()) {
        errors.push_back(where + ": expected an object of materials by name");
        return lib;
    }
    // A new key needs an entry here and a branch below: a number under a listed key with no branch
    // would pass unnoticed.
    static const std::set<std::string> keys = {"color",   "alpha",         "emissive", "night_glow",
                                               "pattern", "pattern_color", "scale",    "texture"};
    for (std::size_t i = 0; i < v.keys().size(); ++i) {
        const std::string& name = v.keys()[i];
        const Value& m = v.items()[i];
        std::string at = where + "/" + name;
        if (!m.is_object()) {
            errors.push_back(at + ": expected an object");
            continue;
        }
        MaterialDef d;
        for (std::size_t k = 0; k < m.keys().size(); ++k) {
            const std::string& key = m.keys()[k];
            const Value& x = m.items()[k];
            bool ok = true;
            if (!keys.count(key)) {
                errors.push_back(at + "/" + key + ": unknown key");
                continue;
            }
            // The number branches assign inside their tests, so an alpha of 1.5 is reported and
            // yet stays in `d`; a colour, pattern or texture is written only once it has passed.
            if (key == "color")
                ok = read_vec3(x, d.color);
            else if (key == "pattern_color")
                ok = read_vec3(x, d.pattern_color);
            else if (key == "pattern")
                ok = x.is_string() && (d.pattern = x.as_string(), true);
            else if (key == "texture")
                ok = x.is_string() && detail_texture(x.as_string()) > 0 && (d.texture = x.as_string(), true);
            else if (!x.is_number())
                ok = false;
            else if (key == "alpha")
                ok = (d.alpha = x.as_number()) >= 0 && d.alpha <= 1;
            else if (key == "emissive")
                ok = (d.emissive = x.as_number()) >= 0 && d.emissive <= 100;
            else if (key == "night_glow")
                ok = (d.night_glow = x.as_number()) >= 0 && d.night_glow <= 100;
            else if (key == "scale")
                ok = (d.scale = x.as_number()) > 0 && d.scale <= 1e6;
            if (!ok)
                errors.push_back(at + "/" + key + ": " +
                                 (key == "color" || key == "pattern_color" ? "expected [r, g, b]"
                                  : key == "pattern"                       ? "expected a pattern name"
                                  : key == "texture" ? "expected one of " + detail_texture_names()
                                  : key == "alpha"   ? "expected a number from 0 to 1"
                                  : key == "emissive" || key == "night_glow"
                                      ? "expected a number from 0 to 100"
                                      : "expected a positive number"));
        }
        // Stored even when a key was wrong, so one mistake does not lose the material; fields
        // never assigned keep MaterialDef's defaults.
        lib[name] = d;
    }
    return lib;
}

// Matches whole names, case included: "asphalt" gives 1 and "tiles" gives 8.
int detail_texture(std::string_view name) {
    for (std::size_t i = 0; i < kDetailTextures.size(); ++i)
        if (name == kDetailTextures[i]) return int(i) + 1;
    return 0;
}

std::string detail_texture_names() {
    std::string out;
    for (const char* n : kDetailTextures)
        out += (out.empty() ? "\"" : ", \"") + std::string(n) + "\"";
    return out;
}

} // namespace engine
