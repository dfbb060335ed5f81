#pragma once
// A video's pictures decoded on a thread of their own, a couple ahead of the
// one being sampled, as a player's decoder runs ahead of its screen: the
// decoder's threads are kept fed while this thread turns the last picture
// into chunks. Each picture comes with its shape, and with the count of
// damaged packets as it stood when the picture was decoded, so everything
// the importer sees is what it saw when it decoded in turn. A failure of
// the decoder is raised when the picture it stopped at is asked for.
//
// Only a regular file is read ahead: a pipe's next picture may never come,
// and the importer must not wait for one it does not ask for. With one
// processor to use, pictures are decoded in turn too.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

#include "chunkmovie/media/picture_decoder.h"

class PicturesAhead {
 public:
  // For a decoder already at its first picture; name is its input. Until
  // this ends, the decoder is used only through it and its Light.
  PicturesAhead(PictureDecoder& decoder, const std::string& name);
  ~PicturesAhead();
  PicturesAhead(const PicturesAhead&) = delete;
  PicturesAhead& operator=(const PicturesAhead&) = delete;

  // The decoder's next picture and its shape; false after the last one.
  bool Next(PictureDecoder::Picture& picture, PictureShape& shape);
  // The decoder's damaged packets as of the picture last handed out.
  std::uint64_t DamagedPackets() const { return damaged_; }

 private:
  struct Decoded {
    PictureDecoder::Picture Picture;
    PictureShape Shape;
    bool Any = false;  // false: the pictures are over, or decoding failed
    std::uint64_t Damaged = 0;
    std::exception_ptr Failure;
  };
  Decoded DecodeNext();
  void DecodeAhead();

  PictureDecoder& decoder_;
  std::uint64_t damaged_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Decoded> ready_;
  bool stopping_ = false;
  std::thread thread_;  // none when decoding in turn
};
