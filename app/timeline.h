#pragma once
// A run's trace drawn per level on a time axis, as SVG (busgame timeline).
#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace app {

struct Timeline {
    std::string svg;                    // empty when the trace holds no events
    std::size_t runs = 0;               // levels (or screens) drawn
    int malformed = 0;                  // lines that are not trace events
    std::map<std::string, int> unknown; // events of kinds it does not draw, by kind
};

// Draws the trace's text (one JSON event a line) under `title`. Whatever the text holds, the
// picture is well-formed XML and its size is bounded by the events, not by their times.
Timeline draw_timeline(std::string_view trace, const std::string& title);

} // namespace app
