#pragma once
// The default look: a tone curve fitted to each scene. Sixteen levels in
// linear light leave everything darker than about sRGB 50 at level 0, so a
// dark scene's shadows lose their shape. This look works on the sRGB-coded
// light, as an eye compares brightness:
//
// 1. Shadows are lifted: below a knee (coded 0.6) the light is raised by a
//    power (0.64), the rest left as it is. Where that would lift more than a
//    fifth of the scene's chunks out of black (a night sky, deep space), the
//    power is weakened until only a fifth rise: the scene keeps its blacks.
// 2. Edges are kept: each chunk moves away from its neighbourhood's mean
//    (an unsharp mask of 1.5 chunks), since a chunk shows the mean of what
//    it covers and loses the sharpness within.
// 3. Each chunk gets the level whose shown brightness, coded, is nearest.
//
// A screen of this system (each chunk a whole number of sixteenths white, as
// export writes it at --scale 1) is taken as it is, so it comes back exactly.
//
// In a clip the power follows the scenes smoothly, with a time constant of
// half a second, so a cut neither flickers nor pumps; each input starts
// anew. The curve was chosen by bench/look_measure.py on real footage.

#include <cstdint>
#include <vector>

#include "chunkmovie/import/fit_geometry.h"
#include "chunkmovie/import/level_mapping.h"

// The power for a scene of these coded chunk lights (0..1): the full lift,
// weakened so that at most a fifth of them rise out of level 0.
double ShadowPowerFor(const std::vector<float>& coded);

// Coded light under the shadow power: raised below the knee, the same above.
double LiftedCoded(double coded, double power);

// The level whose shown brightness, sRGB-coded, is nearest that of share.
int NearestShownLevel(double share);

class SceneLook {
 public:
  // For frames taken framesPerSecond a second.
  explicit SceneLook(double framesPerSecond);

  // The whole frame of columns x rows levels, from the placement's means;
  // starts anew at the first frame of an input (firstOfInput). Dither and
  // invert act as in the linear look, on the light the curve gives.
  void Map(const float* means, const Placement& placement, int columns, int rows, bool firstOfInput, DitherMode dither,
           bool invert, std::uint8_t* levels);

  double Power() const { return power_; }  // the power in use since the last frame

 private:
  double follow_;     // how far the power moves towards the scene's own in one frame
  double power_ = 1;  // the power in use
  std::vector<float> coded_, blurred_, light_;
};
