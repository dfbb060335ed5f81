#pragma once
// The loaded movie: every frame in its own allocation, kept in file order.
// The list starts with room for 10 frames and grows by 10 whenever it is
// full; it holds at most 16380 frames, and appending one more ends the
// program with 214 ("Collection overflow error").

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Owns the bytes of one frame.
class LoadedFrame {
 public:
  explicit LoadedFrame(std::size_t bytes) : bytes_(new std::uint8_t[bytes]) {}
  std::uint8_t* Bytes() { return bytes_.get(); }
  const std::uint8_t* Bytes() const { return bytes_.get(); }

 private:
  std::unique_ptr<std::uint8_t[]> bytes_;
};

class FrameList {
 public:
  static constexpr std::size_t InitialRoom = 10;
  static constexpr std::size_t GrowthStep = 10;
  static constexpr std::size_t MaxFrames = 16380;

  FrameList();
  void Append(LoadedFrame frame);

  std::size_t Count() const { return frames_.size(); }
  std::size_t Room() const { return room_; }
  bool Empty() const { return frames_.empty(); }
  const LoadedFrame& operator[](std::size_t index) const { return frames_[index]; }

 private:
  void Reserve(std::size_t room);
  std::vector<LoadedFrame> frames_;
  std::size_t room_ = 0;
};
