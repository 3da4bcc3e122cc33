// Run logs, warnings, result files and timing records, the same way in every
// program.
//
// A run log is appended to line by line: every entry opens it for appending
// through the program-wide handle `logfile`, writes and closes it again, so
// that the log on disk is complete whenever the program stops. A run that
// cannot go on leaves one warning line in its log and ends with status 1;
// a result, record or timing file that cannot be created or written is such
// a failure (the front end would otherwise read the previous run's files as
// new), and so is a run log that cannot be opened or written, which is said
// on standard error instead. An input file that cannot be read (a read
// error, not the end of its data) ends the run the same way.
#pragma once

#include <cstdarg>
#include <cstdio>

namespace runlog {

// The log that receives the toolkit's warnings and, in every program, the
// warnings of bad input.
constexpr const char *kWarningLog = "wrap/AFScomputation.log";

// Appends prefix (written as it stands; null for none) and the formatted
// text to the log at path. A log that cannot be opened, written or closed
// ends the run: "Problem: The run log <path> cannot be written." on
// standard error, followed there by the entry, and status 1.
void vappend(const char *path, const char *prefix, const char *format, va_list args);

// Appends text as it stands to the log at path, as vappend does.
void appendText(const char *path, const char *text);

// For an entry written in several pieces: opens the log at path for
// appending through `logfile` (never null); close() closes it again and
// resets `logfile`. A log that cannot be opened, or whose writes or close
// fail, ends the run as vappend does.
FILE *open(const char *path);
void close();

// Creates (empties) the log at path through `logfile` and returns the open
// handle; a log that cannot be created is said on standard error ("Problem:
// The run log <path> cannot be created.") and ends the run with status 1.
// The entry is finished with close().
FILE *create(const char *path);

// Writes prefix (as printed) and the formatted text into f: one line of a
// log entry written in pieces.
void writeLine(FILE *f, const char *prefix, const char *format, ...) __attribute__((format(printf, 3, 4)));

// Writes the opening of a run log's header into f: the banner framed by
// rules of 47 percent signs, then behind prefix (as printed) an empty line,
// the start time, "Computation Parameters" and the lines of the mode and the
// numbers of spectra, channels and components.
void writeHeaderStart(FILE *f, const char *prefix, int mode, int k, int n, int s);

// Appends the formatted warning line to the log at path and ends the run
// with status 1. The text is written as formatted (it carries its own "% "
// or other prefix and its line end). When the log cannot be written the
// text goes to standard error instead.
[[noreturn]] void fail(const char *path, const char *format, ...) __attribute__((format(printf, 2, 3)));
[[noreturn]] void vfail(const char *path, const char *format, va_list args);

// From now on every failure through fail() is also said on standard output,
// as "Problem: <text>" with the text's "% Warning: " taken off, and so is a
// run log that cannot be created or written (afsray's way of telling its
// front end).
void echoFailures();

// The warning of a missing input file: "% Warning: There is no file: <path>."
// in the log at logPath, then status 1.
[[noreturn]] void failMissingFile(const char *file, const char *logPath = kWarningLog);

// Opens a result, record or timing file; one that cannot be opened ends the
// run with "% Warning: The file <path> cannot be written." in the log at
// logPath and status 1.
FILE *openOutput(const char *path, const char *mode, const char *logPath = kWarningLog);

// Closes a file opened with openOutput and sets the handle to null; a write
// error on it or a failed close ends the run as openOutput does.
void closeOutput(FILE *&f, const char *path, const char *logPath = kWarningLog);

// A result that is not a finite number must not reach its file: checked
// before the file is opened, it removes the file at path (an earlier run's
// result, or the records this run appended) and ends the run with
// "% Warning: A result for the file <path> is not a finite number." in the
// log at logPath and status 1.
[[noreturn]] void failNotFiniteResult(const char *path, const char *logPath = kWarningLog);

// An input file f, read from path, on which a read failed (ferror; the end
// of its data is no failure) ends the run with "% Warning: The file <path>
// cannot be read." in the log at logPath and status 1.
void requireReadable(FILE *f, const char *path, const char *logPath = kWarningLog);

// Shapes of the timing record: "%d\n%f" (the AFS programs) and "%d\n%f\n"
// (the profile and baseline programs).
enum class timingFormat { noFinalNewline, finalNewline };

// Writes the timing record (the number 1 and the processor seconds) to path.
// The record is written into a fresh file of its own in the same folder and
// renamed over path once it is complete and closed, so that path holds
// either the earlier record or the whole new one; a record that cannot be
// written leaves no file behind and ends the run as openOutput does.
void writeTiming(const char *path, double seconds, timingFormat format, const char *logPath = kWarningLog);

}  // namespace runlog
