// Bad: GL belongs to the renderer. Fine: glm.
#pragma once
#include <glm/mat4x4.hpp>
#include <epoxy/gl.h>
