/*
 * Runs the viewer on the host platform; its result is the exit code.
 */
#include "platform/host_platform.h"
#include "viewer/chunkplay.h"

int main(int argc, char** argv) {
  const auto platform = MakeHostPlatform();
  return RunChunkPlay(ArgumentsFromMain(argc, argv), *platform);
}
