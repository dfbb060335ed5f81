#pragma once
// A sink of frames on a thread of its own, so that the next picture is
// sampled while the levels of a frame are found and written. Each frame is
// handed over as a copy and reaches the sink in order, as if the sink were
// called in turn. A failure of the sink (a full disk) is raised where the
// next frame is handed over, or by Finish. With one processor to use, or no
// thread to be had, the sink is called in turn.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "chunkmovie/import/import_pipeline.h"

class FrameHandOff {
 public:
  explicit FrameHandOff(FrameSink sink);
  // Frames not yet taken by the sink are dropped.
  ~FrameHandOff();
  FrameHandOff(const FrameHandOff&) = delete;
  FrameHandOff& operator=(const FrameHandOff&) = delete;

  // Gives the sink a copy of the frame; waits while several are waiting.
  void Give(const ImportFrame& frame);
  // Returns when the sink has taken every frame given.
  void Finish();

 private:
  struct Held {
    std::vector<float> Means;
    ImportFrame Frame;
  };
  void Serve();
  void RaiseFailure();

  FrameSink sink_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Held> waiting_;
  bool busy_ = false;    // the sink has a frame
  bool ending_ = false;  // the thread is to end
  std::exception_ptr failure_;
  std::thread thread_;  // none when the sink is called in turn
};
