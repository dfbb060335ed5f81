#pragma once
// Each chunk's mean linear light over the part of the picture it covers: an
// area average, every pixel weighted by how much of it lies in the chunk (a
// box filter, also when the picture is smaller than the frame).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "chunkmovie/fit_geometry.h"
#include "chunkmovie/linear_light.h"

// 8-bit luma, line after line, and what its values mean in linear light.
struct LumaPlane {
  const std::uint8_t* Data = nullptr;
  std::ptrdiff_t Stride = 0;
  int Width = 0;
  int Height = 0;
  const LinearTable* ToLinear = nullptr;
};

class ChunkSampler {
 public:
  // For pictures of width x height placed as given.
  ChunkSampler(const Placement& placement, int width, int height);

  // Writes placement.Columns x placement.Rows means, row after row.
  void Sample(const LumaPlane& plane, float* means) const;

 private:
  struct Tap {
    int First;            // first pixel
    int Count;            // pixels
    std::size_t Weights;  // where their weights start
  };
  static void AddTaps(double start, double length, int cells, int pixels, std::vector<Tap>& taps,
                      std::vector<float>& weights);
  std::vector<Tap> columns_, rows_;
  std::vector<float> weights_;
  mutable std::vector<float> line_;  // one line in linear light
};
