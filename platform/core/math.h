#pragma once
// Vectors and rotations. Angles in the scene data and in the game are degrees; rotations are
// unit quaternions. Euler order is yaw (y), then pitch (x), then roll (z), applied as y * x * z.
#include <cmath>

namespace engine {

constexpr double kPi = 3.14159265358979323846;
constexpr double deg2rad(double d) {
    return d * kPi / 180.0;
}
constexpr double rad2deg(double r) {
    return r * 180.0 / kPi;
}

struct Vec2 {
    double x = 0, y = 0;
    friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend Vec2 operator*(Vec2 a, double s) { return {a.x * s, a.y * s}; }
    friend bool operator==(Vec2, Vec2) = default;
};

struct Vec3 {
    double x = 0, y = 0, z = 0;
    friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
    friend Vec3 operator*(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    friend bool operator==(Vec3, Vec3) = default;
    double length() const { return std::sqrt(x * x + y * y + z * z); }
    Vec3 normalized() const {
        double l = length();
        return l > 0 ? Vec3{x / l, y / l, z / l} : Vec3{};
    }
};

inline double dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

struct Quat {
    double x = 0, y = 0, z = 0, w = 1;

    static Quat identity() { return {}; }
    static Quat axis_angle(Vec3 axis, double degrees) {
        Vec3 a = axis.normalized();
        double h = deg2rad(degrees) / 2;
        double s = std::sin(h);
        return {a.x * s, a.y * s, a.z * s, std::cos(h)};
    }
    // Pitch about x, yaw about y, roll about z, in degrees.
    static Quat euler(double pitch, double yaw, double roll) {
        return axis_angle({0, 1, 0}, yaw) * axis_angle({1, 0, 0}, pitch) * axis_angle({0, 0, 1}, roll);
    }
    static Quat euler(Vec3 e) { return euler(e.x, e.y, e.z); }
    // The inverse of euler(): degrees in [0, 360).
    Vec3 euler_angles() const;

    friend Quat operator*(Quat a, Quat b) {
        return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
    }
    friend Vec3 operator*(Quat q, Vec3 v) {
        Vec3 u{q.x, q.y, q.z};
        Vec3 t = cross(u, v) * 2.0;
        return v + t * q.w + cross(u, t);
    }
    Quat conjugate() const { return {-x, -y, -z, w}; }
    Quat normalized() const {
        double l = std::sqrt(x * x + y * y + z * z + w * w);
        return l > 0 ? Quat{x / l, y / l, z / l, w / l} : Quat{};
    }
    friend bool operator==(Quat, Quat) = default;
};

inline Vec3 lerp(Vec3 a, Vec3 b, double t) {
    return a + (b - a) * t;
}

// The shorter way round from a to b.
inline Quat slerp(Quat a, Quat b, double t) {
    double d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    if (d > 0.9995) // nearly equal: a straight blend is exact enough and avoids dividing by ~0
        return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                    a.w + (b.w - a.w) * t}
            .normalized();
    double th = std::acos(d), s = std::sin(th);
    double wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

inline Vec3 Quat::euler_angles() const {
    // Rotation matrix entries of y * x * z.
    double m12 = 2 * (y * z - w * x); // -sin(pitch)
    double sp = -m12;
    sp = sp > 1 ? 1 : (sp < -1 ? -1 : sp);
    double pitch = std::asin(sp);
    double yaw, roll;
    if (std::abs(sp) < 0.999999) {
        yaw = std::atan2(2 * (x * z + w * y), 1 - 2 * (x * x + y * y));
        roll = std::atan2(2 * (x * y + w * z), 1 - 2 * (x * x + z * z));
    } else {
        yaw = std::atan2(-2 * (x * z - w * y), 1 - 2 * (y * y + z * z));
        roll = 0;
    }
    auto wrap = [](double d) {
        d = std::fmod(d, 360.0);
        return d < 0 ? d + 360.0 : d;
    };
    return {wrap(rad2deg(pitch)), wrap(rad2deg(yaw)), wrap(rad2deg(roll))};
}

} // namespace engine
