// kelvrn: shows the caller online, the settings, the caller's record number
// and the previous caller, and rewrites the hand-off file.
#include <unistd.h>

#include "run/run_sequence.h"

int main(int argc, char** argv) {
  return kelvrn::RunSequence(argc, argv, environ);
}
