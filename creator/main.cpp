/*
 * Starts the movie creator, lending it a host platform owned here.
 */
#include "creator/frameforge.h"
#include "platform/host_platform.h"

int main(int argc, char** argv) {
  const auto platform = MakeHostPlatform();
  return RunFrameForge(ArgumentsFromMain(argc, argv), *platform);
}
