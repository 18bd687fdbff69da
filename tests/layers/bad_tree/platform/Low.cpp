// Bad: the store. Fine: SDL and Assimp.
#include <SDL.h>
#include <assimp/scene.h>
#include "store/Variant.h"
