#include <gtest/gtest.h>

#include "platform/core/json_bridge.h"
#include "platform/core/schema.h"
#include "platform/core/value.h"

using engine::Value;

TEST(Value, JsonRoundTripKeepsMemberOrder) {
    Value v = engine::parse_json(R"({"b": 1, "a": [true, 2.5, "x", null]})");
    EXPECT_EQ(engine::to_json(v), R"({"b":1,"a":[true,2.5,"x",null]})");
}

TEST(Value, SyntaxErrorNamesLineAndColumn) {
    try {
        engine::parse_json("{\n  \"a\": 1,\n  \"b\" 2\n}");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("line 3"), std::string::npos) << e.what();
    }
}

TEST(Value, ParsedTextReadsAsNlohmannReadsIt) {
    // A repeated key keeps its first place and the last value, in small objects and in large
    // ones (which the parser indexes); nesting, escapes and every kind of number come through.
    std::string many = "{";
    for (int i = 0; i < 40; ++i)
        many += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    many += R"("k3":[1,{"a":{}}],"k39":"last"})";
    for (const std::string& text : {
             std::string(R"({"a":1,"b":{"c":[1,2,{"d":null}]},"a":{"x":[]},"e":"\u00e9\n"})"),
             std::string(
                 R"([[],{},[[[]]],-0,1e300,-9223372036854775808,9223372036854775807,0.5,true,false])"),
             std::string(R"("just a string")"),
             many,
         }) {
        auto expected = nlohmann::ordered_json::parse(text);
        EXPECT_EQ(engine::to_nlohmann(engine::parse_json(text)), expected) << text;
    }
}

TEST(Value, NumbersPastTheirRangeAreRefusedWithTheirPlace) {
    std::vector<engine::JsonProblem> problems;
    Value v =
        engine::parse_value(R"({"a":[1,18446744073709551615],"b":{"c":9223372036854775808}})", &problems);
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].place, "/a/1");
    EXPECT_EQ(problems[0].what, "integer 18446744073709551615 is out of range");
    EXPECT_EQ(problems[1].place, "/b/c");
    EXPECT_TRUE(v.find("a")->items()[1].is_null());
    try {
        engine::parse_json("[0,[18446744073709551615]]");
        FAIL() << "no error";
    } catch (const engine::FieldError& e) {
        EXPECT_STREQ(e.what(), "/1/0: integer 18446744073709551615 is out of range");
    }
    // A number too large for a double is a fault of the text, with its line and column.
    try {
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
    Value v = std::string("caf\xC3");
    EXPECT_EQ(engine::to_json(v), "\"caf\xEF\xBF\xBD\"");
}

TEST(Value, SetChainsOnTheObject) {
    Value v = Value::object().set("a", 1).set("b", "x");
    EXPECT_EQ(engine::to_json(v), R"({"a":1,"b":"x"})");
}
