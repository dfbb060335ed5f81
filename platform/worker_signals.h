#pragma once
// Worker threads take no signals. A break (Ctrl-C, SIGTERM, SIGHUP) is
// delivered to the main thread only: there the file layer retries a call the
// signal interrupted and polls for the break, which ends the program through
// the exit report. A worker cannot end the program that way, so it must never
// see the signal, nor have a read or write cut short by one.
//
// A thread starts with the mask of the thread that creates it: workers are
// started while an object of this type lives, and the creating thread gets
// its own mask back when it goes.

#include <pthread.h>
#include <signal.h>

class WorkerSignalsBlocked {
 public:
  WorkerSignalsBlocked() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &saved_);
  }
  ~WorkerSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  WorkerSignalsBlocked(const WorkerSignalsBlocked&) = delete;
  WorkerSignalsBlocked& operator=(const WorkerSignalsBlocked&) = delete;

 private:
  sigset_t saved_;
};
