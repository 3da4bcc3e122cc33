// Run logs, warnings, result files and timing records.
#include "runlog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "mathtools.h"

namespace runlog {

namespace {

// The log that `logfile` has open, for the message when it cannot be written.
const char *openLog = nullptr;

// Failures are said on standard output too (echoFailures).
bool echo = false;

// A run log that cannot be created or written ("created" or "written"):
// said on standard error, and with echo on standard output as well.
void sayLogProblem(const char *path, const char *what)
{
    std::fprintf(stderr, "Problem: The run log %s cannot be %s.\n", path, what);
    if (echo) {
        std::printf("Problem: The run log %s cannot be %s.\n", path, what);
        std::fflush(stdout);
    }
}

[[noreturn]] void failLog(const char *path)
{
    sayLogProblem(path, "written");
    std::exit(1);
}

// Appends to the log at path; false when it cannot be opened, written or
// closed (nothing is reported).
bool tryAppend(const char *path, const char *prefix, const char *format, va_list args)
{
    FILE *f = std::fopen(path, "a");
    if (!f) return false;
    if (prefix) std::fputs(prefix, f);
    std::vfprintf(f, format, args);
    const bool written = std::ferror(f) == 0;
    return std::fclose(f) == 0 && written;
}

}  // namespace

FILE *open(const char *path)
{
    logfile = std::fopen(path, "a");
    if (!logfile) failLog(path);
    openLog = path;
    return logfile;
}

void close()
{
    if (!logfile) return;
    const bool written = std::ferror(logfile) == 0;
    const bool closed = std::fclose(logfile) == 0;
    logfile = nullptr;
    if (!written || !closed) failLog(openLog);
}

void vappend(const char *path, const char *prefix, const char *format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    if (!tryAppend(path, prefix, format, args)) {
        // the entry is not lost: it follows the problem on standard error
        sayLogProblem(path, "written");
        if (prefix) std::fputs(prefix, stderr);
        std::vfprintf(stderr, format, copy);
        std::exit(1);
    }
    va_end(copy);
}

namespace {

void append(const char *path, const char *format, ...) __attribute__((format(printf, 2, 3)));
void append(const char *path, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vappend(path, nullptr, format, args);
    va_end(args);
}

}  // namespace

void appendText(const char *path, const char *text)
{
    append(path, "%s", text);
}

FILE *create(const char *path)
{
    logfile = std::fopen(path, "w");
    if (!logfile) {
        sayLogProblem(path, "created");
        std::exit(1);
    }
    openLog = path;
    return logfile;
}

void writeLine(FILE *f, const char *prefix, const char *format, ...)
{
    std::fputs(prefix, f);
    va_list args;
    va_start(args, format);
    std::vfprintf(f, format, args);
    va_end(args);
}

void writeHeaderStart(FILE *f, const char *prefix, int mode, int k, int n, int s)
{
    const auto rule = [f] {
        for (int i = 0; i < 47; ++i) std::fputc('%', f);
        std::fputc('\n', f);
    };
    const std::time_t now = std::time(nullptr);
    rule();
    std::fprintf(f, "%%    Computation of the AFS, Version: 1.0     %%\n");
    std::fprintf(f, "%%    %-41s%%\n", "Written by the AFS tools developers");
    std::fprintf(f, "%%    Problems: contact the author by email    %%\n");
    rule();
    writeLine(f, prefix, " \n");
    writeLine(f, prefix, " Computation start: %s", std::ctime(&now));
    writeLine(f, prefix, " Computation Parameters\n");
    writeLine(f, prefix, " mode:           %d\n", mode);
    writeLine(f, prefix, " no spectra:     %d\n", k);
    writeLine(f, prefix, " no channels:    %d\n", n);
    writeLine(f, prefix, " no components:  %d\n", s);
}

void echoFailures()
{
    echo = true;
}

void vfail(const char *path, const char *format, va_list args)
{
    if (echo) {
        va_list again;
        va_copy(again, args);
        char text[1024];
        std::vsnprintf(text, sizeof text, format, again);
        va_end(again);
        std::string said(text);
        const std::string lead = "% Warning: ";
        if (said.rfind(lead, 0) == 0) said.erase(0, lead.size());
        while (!said.empty() && said.back() == '\n') said.pop_back();
        std::printf("Problem: %s\n", said.c_str());
        std::fflush(stdout);
    }
    vappend(path, nullptr, format, args);
    std::exit(1);
}

void fail(const char *path, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vfail(path, format, args);
}

void failMissingFile(const char *file, const char *logPath)
{
    fail(logPath, "%% Warning: There is no file: %s.\n", file);
}

namespace {

[[noreturn]] void failUnwritable(const char *path, const char *logPath)
{
    fail(logPath, "%% Warning: The file %s cannot be written.\n", path);
}

}  // namespace

FILE *openOutput(const char *path, const char *mode, const char *logPath)
{
    FILE *f = std::fopen(path, mode);
    if (!f) failUnwritable(path, logPath);
    return f;
}

void closeOutput(FILE *&f, const char *path, const char *logPath)
{
    const bool written = std::ferror(f) == 0;
    const bool closed = std::fclose(f) == 0;
    f = nullptr;
    if (!written || !closed) failUnwritable(path, logPath);
}

void failNotFiniteResult(const char *path, const char *logPath)
{
    std::remove(path);
    fail(logPath, "%% Warning: A result for the file %s is not a finite number.\n", path);
}

void requireReadable(FILE *f, const char *path, const char *logPath)
{
    if (std::ferror(f)) {
        std::fclose(f);
        fail(logPath, "%% Warning: The file %s cannot be read.\n", path);
    }
}

void writeTiming(const char *path, double seconds, timingFormat format, const char *logPath)
{
    // ".<name>.XXXXXX" beside the record: the same file system, so the
    // rename below replaces the record in one step.
    const std::string target(path);
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temp = folder + "." + name + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) failUnwritable(path, logPath);
    // mkstemp creates the file for its owner only; a record is as readable
    // as any other file the run writes.
    const mode_t mask = umask(0);
    umask(mask);
    bool ok = fchmod(fd, 0666 & ~mask) == 0;
    FILE *f = ok ? fdopen(fd, "w") : nullptr;
    if (!f) {
        ::close(fd);
        ok = false;
    } else {
        std::fprintf(f, format == timingFormat::finalNewline ? "%d\n%f\n" : "%d\n%f", 1, seconds);
        ok = std::ferror(f) == 0;
        ok = std::fclose(f) == 0 && ok;
    }
    if (!ok || std::rename(temp.c_str(), path) != 0) {
        std::remove(temp.c_str());
        failUnwritable(path, logPath);
    }
}

}  // namespace runlog
