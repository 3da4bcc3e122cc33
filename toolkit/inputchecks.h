// Checks of the numbers a program has read, before it computes with them.
//
// A value that enters the computation and is not a finite number would carry
// through to results that are not numbers either; the run is refused instead,
// with one warning line naming the file.
#pragma once

#include "mathtools.h"
#include "runlog.h"

namespace inputchecks {

// True when every one of the n values at v is a finite number (n <= 0: true).
bool allFinite(const double *v, long long n);
// True when every entry of the rows x cols matrix M is a finite number.
bool allFinite(const Matrix M, int rows, int cols);

// The check and the failure together, for values read from path: a value
// that is not a finite number ends the run with "% Warning: The file <path>
// holds a value that is not a finite number." in the log at logPath and
// status 1.
void requireFinite(const char *path, const double *v, long long n, const char *logPath = runlog::kWarningLog);
void requireFinite(const char *path, const Matrix M, int rows, int cols,
                   const char *logPath = runlog::kWarningLog);

// A size read from file that exceeds its limit ends the run with
// "% Warning: The number of <what> <symbol> = <value> in <file> is too large
// (at most <limit>)." in the log at logPath and status 1.
void requireAtMost(const char *what, const char *symbol, long long value, long long limit, const char *file,
                   const char *logPath = runlog::kWarningLog);

}  // namespace inputchecks
