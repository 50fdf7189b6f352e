// Traces a hostile tester hands to map and timeline: times far out, levels past 32 bits, labels
// with control characters, a file without end. The picture stays well-formed XML of a size that
// follows from the events; a file that cannot be read is one line, exit 2.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/platform/harness.h"

namespace test {
namespace {

namespace fs = std::filesystem;

// Whether an XML parser takes the file: "" when it does, else what it says.
std::string xml_problem(const fs::path& file) {
    auto r = run_shell("python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' " +
                       file.string() + " 2>&1");
    return r.code == 0 ? "" : r.out;
}

struct Trace {
    const char* what;
    std::string lines;
};

const std::string kLevel = R"({"time":0,"kind":"scene_load","data":{"scene":"scene_day","index":4}})"
                           "\n";

const Trace kTraces[] = {
    {"an event at a billion seconds",
     kLevel + R"({"time":1e9,"kind":"press","data":{"button":"/Canvas/A"}})"},
    {"an event at 10^12 seconds", kLevel + R"({"time":1e12,"kind":"press","data":{"button":"/Canvas/A"}})"},
    {"times at both ends of a double", R"({"time":-1e308,"kind":"scene_load","data":{"scene":"x"}})"
                                       "\n"
                                       R"({"time":1e308,"kind":"sound","data":{"clip":"voice_a"}})"},
    {"a level of 2^63-1",
     kLevel + R"({"time":1,"kind":"watching","data":{"scene":"scene_day","level":9223372036854775807}})"},
    {"a saved value past any integer",
     kLevel + R"({"time":1,"kind":"pref_write","data":{"key":"Level0","value":1e300}})"},
    {"control characters in every label",
     R"({"time":0,"kind":"scene_load","data":{"scene":"a\u0001b\u001f"}})"
     "\n"
     R"({"time":1,"kind":"zone","data":{"zone":"\u0000z","tag":"\u0007","x":3000,"z":0}})"
     "\n"
     R"({"time":2,"kind":"press","data":{"button":"\uffff\ufffe<&>"}})"
     "\n"
     R"({"time":3,"kind":"shown","data":{"what":"story \u0008","on":true}})"},
};

TEST(HostileTrace, TheTimelineStaysWellFormedAndSmall) {
    for (const Trace& t : kTraces) {
        SCOPED_TRACE(t.what);
        auto in = write_temp("hostile.jsonl", t.lines + "\n");
        auto svg = write_temp("hostile.svg", "");
        auto r = run_shell(memory_bound() + "timeout 60 " + std::string(BUSGAME_EXE) + " timeline " +
                           in.string() + " -o " + svg.string() + " 2>&1");
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_LT(fs::file_size(svg), 100000u) << "a few events draw a small picture";
        EXPECT_EQ(xml_problem(svg), "");
    }
}

TEST(HostileTrace, TheMapStaysWellFormed) {
    // Zones entered in level 1's region, named with what XML cannot hold.
    auto in =
        write_temp("hostile-map.jsonl",
                   R"({"time":1,"kind":"zone","data":{"zone":"\u0001Stop","tag":"Pick\u0000","x":0,"z":0}})"
                   "\n"
                   R"({"time":2,"kind":"bus","data":{"x":1,"z":1,"speed":1e308}})"
                   "\n");
    auto svg = write_temp("hostile-map.svg", "");
    auto r = run_shell(std::string(BUSGAME_EXE) + " map --level 1 --trace " + in.string() + " -o " +
                       svg.string() + " 2>&1");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(xml_problem(svg), "");
}

TEST(HostileTrace, AFileWithoutEndIsOneLineAndExitTwo) {
    auto svg = write_temp("zero.svg", "keep me");
    for (const std::string& args :
         {"timeline /dev/zero -o " + svg.string(), "map --level 1 --trace /dev/zero -o " + svg.string()}) {
        SCOPED_TRACE(args);
        auto r = run_shell(memory_bound() + "timeout 60 " + std::string(BUSGAME_EXE) + " " + args + " 2>&1");
        EXPECT_EQ(r.code, 2) << r.out;
        EXPECT_NE(r.out.find("/dev/zero: more than 64 MB"), std::string::npos) << r.out;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
        std::stringstream kept;
        kept << std::ifstream(svg).rdbuf();
        EXPECT_EQ(kept.str(), "keep me");
    }
}

} // namespace
} // namespace test
