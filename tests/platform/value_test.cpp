/*
 * Checks the JSON reader and writer around Value: text that must survive a round trip, text that
 * must be refused, and the exact message and place of a refusal. The broadest test feeds the same
 * texts to nlohmann's parser and to this one and takes nlohmann's answer as the expected one. The
 * rest pin down what the project decides for itself, such as the integer range, the nesting limit
 * and the handling of broken UTF-8.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/core/json_bridge.h"
#include "platform/core/schema.h"
#include "platform/core/value.h"

using engine::Value;

TEST(Value, JsonRoundTripKeepsMemberOrder) {
    // "b" stands before "a" so that a container sorting its keys would be noticed.
    Value v = engine::parse_json(R"({"b": 1, "a": [true, 2.5, "x", null]})");
    EXPECT_EQ(engine::to_json(v), R"({"b":1,"a":[true,2.5,"x",null]})");
}

TEST(Value, SyntaxErrorNamesLineAndColumn) {
    try {
        // The colon is missing after "b", which is on the third line.
        engine::parse_json("{\n  \"a\": 1,\n  \"b\" 2\n}");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("line 3"), std::string::npos) << e.what();
    }
}

// Our parser reads what nlohmann reads, and refuses what it refuses with the same message: good
// text and bad, the shapes our scene files have and the ones they have not, and every scene file.
TEST(Value, ParsedTextReadsAsNlohmannReadsIt) {
    // Builds k0 to k39, each followed by a comma, so the tail added below closes the object. That
    // tail repeats one key from near the start and the very last one.
    std::string many = "{";
    for (int i = 0; i < 40; ++i)
        many += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    many += R"("k3":[1,{"a":{}}],"k39":"last"})"; // repeated keys in a large object
    // Nothing in the loop below knows which texts are good; nlohmann's verdict decides, so a new
    // text can be added anywhere. Cases with raw bytes use ordinary literals, since a raw string
    // would not turn \x escapes into bytes.
    std::vector<std::string> texts = {
        R"({"a":1,"b":{"c":[1,2,{"d":null}]},"a":{"x":[]},"e":"\u00e9\n\t\"\\\/\b\f\r"})",
        R"([[],{},[[[]]],-0,0,1e300,1E+2,-1.5e-3,0.1,1e-400,123456789012345678,-999999999999999999])",
        R"([9223372036854775807,-9223372036854775808,-9223372036854775809,1234567890123456789012])",
        "[\"\\u0000\\u0041\\u00E9\\u07ff\\u0800\\uffff\\uD83D\\uDE00\\udbff\\udfff\", \"caf\\u00e9\"]",
        "[\"caf\xc3\xa9 \xe2\x80\xa6 \xf0\x9f\x98\x80 \xed\x9f\xbf \xf4\x8f\xbf\xbf \xc2\x80\"]",
        " \t\r\n {\"a\" : [ true , false , null ] } \n",
        "\xef\xbb\xbf{\"bom\":1}",
        R"("just a string")",
        many,
        // Refused, each with nlohmann's message.
        "",
        "   ",
        "{",
        "[1,]",
        "{\"a\":1,}",
        "{,}",
        "[01]",
        "[1.]",
        "[.5]",
        "[1e]",
        "[-]",
        "[+1]",
        "tru",
        "[true1]",
        "[1]x",
        "{\"a\" 1}",
        "{1:2}",
        "[\"a\tb\"]",
        "[\"\\x\"]",
        "[\"\\u12\"]",
        "[\"open",
        "[\"\xc3(\"]",
        "[\"\xe0\x80\x80\"]",
        "[\"\xed\xa0\x80\"]",
        "[\"\xf4\x90\x80\x80\"]",
        "[\"\xc0\xaf\"]",
        "[\"\xf0\x9f\x98\"]",
        "[\"\\ud83d\"]",
        "[\"\\udc00\"]",
        "[\"\\ud83d\\u0041\"]",
        "[\"\\ud83d\\\"]",
        "[\"\\u00g0\"]",
        "{\"a\":1}{",
    };
    for (auto& e :
         std::filesystem::directory_iterator(std::filesystem::path(BUSGAME_SOURCE_DIR) / "assets/scenes")) {
        // Binary mode keeps the bytes as they are on disk, line endings included.
        std::ifstream in(e.path(), std::ios::binary);
        texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    for (auto& text : texts) {
        // Stays empty when nlohmann accepts the text. That covers disagreement both ways: if only
        // our parser accepts, the check for an empty error fails, and if only ours refuses, its
        // message is compared with an empty one.
        std::string expected_error;
        nlohmann::ordered_json expected;
        try {
            expected = engine::parse_nlohmann(text);
        } catch (const std::exception& e) {
            expected_error = e.what();
        }
        try {
            Value v = engine::parse_json(text);
            EXPECT_EQ(expected_error, "") << text;
            // ordered_json keeps its members in a sequence, so this comparison covers their order
            // as well as their values.
            EXPECT_EQ(engine::to_nlohmann(v), expected) << text;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), expected_error) << text;
        }
    }
}

TEST(Value, NumbersPastTheirRangeAreRefusedWithTheirPlace) {
    // Given a list, the parser records each bad number and reads on, so both are reported from one
    // pass. 9223372036854775808 is one past the largest signed 64-bit integer.
    std::vector<engine::JsonProblem> problems;
    Value v =
        engine::parse_value(R"({"a":[1,18446744073709551615],"b":{"c":9223372036854775808}})", &problems);
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].place, "/a/1");
    EXPECT_EQ(problems[0].what, "integer 18446744073709551615 is out of range");
    EXPECT_EQ(problems[1].place, "/b/c");
    // The refused number leaves a null in its position, so the array keeps its length.
    EXPECT_TRUE(v.find("a")->items()[1].is_null());
    try {
        // Without a list the problem is thrown, with the place put in front of the message.
        engine::parse_json("[0,[18446744073709551615]]");
        FAIL() << "no error";
    } catch (const engine::FieldError& e) {
        EXPECT_STREQ(e.what(), "/1/0: integer 18446744073709551615 is out of range");
    }
    // A number too large for a double is a fault of the text, with its line and column.
    try {
        // Column 7 is the last digit of the number: a space, the minus sign and five more
        // characters.
        engine::parse_json("[1,\n -1e400]");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "line 2, column 7: number overflow parsing '-1e400'");
    }
}

TEST(Value, NestingPastTheLimitNamesTheBracketThatGoesTooDeep) {
    // The object is the first level, so 127 brackets inside it are as deep as text may go.
    auto nested = [](int n) { return "{\"a\":" + std::string(n, '[') + std::string(n, ']') + "}"; };
    EXPECT_NO_THROW(engine::parse_json(nested(engine::kMaxJsonDepth - 1)));
    try {
        engine::parse_json("\n" + nested(engine::kMaxJsonDepth));
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "line 2, column 133: nested deeper than 128 levels");
    }
}

TEST(Value, BadUtf8IsReplacedNotThrown) {
    // C3 opens a two-byte character whose second byte is missing. The writer puts U+FFFD, the
    // bytes EF BF BD, in its place.
    Value v = std::string("caf\xC3");
    EXPECT_EQ(engine::to_json(v), "\"caf\xEF\xBF\xBD\"");
}

TEST(Value, SetChainsOnTheObject) {
    // Each set gives back the object it changed, so calls can be chained on the temporary, and the
    // members keep the order of the calls.
    Value v = Value::object().set("a", 1).set("b", "x");
    EXPECT_EQ(engine::to_json(v), R"({"a":1,"b":"x"})");
}
