#pragma once
// A JSON Schema (draft 2020-12) of the scene format, made from the live type schemas: every
// component type that scene data can create, with its fields and their types, so that a
// designer's editor completes and checks scene files.
#include <string>

#include "platform/core/value.h"

namespace engine {

Value scene_json_schema();
// The same as indented JSON text.
std::string scene_json_schema_text();

} // namespace engine
