#include "chunkmovie/chunkmovie.h"

int main(int argc, char** argv) { return RunChunkmovie(ArgumentsFromMain(argc, argv), *MakeStandardStreams()); }
