#include "chunkmovie/import/chunk_sampler.h"

#include <algorithm>
#include <cmath>

#include "lib/worker_threads.h"

namespace {

// Four lights side by side, each added and multiplied on its own.
using Four = float __attribute__((vector_size(16)));

void LumaLine(const PictureLight& picture, int y, int from, int to, float* light) {
  const LinearTable& toLinear = *picture.ToLinear;
  const std::uint8_t* pixels = picture.Planes[0] + y * picture.Strides[0];
  for (int x = from; x < to; ++x) light[x] = toLinear[pixels[x]];
}

void RgbLine(const PictureLight& picture, int y, int from, int to, float* light) {
  const LinearTable& toLinear = *picture.ToLinear;
  const std::uint8_t* pixels = picture.Planes[0] + y * picture.Strides[0];
  for (int x = from; x < to; ++x) {
    const std::uint8_t* rgb = pixels + 3 * x;
    light[x] = Luminance(toLinear[rgb[0]], toLinear[rgb[1]], toLinear[rgb[2]]);
  }
}

// Pixels from..to-1 of Lines lines of Y'CbCr (one, or two that share
// their chroma) whose chroma is 1/2^Shift of their width, Step bytes from
// one chroma sample to the next. The pixels that share a chroma sample share
// its three sums, the steps their R', G' and B' lie from their luma's step.
template <int Shift, int Step, int Lines>
void YCbCrPixels(const YCbCrTable& table, const std::uint8_t* const* luma, const std::uint8_t* cb,
                 const std::uint8_t* cr, int from, int to, float* const* light) {
  constexpr int Shared = 1 << Shift;
  // Steps counted from the table's first, so every index is a whole number from 0.
  const float* __restrict lightAt = table.Light.data();
  const std::uint8_t* __restrict firstLuma = luma[0];
  const std::uint8_t* __restrict secondLuma = luma[Lines - 1];
  float* __restrict firstLight = light[0];
  float* __restrict secondLight = light[Lines - 1];
  const std::int32_t black = table.Offset + table.Black;
  std::uint32_t toRed = 0, toGreen = 0, toBlue = 0;
  const auto sums = [&](int chroma) {
    const std::uint8_t blue = cb[chroma * Step];
    const std::uint8_t red = cr[chroma * Step];
    toRed = static_cast<std::uint32_t>(black + table.RedFromCr[red]);
    toGreen = static_cast<std::uint32_t>(black + table.GreenFromCb[blue] + table.GreenFromCr[red]);
    toBlue = static_cast<std::uint32_t>(black + table.BlueFromCb[blue]);
  };
  const auto pixel = [&](int x) {
    const std::uint32_t y = firstLuma[x] * std::uint32_t{YCbCrTable::StepsPerValue};
    firstLight[x] = Luminance(lightAt[y + toRed], lightAt[y + toGreen], lightAt[y + toBlue]);
    if constexpr (Lines == 2) {
      const std::uint32_t below = secondLuma[x] * std::uint32_t{YCbCrTable::StepsPerValue};
      secondLight[x] = Luminance(lightAt[below + toRed], lightAt[below + toGreen], lightAt[below + toBlue]);
    }
  };
  const int firstWhole = (from + Shared - 1) >> Shift;
  const int endWhole = to >> Shift;
  if (firstWhole > endWhole) {  // from and to inside one chroma sample's pixels
    sums(from >> Shift);
    for (int x = from; x < to; ++x) pixel(x);
    return;
  }
  if (from < firstWhole * Shared) {
    sums(firstWhole - 1);
    for (int x = from; x < firstWhole * Shared; ++x) pixel(x);
  }
  for (int chroma = firstWhole; chroma < endWhole; ++chroma) {
    sums(chroma);
    for (int k = 0; k < Shared; ++k) pixel(chroma * Shared + k);
  }
  if (endWhole * Shared < to) {
    sums(endWhole);
    for (int x = endWhole * Shared; x < to; ++x) pixel(x);
  }
}

template <int Lines>
void YCbCrLines(const PictureLight& picture, int y, int from, int to, float* const* light) {
  const YCbCrTable& table = *picture.FromYCbCr;
  const std::uint8_t* luma[Lines];
  for (int line = 0; line < Lines; ++line) luma[line] = picture.Planes[0] + (y + line) * picture.Strides[0];
  const int chromaY = y >> picture.ChromaShiftY;
  const std::uint8_t* cb = picture.Planes[1] + chromaY * picture.Strides[1];
  const std::uint8_t* cr = picture.Planes[2] + chromaY * picture.Strides[2];
  const auto pixels = [&]<int Shift>() {
    if (picture.ChromaStep == 2) return YCbCrPixels<Shift, 2, Lines>(table, luma, cb, cr, from, to, light);
    return YCbCrPixels<Shift, 1, Lines>(table, luma, cb, cr, from, to, light);
  };
  switch (picture.ChromaShiftX) {
    case 0:
      return pixels.template operator()<0>();
    case 1:
      return pixels.template operator()<1>();
    default:
      return pixels.template operator()<2>();
  }
}

}  // namespace

bool SharesChromaWithNext(const PictureLight& picture, int y) {
  return picture.Kind == PictureLight::Layout::YCbCr && picture.ChromaShiftY > 0 &&
         (y >> picture.ChromaShiftY) == ((y + 1) >> picture.ChromaShiftY);
}

void LinearLine(const PictureLight& picture, int y, int from, int to, float* light, float* next) {
  if (next != nullptr && SharesChromaWithNext(picture, y)) {
    float* const both[] = {light, next};
    return YCbCrLines<2>(picture, y, from, to, both);
  }
  switch (picture.Kind) {
    case PictureLight::Layout::Luma:
      LumaLine(picture, y, from, to, light);
      break;
    case PictureLight::Layout::Rgb:
      RgbLine(picture, y, from, to, light);
      break;
    case PictureLight::Layout::YCbCr:
      YCbCrLines<1>(picture, y, from, to, &light);
      break;
  }
  if (next != nullptr) LinearLine(picture, y + 1, from, to, next);
}

void ChunkSampler::AddTaps(double start, double length, int cells, int pixels, std::vector<Tap>& taps,
                           std::vector<float>& weights) {
  const double step = length / cells;
  for (int cell = 0; cell < cells; ++cell) {
    const double from = start + cell * step;
    const double to = from + step;
    const int first = std::clamp(static_cast<int>(std::floor(from)), 0, pixels - 1);
    const int last = std::clamp(static_cast<int>(std::ceil(to)) - 1, first, pixels - 1);
    Tap tap{first, 0, weights.size()};
    for (int pixel = first; pixel <= last; ++pixel) {
      const double covered = std::min<double>(to, pixel + 1) - std::max<double>(from, pixel);
      weights.push_back(static_cast<float>(std::max(covered, 0.0) / step));
      ++tap.Count;
    }
    taps.push_back(tap);
  }
}

namespace {

// A picture is shared out when each part gets at least this many pixels, and in at most so many parts.
constexpr std::int64_t PixelsWorthAPart = 1 << 15;
constexpr unsigned MostParts = 4;

int PartsFor(std::int64_t pixels, std::size_t rows) {
  // Half the processors: the decoder's threads have the rest.
  const unsigned processors = std::clamp(UsableProcessors() / 2, 1u, MostParts);
  const std::int64_t byPixels = std::max<std::int64_t>(1, pixels / PixelsWorthAPart);
  return static_cast<int>(std::min({static_cast<std::int64_t>(processors), byPixels, static_cast<std::int64_t>(rows)}));
}

}  // namespace

ChunkSampler::ChunkSampler(const Placement& placement, int width, int height, int parts) {
  AddTaps(placement.SourceX, placement.SourceWidth, placement.Columns, width, columns_, weights_);
  AddTaps(placement.SourceY, placement.SourceHeight, placement.Rows, height, rows_, weights_);
  if (parts <= 0) {
    const std::int64_t pixels = static_cast<std::int64_t>(std::ceil(placement.SourceWidth)) *
                                static_cast<std::int64_t>(std::ceil(placement.SourceHeight));
    parts = PartsFor(pixels, rows_.size());
  }
  parts = std::clamp<int>(parts, 1, std::max(1, static_cast<int>(rows_.size())));
  if (parts > 1) {
    workers_ = std::make_unique<PartWorkers>(parts);
    parts = workers_->Parts();
  }
  scratch_.resize(static_cast<std::size_t>(parts));
  for (Scratch& scratch : scratch_) {
    scratch.Line.resize(static_cast<std::size_t>(width));
    scratch.NextLine.resize(static_cast<std::size_t>(width));
    scratch.Sums.resize(columns_.size());
    scratch.NextSums.resize(columns_.size());
  }
}

void ChunkSampler::Sample(const PictureLight& picture, float* means) const {
  if (!workers_) return SampleRows(picture, 0, rows_.size(), scratch_[0], means);
  const std::size_t parts = scratch_.size();
  workers_->Run([&](int part) {
    const auto at = static_cast<std::size_t>(part);
    SampleRows(picture, rows_.size() * at / parts, rows_.size() * (at + 1) / parts, scratch_[at], means);
  });
}

// The sums of each column of chunks over one line, or two that share their
// chroma, whose chroma is 1/2^Shift of their width, straight from their
// Y'CbCr: each pixel's light is made where it is summed, with no line of
// lights in between. The lights are YCbCrPixels' and each column's sum adds
// them in the same order as summing a line of them, so every sum is the same
// to the bit. Two columns are summed side by side, so that one's additions
// need not wait for the other's.
template <int Shift, int Step, int Lines>
void ChunkSampler::SumStraight(const PictureLight& picture, int y, float* sums, float* nextSums) const {
  constexpr int Shared = 1 << Shift;  // pixels a chroma sample
  const YCbCrTable& table = *picture.FromYCbCr;
  const std::uint8_t* __restrict firstLuma = picture.Planes[0] + y * picture.Strides[0];
  const std::uint8_t* __restrict secondLuma = firstLuma + (Lines == 2 ? picture.Strides[0] : 0);
  const int chromaY = y >> picture.ChromaShiftY;
  const std::uint8_t* __restrict cb = picture.Planes[1] + chromaY * picture.Strides[1];
  const std::uint8_t* __restrict cr = picture.Planes[2] + chromaY * picture.Strides[2];
  const float* __restrict lightAt = table.Light.data();
  {
    // The lines after these are asked for next: they are fetched while these are summed.
    const int ahead = y + Lines;
    if (ahead + Lines <= picture.Height) {
      const int from = columns_.front().First, to = columns_.back().First + columns_.back().Count;
      for (int line = 0; line < Lines; ++line) {
        const std::uint8_t* pixels = picture.Planes[0] + (ahead + line) * picture.Strides[0];
        for (int x = from; x < to; x += 64) __builtin_prefetch(pixels + x);
      }
      const int chromaAhead = ahead >> picture.ChromaShiftY;
      const std::uint8_t* nextCb = picture.Planes[1] + chromaAhead * picture.Strides[1];
      const std::uint8_t* nextCr = picture.Planes[2] + chromaAhead * picture.Strides[2];
      for (int x = (from >> Shift) * Step; x < ((to - 1) >> Shift) * Step + 1; x += 64) {
        __builtin_prefetch(nextCb + x);
        __builtin_prefetch(nextCr + x);
      }
    }
  }
  // A column's way along its pixels: the next one, its weight, and the sums
  // so far; and in Both, while it goes by whole chroma samples of two lines,
  // the sums of both lines, the first's in lane 0 and the second's in lane 2.
  struct Walk {
    int X;
    const float* Weight;
    float First = 0, Second = 0;
    Four Both{};
  };
  // The four pixels of a chroma sample of two lines are lit side by side,
  // the two of a line (lanes 0 and 1, 2 and 3) added to its sum one after
  // the other, so every light and sum is the one of lighting them one by one.
  constexpr bool Square = Shift == 1 && Lines == 2;
  const Four redShare = {RedShare, RedShare, RedShare, RedShare};
  const Four blueShare = {BlueShare, BlueShare, BlueShare, BlueShare};
  const auto square = [&](Walk& walk) {
    const int chroma = walk.X >> Shift;
    const std::uint64_t fromCr = table.FromCr[cr[chroma * Step]];
    const std::uint64_t fromCb = table.FromCb[cb[chroma * Step]];
    const float* red = lightAt + static_cast<std::int32_t>(fromCr);
    const float* blue = lightAt + static_cast<std::int32_t>(fromCb);
    const float* green = lightAt + (static_cast<std::int32_t>(fromCr >> 32) + static_cast<std::int32_t>(fromCb >> 32));
    constexpr std::size_t Steps = YCbCrTable::StepsPerValue;
    const std::size_t a = firstLuma[walk.X] * Steps, b = firstLuma[walk.X + 1] * Steps;
    const std::size_t c = secondLuma[walk.X] * Steps, d = secondLuma[walk.X + 1] * Steps;
    const Four r = {red[a], red[b], red[c], red[d]};
    const Four g = {green[a], green[b], green[c], green[d]};
    const Four u = {blue[a], blue[b], blue[c], blue[d]};
    const Four light = g + redShare * (r - g) + blueShare * (u - g);
    const Four weighed = Four{walk.Weight[0], walk.Weight[1], walk.Weight[0], walk.Weight[1]} * light;
    walk.Both = (walk.Both + weighed) + __builtin_shufflevector(weighed, weighed, 1, 1, 3, 3);
    walk.X += 2;
    walk.Weight += 2;
  };
  // Into and out of Both.
  const auto begin = [&](Walk& walk) {
    if constexpr (Square) walk.Both = Four{walk.First, 0, walk.Second, 0};
  };
  const auto end = [&](Walk& walk) {
    if constexpr (Square) {
      walk.First = walk.Both[0];
      walk.Second = walk.Both[2];
    }
  };
  // The next Pixels pixels of a walk, which share one chroma sample.
  const auto step = [&]<int Pixels>(Walk& walk) {
    const int chroma = walk.X >> Shift;
    const std::uint64_t fromCr = table.FromCr[cr[chroma * Step]];
    const std::uint64_t fromCb = table.FromCb[cb[chroma * Step]];
    const float* red = lightAt + static_cast<std::int32_t>(fromCr);
    const float* blue = lightAt + static_cast<std::int32_t>(fromCb);
    const float* green = lightAt + (static_cast<std::int32_t>(fromCr >> 32) + static_cast<std::int32_t>(fromCb >> 32));
    for (int k = 0; k < Pixels; ++k) {
      const std::size_t above = std::size_t{firstLuma[walk.X + k]} * YCbCrTable::StepsPerValue;
      walk.First += walk.Weight[k] * Luminance(red[above], green[above], blue[above]);
      if constexpr (Lines == 2) {
        const std::size_t below = std::size_t{secondLuma[walk.X + k]} * YCbCrTable::StepsPerValue;
        walk.Second += walk.Weight[k] * Luminance(red[below], green[below], blue[below]);
      }
    }
    walk.X += Pixels;
    walk.Weight += Pixels;
  };
  const auto one = [&](Walk& walk) { step.template operator()<1>(walk); };
  const auto whole = [&](Walk& walk) {
    if constexpr (Square) {
      square(walk);
    } else {
      step.template operator()<Shared>(walk);
    }
  };
  // A column's pixels: those before the first whole chroma sample's, the
  // whole samples' pixels, and those of the last sample it takes only part of.
  struct Plan {
    int Lead, Wholes, Rest;
  };
  const auto plan = [&](const Tap& tap) {
    const int lead = std::min((Shared - tap.First % Shared) % Shared, tap.Count);
    return Plan{lead, (tap.Count - lead) / Shared, (tap.Count - lead) % Shared};
  };
  const auto walkOf = [&](const Tap& tap) { return Walk{tap.First, weights_.data() + tap.Weights}; };
  const auto ones = [&](Walk& walk, int count) {
    for (int pixel = 0; pixel < count; ++pixel) one(walk);
  };
  const auto keep = [&](std::size_t column, const Walk& walk) {
    sums[column] = walk.First;
    if constexpr (Lines == 2) nextSums[column] = walk.Second;
  };
  std::size_t column = 0;
  for (; column + 1 < columns_.size(); column += 2) {
    Walk left = walkOf(columns_[column]), right = walkOf(columns_[column + 1]);
    const Plan leftPlan = plan(columns_[column]), rightPlan = plan(columns_[column + 1]);
    ones(left, leftPlan.Lead);
    ones(right, rightPlan.Lead);
    begin(left);
    begin(right);
    const int both = std::min(leftPlan.Wholes, rightPlan.Wholes);
    for (int sample = 0; sample < both; ++sample) {
      whole(left);
      whole(right);
    }
    for (int sample = both; sample < leftPlan.Wholes; ++sample) whole(left);
    for (int sample = both; sample < rightPlan.Wholes; ++sample) whole(right);
    end(left);
    end(right);
    ones(left, leftPlan.Rest);
    ones(right, rightPlan.Rest);
    keep(column, left);
    keep(column + 1, right);
  }
  if (column < columns_.size()) {
    Walk walk = walkOf(columns_[column]);
    const Plan only = plan(columns_[column]);
    ones(walk, only.Lead);
    begin(walk);
    for (int sample = 0; sample < only.Wholes; ++sample) whole(walk);
    end(walk);
    ones(walk, only.Rest);
    keep(column, walk);
  }
}

bool ChunkSampler::SummedStraight(const PictureLight& picture, int y, bool two, float* sums, float* nextSums) const {
  if (picture.Kind != PictureLight::Layout::YCbCr || picture.ChromaShiftX > 1) return false;
  const auto lines = [&]<int Shift, int Step>() {
    if (two) return SumStraight<Shift, Step, 2>(picture, y, sums, nextSums);
    return SumStraight<Shift, Step, 1>(picture, y, sums, nextSums);
  };
  if (picture.ChromaShiftX == 0) {
    lines.template operator()<0, 1>();
  } else if (picture.ChromaStep == 2) {
    lines.template operator()<1, 2>();
  } else {
    lines.template operator()<1, 1>();
  }
  return true;
}

void ChunkSampler::SampleRows(const PictureLight& picture, std::size_t firstRow, std::size_t endRow, Scratch& scratch,
                              float* means) const {
  const int firstColumn = columns_.front().First;
  const int endColumn = columns_.back().First + columns_.back().Count;
  const std::size_t columns = columns_.size();
  const auto sum = [&](const std::vector<float>& line, std::vector<float>& sums) {
    for (std::size_t column = 0; column < columns; ++column) {
      const Tap& tap = columns_[column];
      const float* weight = weights_.data() + tap.Weights;
      const float* light = line.data() + tap.First;
      float total = 0;
      for (int k = 0; k < tap.Count; ++k) total += weight[k] * light[k];
      sums[column] = total;
    }
  };
  std::fill(means + firstRow * columns, means + endRow * columns, 0.0f);
  if (firstRow == endRow) return;
  const int lastLine = rows_[endRow - 1].First + rows_[endRow - 1].Count - 1;
  // The lines are read in order, each once, though one may serve two rows
  // of chunks: scratch.Sums holds the sums of line summed. Two lines that
  // share their chroma are made together, the second's sums kept in
  // NextSums for the next line asked for.
  int summed = -1, nextSummed = -1;
  for (std::size_t row = firstRow; row < endRow; ++row) {
    float* out = means + row * columns;
    const Tap& rowTap = rows_[row];
    for (int i = 0; i < rowTap.Count; ++i) {
      const int y = rowTap.First + i;
      if (y == nextSummed) {
        std::swap(scratch.Sums, scratch.NextSums);
        summed = y;
        nextSummed = -1;
      } else if (y != summed) {
        const bool two = y < lastLine && SharesChromaWithNext(picture, y);
        if (!SummedStraight(picture, y, two, scratch.Sums.data(), scratch.NextSums.data())) {
          LinearLine(picture, y, firstColumn, endColumn, scratch.Line.data(), two ? scratch.NextLine.data() : nullptr);
          sum(scratch.Line, scratch.Sums);
          if (two) sum(scratch.NextLine, scratch.NextSums);
        }
        summed = y;
        nextSummed = two ? y + 1 : -1;
      }
      const float rowWeight = weights_[rowTap.Weights + static_cast<std::size_t>(i)];
      for (std::size_t column = 0; column < columns; ++column) out[column] += rowWeight * scratch.Sums[column];
    }
  }
}
