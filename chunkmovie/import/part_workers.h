#pragma once
// A few threads that share out one job at a time: Run gives part 0 to the
// calling thread and parts 1..N-1 to the threads, and returns when every
// part is done. The threads wait between jobs and end with the object.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class PartWorkers {
 public:
  // Up to parts - 1 threads; fewer when the system gives fewer (then Parts() says how many parts there are).
  explicit PartWorkers(int parts);
  ~PartWorkers();
  PartWorkers(const PartWorkers&) = delete;
  PartWorkers& operator=(const PartWorkers&) = delete;

  int Parts() const { return static_cast<int>(threads_.size()) + 1; }
  // Calls work(part) once for every part 0..Parts()-1, at the same time. work must not throw.
  void Run(const std::function<void(int part)>& work);

 private:
  void Serve(int part);
  std::mutex mutex_;
  std::condition_variable started_, finished_;
  const std::function<void(int)>* work_ = nullptr;
  std::uint64_t job_ = 0;  // counts the jobs given out
  int running_ = 0;        // threads not yet done with this job
  bool ending_ = false;
  std::vector<std::thread> threads_;
};
