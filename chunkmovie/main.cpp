/*
 * Calls TakeFailedWritesAsErrors before anything else, then returns RunChunkmovie's result as the
 * exit code.
 */
#include "chunkmovie/chunkmovie.h"

int main(int argc, char** argv) {
  TakeFailedWritesAsErrors();
  return RunChunkmovie(ArgumentsFromMain(argc, argv), *MakeStandardStreams());
}
