/*
 * Paints the surface textures with arithmetic alone. make_detail_texture visits each texel and
 * asks shade for the colour of the chosen layer at that spot; shade mixes a grey level from hashed
 * noise, block joints and a slight tint. Nothing is kept between calls and the seeds are fixed, so
 * a layer comes out the same each time.
 */
#include "platform/draw/textures.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr int N = kTextureSize;

// Value noise that wraps every `period` cells, so the texture tiles.
double lattice(int x, int y, int period, std::uint32_t seed) {
    // In C++ the remainder keeps the sign of the dividend, hence the second addition: with period
    // 4, -1 becomes 3, and 4 becomes 0, the cell that the opposite edge starts with.
    x = ((x % period) + period) % period, y = ((y % period) + period) % period;
    // Unsigned on purpose: these products overflow, which wraps for unsigned numbers but is
    // undefined for signed ones.
    std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return double((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

// Blends the four lattice values round the point. The 3f² - 2f³ weights are level at both ends of
// a cell, so no crease shows along the grid lines.
double noise(double u, double v, int period, std::uint32_t seed) {
    double x = u * period, y = v * period;
    int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    double fx = x - x0, fy = y - y0;
    fx = fx * fx * (3 - 2 * fx), fy = fy * fy * (3 - 2 * fy);
    double a = lattice(x0, y0, period, seed), b = lattice(x0 + 1, y0, period, seed);
    double c = lattice(x0, y0 + 1, period, seed), d = lattice(x0 + 1, y0 + 1, period, seed);
    return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}

// Each octave doubles the period, which keeps a whole number of cells across the texture. Four
// octaves weigh 0.5, 0.25, 0.125 and 0.0625; dividing by their sum, 0.9375, brings the result back
// to 0..1.
double fractal(double u, double v, int period, std::uint32_t seed, int octaves = 4) {
    double sum = 0, amp = 0.5, total = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += noise(u, v, period << o, seed + std::uint32_t(o)) * amp;
        total += amp;
        amp *= 0.5;
    }
    return sum / total;
}

// 1 inside a block, falling to 0 in the joint `joint` wide (in cell units) round it.
double joint(double f, double width) {
    // Distance to the nearer edge of the cell: with a width of 0.02, f = 0.99 gives 0.01 and so
    // 0.5.
    double d = std::min(f, 1 - f);
    return std::clamp(d / width, 0.0, 1.0);
}

struct Texel {
    double r, g, b;
};

Texel shade(int layer, double u, double v) {
    switch (layer) {
    case 0: { // asphalt: fine grit with paler stones
        // Taking off 0.5 centres the per-texel grit on zero, so it roughens the grey without
        // shifting its average.
        double g = 0.42 + 0.12 * fractal(u, v, 16, 1) + 0.1 * (lattice(int(u * N), int(v * N), N, 7) - 0.5);
        if (lattice(int(u * N / 2), int(v * N / 2), N / 2, 9) > 0.93) g += 0.12;
        return {g, g, g * 1.02};
    }
    case 1: { // kerb stone: half-metre blocks along u
        double x = u * 4, y = v * 2;
        double j = joint(x - std::floor(x), 0.02) * joint(y - std::floor(y), 0.04);
        double g =
            (0.46 + 0.08 * lattice(int(x), int(y), 4, 3) + 0.08 * fractal(u, v, 8, 4)) * (0.55 + 0.45 * j);
        return {g, g, g};
    }
    case 2: { // paving: square slabs, each a little different
        double x = u * 4, y = v * 4;
        double j = joint(x - std::floor(x), 0.03) * joint(y - std::floor(y), 0.03);
        double g =
            (0.45 + 0.07 * lattice(int(x), int(y), 4, 5) + 0.07 * fractal(u, v, 16, 6)) * (0.6 + 0.4 * j);
        return {g, g, g * 0.98};
    }
    case 3: { // brick: running bond, pale mortar
        double rows = 16, x = u * 6, y = v * rows;
        int row = int(std::floor(y));
        // Odd rows move along by half a brick.
        x += (row % 2) * 0.5;
        double j = joint(x - std::floor(x), 0.035) * joint(y - std::floor(y), 0.09);
        double brick = 0.42 + 0.1 * lattice(int(std::floor(x)), row, 12, 8) + 0.06 * fractal(u, v, 32, 9);
        double mortar = 0.62;
        // Mortar is paler than brick, so the joint blends between two greys instead of darkening:
        // j = 0.25 gives an even mix, and above 0.5 it is all brick.
        double g = mortar + (brick - mortar) * (j > 0.5 ? 1.0 : j * 2);
        return {g * 1.04, g, g * 0.96};
    }
    case 4: { // grass: clumps and blades
        double g =
            0.36 + 0.16 * fractal(u, v, 8, 10) + 0.12 * (lattice(int(u * N), int(v * N * 0.5), N, 11) - 0.5);
        return {g * 0.95, g * 1.05, g * 0.9};
    }
    case 5: { // glass: soft vertical streaks of the sky's reflection
        // Scaling v by 0.125 leaves one noise cell over the full height against eight across,
        // which draws the noise out into streaks.
        double g = 0.44 + 0.1 * noise(u, v * 0.125, 8, 12) + 0.06 * (1 - v);
        return {g * 0.97, g, g * 1.05};
    }
    case 6: { // concrete: mottled, with panel seams
        double x = u * 2, y = v * 2;
        double j = joint(x - std::floor(x), 0.008) * joint(y - std::floor(y), 0.008);
        double g = (0.46 + 0.1 * fractal(u, v, 8, 13)) * (0.75 + 0.25 * j);
        return {g, g, g};
    }
    default: { // roof tiles: overlapping rows, darker at each lower edge
        double x = u * 8, y = v * 10;
        int row = int(std::floor(y));
        x += (row % 2) * 0.5;
        double fy = y - row;
        double g = (0.38 + 0.1 * lattice(int(std::floor(x)), row, 16, 14) + 0.05 * fractal(u, v, 16, 15)) *
                   (0.7 + 0.3 * fy) * (0.7 + 0.3 * joint(x - std::floor(x), 0.03));
        return {g, g * 0.97, g * 0.95};
    }
    }
}

} // namespace

DetailTexture make_detail_texture(int layer) {
    static const double metres[] = {4, 2, 2, 1.8, 4, 4, 4, 2};
    DetailTexture t;
    t.metres = metres[std::clamp(layer, 0, 7)];
    t.rgba.resize(std::size_t(N) * N * 4);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            // Sampling at texel centres keeps u and v strictly between 0 and 1.
            Texel c = shade(layer, (x + 0.5) / N, (y + 0.5) / N);
            std::uint8_t* p = t.rgba.data() + (std::size_t(y) * N + std::size_t(x)) * 4;
            // Adding 0.5 rounds to nearest; after the clamp the largest value is 255.5, which
            // still truncates to 255.
            p[0] = std::uint8_t(std::clamp(c.r, 0.0, 1.0) * 255 + 0.5);
            p[1] = std::uint8_t(std::clamp(c.g, 0.0, 1.0) * 255 + 0.5);
            p[2] = std::uint8_t(std::clamp(c.b, 0.0, 1.0) * 255 + 0.5);
            p[3] = 255;
        }
    return t;
}

} // namespace engine
