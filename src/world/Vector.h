// The world's three-single vector: positions, directions, velocities and rotation axes.
#pragma once

namespace world {

struct Vector {
  float x = 0;
  float y = 0;
  float z = 0;
};

}  // namespace world
