// One "Act Tough" dot of the flat game: where it is, how it drifts, where it points, how old it is.
#pragma once
#include <cstdint>

namespace flat {

struct Shot {
  int32_t X = 0, Y = 0;            // twips in the playfield
  int32_t DriftX = 0, DriftY = 0;  // the world's speed when fired, added every move
  int16_t Angle = 0;               // the craft's heading when fired, degrees
  int16_t Age = 0;                 // moves made
};

}  // namespace flat
