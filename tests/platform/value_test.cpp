#include <gtest/gtest.h>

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

TEST(Value, BadUtf8IsReplacedNotThrown) {
    Value v = std::string("caf\xC3");
    EXPECT_EQ(engine::to_json(v), "\"caf\xEF\xBF\xBD\"");
}

TEST(Value, SetChainsOnTheObject) {
    Value v = Value::object().set("a", 1).set("b", "x");
    EXPECT_EQ(engine::to_json(v), R"({"a":1,"b":"x"})");
}
