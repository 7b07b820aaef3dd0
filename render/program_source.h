// Edits of cross-compiled GLSL sources that make program variants without
// a second copy of a program: a uniform member read as an expression (a
// constant, so the compiler drops the branches it decides), a
// specialisation constant set, early fragment tests, an invariant position.
// Each declaration goes where GLSL allows it: after the directives that
// open the source.
#pragma once

#include <string>

namespace tidemere {

// A GLSL source in which every read of the uniform block member `member`
// after its block reads `expression` instead, `$` in it standing for the
// member itself (qualified by the block's instance name when it has one).
std::string with_member_expression(const std::string& source, const char* member, const std::string& expression);

// A GLSL program source with specialisation constant `id` set to `value`
// (the cross-compiled source reads it from SPIRV_CROSS_CONSTANT_ID_<id>).
std::string with_constant(const char* source, int id, int value);

// A GLSL vertex source whose clip position is invariant: computed by the
// same arithmetic in every program that links the stage.
std::string with_invariant_position(const char* source);

// A GLSL program source with its depth test moved ahead of the shading
// (early fragment tests): the program must then leave depth writing to the
// pipeline's state, and discards only keep colour from being written.
std::string with_early_fragment_tests(const char* source);

// A program source whose night factor, the fourth component of the named
// light vector member, is fixed at 0: by day every night-only term drops
// out of the program and the rest computes what it computed before.
std::string with_day_light(const std::string& source, const char* light_member);

}  // namespace tidemere
