/*
 * Runs the frame splitter on the host platform; its result is the exit code.
 */
#include "platform/host_platform.h"
#include "unpacker/framesplit.h"

int main(int argc, char** argv) {
  const auto platform = MakeHostPlatform();
  return RunFrameSplit(ArgumentsFromMain(argc, argv), *platform);
}
