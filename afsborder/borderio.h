// File helpers shared by the modules of afsborder.
//
// Every result file lives in subfcnsBKP/wrap/. A mode empties its files once
// at the start; afterwards each record opens its file for appending, writes
// and closes it again, so nothing is buffered across records.
#pragma once

#include <initializer_list>
#include <string>

namespace afsb {

// Folder of all inputs and results of afsborder (relative to the working folder).
constexpr const char *kWrapDir = "subfcnsBKP/wrap/";

// kWrapDir + name
std::string wrapPath(const char *name);

// Creates (or truncates) subfcnsBKP/wrap/<name> and closes it at once.
// A file that cannot be created or written, here and in appendRecord, ends
// the program with a warning naming it in wrap/AFScomputation.log and
// status 1.
void emptyFile(const char *name);

// Appends one record to subfcnsBKP/wrap/<name>.
void appendRecord(const char *name, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

// A record must hold finite numbers only: when one of values is not, the
// file subfcnsBKP/wrap/<name> is removed and the program ends with "% Warning:
// A result for the file <path> is not a finite number." and status 1.
void requireFiniteRecord(const char *name, std::initializer_list<double> values);

// Appends one warning line to wrap/AFScomputation.log (the shared log that
// the toolkit's warnings go to) and ends the program with status 1.
[[noreturn]] void failWithWarning(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace afsb
