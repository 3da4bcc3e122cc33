// Table rows of bad-input runs for the end-to-end tests: the working folder's
// files, the expected status, where the warning goes and its key words, and
// the files an earlier run left and what the run must leave of them.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "e2e.h"

namespace badrows {

using Files = std::vector<std::pair<std::string, std::string>>;  // path, content

// Content of a pre-seeded result or timing record of an earlier run.
constexpr const char *kOldResult = "result of an earlier run\n";

// The warnings of a value that is not a finite number and of a file that
// cannot be written, as they stand in the log.
inline std::string notFinite(const std::string &file)
{
    return "% Warning: The file " + file + " holds a value that is not a finite number.\n";
}

inline std::string notWritable(const std::string &file)
{
    return "% Warning: The file " + file + " cannot be written.\n";
}

// The warnings of an input that cannot be read and of a result that would
// hold a value that is not a finite number.
inline std::string notReadable(const std::string &file)
{
    return "% Warning: The file " + file + " cannot be read.\n";
}

inline std::string resultNotFinite(const std::string &file)
{
    return "% Warning: A result for the file " + file + " is not a finite number.\n";
}

// What a program says on standard error when its run log cannot be created,
// and when it cannot be written.
inline std::string logNotCreated(const std::string &path)
{
    return "Problem: The run log " + path + " cannot be created.\n";
}

inline std::string logNotWritten(const std::string &path)
{
    return "Problem: The run log " + path + " cannot be written.\n";
}

// What a failing run leaves of a file of an earlier run. A run that goes
// through writes every one of them anew.
enum class Left { AsBefore, Removed, Rewritten };

// One run: built as Row(name, args).with(file, content).warns(log, words)...
struct Row {
    std::string name;
    std::vector<std::string> args;
    Files files;  // written over the base folder
    std::vector<std::string> missing;  // base files taken away
    std::vector<std::string> dirs;  // folders in place of files the run must write
    std::vector<std::string> full;  // links to /dev/full: opened fine, every write fails
    e2e::WorkFolder::Environment env;  // added to the program's environment
    int status = 1;
    std::string log;  // file that receives the warning; empty: standard error
    std::vector<std::string> words;  // key words of the warning
    std::vector<std::pair<std::string, Left>> kept;  // pre-seeded, and what a failure leaves of them
    std::vector<std::string> absent;  // no such file afterwards

    Row(std::string n, std::vector<std::string> a) : name(std::move(n)), args(std::move(a)) {}
    Row &with(const std::string &file, const std::string &content)
    {
        files.push_back({file, content});
        return *this;
    }
    Row &with(const Files &more)
    {
        files.insert(files.end(), more.begin(), more.end());
        return *this;
    }
    Row &without(const std::string &file)
    {
        missing.push_back(file);
        return *this;
    }
    Row &folderAt(const std::string &file)
    {
        dirs.push_back(file);
        return *this;
    }
    Row &fullDeviceAt(const std::string &file)
    {
        full.push_back(file);
        return *this;
    }
    // A read error in file after its first bytes (a failing disk).
    Row &readFails(const std::string &file, long bytes = 0)
    {
        preloadFaults();
        env.push_back({"AFS_FAULT_READ", file});
        env.push_back({"AFS_FAULT_READ_BYTES", std::to_string(bytes)});
        return *this;
    }
    // Every write fails in the fresh file that replaces file (a timing
    // record is written into ".<name>.XXXXXX" beside it, then renamed).
    Row &writeFails(const std::string &file)
    {
        preloadFaults();
        const auto slash = file.rfind('/');
        const std::string folder = slash == std::string::npos ? "" : file.substr(0, slash + 1);
        env.push_back({"AFS_FAULT_FULL", folder + "." + file.substr(slash + 1) + "."});
        return *this;
    }
    // The warning: in the file at path (empty: on standard error).
    Row &warns(const std::string &path, std::vector<std::string> keyWords = {})
    {
        log = path;
        words = std::move(keyWords);
        return *this;
    }
    // A run that goes through (status 0): the kept files are written anew.
    Row &succeeds()
    {
        status = 0;
        return *this;
    }
    Row &keeps(const std::vector<std::string> &f)
    {
        for (const auto &file : f) kept.push_back({file, Left::AsBefore});
        return *this;
    }
    // A failing run that takes away the part of file it wrote.
    Row &removes(const std::string &file)
    {
        kept.push_back({file, Left::Removed});
        return *this;
    }
    // A failing run that has written file anew before it failed.
    Row &rewrites(const std::string &file)
    {
        kept.push_back({file, Left::Rewritten});
        return *this;
    }
    Row &leavesNo(std::vector<std::string> f)
    {
        absent = std::move(f);
        return *this;
    }

private:
    void preloadFaults()
    {
        for (const auto &e : env)
            if (e.first == "LD_PRELOAD") return;
        env.push_back({"LD_PRELOAD", AFS_FAULT_SHIM});
        // the sanitizer runtime otherwise insists on coming first
        const char *asan = std::getenv("ASAN_OPTIONS");
        env.push_back({"ASAN_OPTIONS", std::string(asan ? asan : "") + (asan && *asan ? ":" : "") +
                                           "verify_asan_link_order=0"});
    }
};

// An earlier run whose files every row's folder holds: a line in the run log,
// which a failing run follows with exactly one warning line and a run that
// goes through leaves alone, and results, which a failing run leaves as they
// were (unless the row says otherwise or puts a folder in their place).
struct EarlierRun {
    std::string log;
    std::string logLine;
    Files results;
};

// The warning log every program writes its refusals to.
constexpr const char *kWarningLog = "wrap/AFScomputation.log";
// The result file and timing record of profilefit, profilescan and
// baselinefit (the timing record also of afscompute and afsray), and what an
// earlier run left in the log and in them.
constexpr const char *kResults = "wrap/results.txt";
constexpr const char *kTiming = "wrap/tim.txt";
inline const EarlierRun kEarlierFit = {
    kWarningLog, "% earlier run\n", {{kResults, "earlier result\n"}, {kTiming, "1\n0.5\n"}}};

inline std::function<void(const e2e::WorkFolder &)> writes(Files files)
{
    return [files = std::move(files)](const e2e::WorkFolder &w) {
        for (const auto &f : files) w.write(f.first, f.second);
    };
}

namespace detail {

inline bool contains(const std::vector<std::string> &list, const std::string &s)
{
    for (const auto &x : list)
        if (x == s) return true;
    return false;
}

// Whether word stands in text; a word that ends a line must be a whole line.
inline bool standsIn(const std::string &text, const std::string &word)
{
    if (word.empty() || word.back() != '\n') return text.find(word) != std::string::npos;
    return text.rfind(word, 0) == 0 || text.find("\n" + word) != std::string::npos;
}

inline void run(const char *program, const Row &row, const std::function<void(const e2e::WorkFolder &)> &base,
                const std::string &sub, const EarlierRun *earlier)
{
    SCOPED_TRACE(row.name);
    const auto replaced = [&](const std::string &f) {
        return contains(row.dirs, f) || contains(row.full, f);
    };
    const auto earlierContent = [&](const std::string &f) -> std::string {
        if (earlier)
            for (const auto &r : earlier->results)
                if (r.first == f) return r.second;
        return kOldResult;
    };
    auto kept = row.kept;
    if (earlier) {
        for (const auto &r : earlier->results) {
            bool listed = replaced(r.first);
            for (const auto &k : kept) listed = listed || k.first == r.first;
            if (!listed) kept.push_back({r.first, Left::AsBefore});
        }
    }
    const bool logReplaced = earlier && replaced(earlier->log);

    e2e::WorkFolder w(sub);
    if (earlier && !logReplaced) w.write(earlier->log, earlier->logLine);
    base(w);
    for (const auto &k : kept) w.write(k.first, earlierContent(k.first));
    for (const auto &f : row.files) w.write(f.first, f.second);
    for (const auto &f : row.missing) std::remove(w.path(f).c_str());
    for (const auto &d : row.dirs) {
        std::remove(w.path(d).c_str());
        w.makeDirs(d);
    }
    for (const auto &f : row.full) {
        std::remove(w.path(f).c_str());
        ASSERT_EQ(symlink("/dev/full", w.path(f).c_str()), 0) << f;
    }

    const auto started = std::chrono::steady_clock::now();
    const e2e::RunResult r = w.runArgs(program, row.args, row.env);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(r.status, row.status);
    EXPECT_LT(seconds, 10.0);  // refused before any large allocation or long computation

    std::string text = row.log.empty() ? r.errors : w.read(row.log);
    if (earlier && logReplaced) {
        // the run log cannot be written: the warning on standard error names it
        EXPECT_NE(r.errors.find(earlier->log), std::string::npos) << r.errors;
    } else if (earlier && row.status == 0) {
        EXPECT_EQ(w.read(earlier->log), earlier->logLine);
    } else if (earlier) {
        // a failing run adds exactly one warning line to the log
        const auto lines = w.lines(earlier->log);
        EXPECT_EQ(lines.size(), 2u) << w.read(earlier->log);
        if (lines.size() == 2) {
            EXPECT_EQ(lines[0] + "\n", earlier->logLine);
            EXPECT_EQ(lines[1].rfind("% Warning: ", 0), 0u) << lines[1];
            if (row.log == earlier->log) text = lines[1] + "\n";  // the key words stand in that line
        }
    }
    if (row.status != 0 && !row.log.empty()) {
        EXPECT_NE(text.find("% Warning: "), std::string::npos) << text;
    }
    for (const auto &word : row.words) EXPECT_TRUE(standsIn(text, word)) << word << " in:\n" << text;
    for (const auto &[f, left] : kept) {
        const std::string old = earlierContent(f);
        if (row.status != 0 && left == Left::AsBefore) {
            EXPECT_EQ(w.read(f), old) << f << " was rewritten";
        } else if (row.status != 0 && left == Left::Removed) {
            EXPECT_FALSE(w.exists(f)) << f << " was left";
        } else {
            EXPECT_TRUE(w.exists(f)) << f << " is missing";
            EXPECT_NE(w.read(f), old) << f << " was not written";
        }
    }
    for (const auto &f : row.absent) EXPECT_FALSE(w.exists(f)) << f;
    // no half-written timing record is left beside the real one
    if (DIR *d = opendir(w.path(sub).c_str())) {
        while (const dirent *e = readdir(d)) {
            const std::string name = e->d_name;
            EXPECT_FALSE(name.size() > 2 && name[0] == '.' && name != "..") << sub << "/" << name;
        }
        closedir(d);
    }
}

}  // namespace detail

// Sets up a fresh folder with base, the pre-seeded files and the row's files
// and folders, runs program and checks the row.
inline void check(const char *program, const Row &row,
                  const std::function<void(const e2e::WorkFolder &)> &base, const std::string &sub = "wrap")
{
    detail::run(program, row, base, sub, nullptr);
}

// The same, in a folder that also holds the files of the earlier run.
inline void check(const char *program, const Row &row, const Files &base, const EarlierRun &earlier)
{
    detail::run(program, row, writes(base), "wrap", &earlier);
}

}  // namespace badrows
