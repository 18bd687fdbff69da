// Bad: Assimp (the scene's) and the store. Fine: SDL.
#include <SDL.h>
#include <assimp/scene.h>
#include "store/Variant.h"
