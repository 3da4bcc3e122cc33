// afscompute's driver: command line, parameters, inputs, the run log
// header, the modes and the timing record.
#pragma once

namespace afscompute {

// The whole program run; returns the exit status.
int run(int argc, char **argv);

}  // namespace afscompute
