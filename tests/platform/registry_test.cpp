// The type registry's index by name: each type is found under its own name, whenever it came.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/core/behaviour.h"
#include "platform/core/schema.h"

using engine::TypeInfo;
using engine::TypeRegistry;

namespace {

// Neither type is registered at start-up; the test adds them by hand.
struct LateComer : engine::Component {};
struct SameName : engine::Component {};

TEST(TypeRegistry, FindsEachTypeByItsNameAndRefusesANameTwice) {
    TypeRegistry& r = TypeRegistry::global();
    for (const TypeInfo* t : r.all())
        EXPECT_EQ(r.find(t->name), t) << t->name;
    EXPECT_EQ(r.find("NoSuchComponent"), nullptr);

    // Lookups have already run by now, so an index built at the first one must still take in this
    // type.
    const TypeInfo& late = r.add<LateComer>("LateComerOfTheTest");
    EXPECT_EQ(r.find(std::string("LateComerOfTheTest")), &late) << "one added after the others";
    EXPECT_EQ(r.find("LateComer"), nullptr) << "a part of a name is no name";
    EXPECT_THROW(r.add<SameName>("LateComerOfTheTest"), std::logic_error);
    EXPECT_EQ(r.find("LateComerOfTheTest"), &late) << "the first keeps its name";
    // The refused add must leave no trace in the lookup by C++ type either, not only in the one by
    // name.
    EXPECT_EQ(r.find(std::type_index(typeid(SameName))), nullptr) << "the refused one is not kept";
}

} // namespace
