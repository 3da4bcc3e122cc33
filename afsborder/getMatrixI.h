// Reader of integer matrices (touching pairs, piece counts).
#pragma once

#include "mathtools.h"

// Reads rows x cols ints with "%i" (decimal, octal with a leading 0,
// hexadecimal with 0x) row by row into M. Values the file does not hold keep
// their previous content. A file that cannot be opened prints a message on
// standard output and ends the program with status 1; the file is opened even
// when nothing is to be read. A number beyond the range of an int, or a read
// error, ends the program with a warning naming the file and status 1.
void getMatrixI(const char *path, int rows, int cols, MatrixInt M);
