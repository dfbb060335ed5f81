#include "packer/deltapress.h"
#include "platform/host_platform.h"

// Passes the command line and a host platform to RunDeltaPress, whose result becomes the exit
// status.
int main(int argc, char** argv) {
  const auto platform = MakeHostPlatform();
  return RunDeltaPress(ArgumentsFromMain(argc, argv), *platform);
}
