// Run logs, warnings, result files and timing records.
#include "runlog.h"

#include <cstdlib>
#include <ctime>

#include "mathtools.h"

namespace runlog {

FILE *open(const char *path)
{
    logfile = std::fopen(path, "a");
    return logfile;
}

bool close()
{
    if (!logfile) return false;
    const bool written = std::ferror(logfile) == 0;
    const bool closed = std::fclose(logfile) == 0;
    logfile = nullptr;
    return written && closed;
}

bool vappend(const char *path, const char *prefix, const char *format, va_list args)
{
    if (!open(path)) return false;
    if (prefix) std::fputs(prefix, logfile);
    std::vfprintf(logfile, format, args);
    return close();
}

bool appendText(const char *path, const char *text)
{
    if (!open(path)) return false;
    std::fputs(text, logfile);
    return close();
}

FILE *create(const char *path)
{
    logfile = std::fopen(path, "w");
    if (!logfile) {
        std::fprintf(stderr, "Problem: The run log %s cannot be created.\n", path);
        std::exit(1);
    }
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

void vfail(const char *path, const char *format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    if (!vappend(path, nullptr, format, args)) {
        std::fprintf(stderr, "Problem: The run log %s cannot be written.\n", path);
        std::vfprintf(stderr, format, copy);
    }
    va_end(copy);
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

void writeTiming(const char *path, double seconds, timingFormat format, const char *logPath)
{
    FILE *f = openOutput(path, "w", logPath);
    std::fprintf(f, format == timingFormat::finalNewline ? "%d\n%f\n" : "%d\n%f", 1, seconds);
    closeOutput(f, path, logPath);
}

}  // namespace runlog
