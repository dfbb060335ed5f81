#pragma once
// Each chunk's mean linear luminance over the part of the picture it
// covers: an area average, every pixel weighted by how much of it lies in
// the chunk (a box filter, also when the picture is smaller than the frame).
// Every pixel is turned into linear light at its own size first, since the
// mean of coded values is not the coded value of the mean light.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "chunkmovie/import/fit_geometry.h"
#include "chunkmovie/import/linear_light.h"
#include "chunkmovie/import/part_workers.h"

// A decoded picture as the sampler reads it, 8 bits a sample, line after line.
struct PictureLight {
  enum class Layout {
    Luma,   // Planes[0]: a grey value a pixel, through ToLinear
    Rgb,    // Planes[0]: R, G, B a pixel, each through ToLinear
    YCbCr,  // Planes[0]: Y'; Planes[1] and [2]: Cb and Cr at the chroma's own size, through FromYCbCr
  };
  Layout Kind = Layout::Luma;
  const std::uint8_t* Planes[3] = {};
  std::ptrdiff_t Strides[3] = {};
  int Width = 0;
  int Height = 0;
  const LinearTable* ToLinear = nullptr;
  const YCbCrTable* FromYCbCr = nullptr;
  int ChromaShiftX = 0, ChromaShiftY = 0;  // chroma is 1/2^shift of the picture's width and height
  int ChromaStep = 1;                      // bytes from one Cb (or Cr) to the next: 2 when interleaved
  bool Levels = false;  // a picture of levels: each pixel value is a chunk's level, its light that level's share
};

// The linear luminance of pixels from..to-1 of line y, into light[from..to-1],
// and of line y + 1 into next[from..to-1] when next is given (two lines that
// share their chroma are made together).
void LinearLine(const PictureLight& picture, int y, int from, int to, float* light, float* next = nullptr);
// True when line y and the next share their chroma, and so are best made together.
bool SharesChromaWithNext(const PictureLight& picture, int y);

class ChunkSampler {
 public:
  // For pictures of width x height placed as given. A large picture's rows
  // of chunks are shared among threads, parts of them (0: as many as suit
  // the machine and the picture); the means are the same however many.
  ChunkSampler(const Placement& placement, int width, int height, int parts = 0);

  // Writes placement.Columns x placement.Rows means, row after row.
  void Sample(const PictureLight& picture, float* means) const;

 private:
  // The work of one part: two lines in linear light, and their light summed into each column of chunks.
  struct Scratch {
    std::vector<float> Line, NextLine;
    std::vector<float> Sums, NextSums;
  };
  void SampleRows(const PictureLight& picture, std::size_t firstRow, std::size_t endRow, Scratch& scratch,
                  float* means) const;
  struct Tap {
    int First;            // first pixel
    int Count;            // pixels
    std::size_t Weights;  // where their weights start
  };
  // The sums of line y (and of the next, when two), made straight from its
  // Y'CbCr where its chroma is at its full or half width; false for any other picture.
  bool SummedStraight(const PictureLight& picture, int y, bool two, float* sums, float* nextSums) const;
  template <int Shift, int Step, int Lines>
  void SumStraight(const PictureLight& picture, int y, float* sums, float* nextSums) const;
  static void AddTaps(double start, double length, int cells, int pixels, std::vector<Tap>& taps,
                      std::vector<float>& weights);
  std::vector<Tap> columns_, rows_;
  std::vector<float> weights_;
  std::unique_ptr<PartWorkers> workers_;  // none when the picture is sampled by the calling thread alone
  mutable std::vector<Scratch> scratch_;  // one for each part
};
