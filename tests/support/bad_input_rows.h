// Table rows of bad-input runs for the end-to-end tests: the working folder's
// files, the expected status, where the warning goes and its key words, and
// the files an earlier run left that a failing run must not rewrite.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "e2e.h"

namespace badrows {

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

// One run: built as Row(name, args).with(file, content).warns(log, words)...
struct Row {
    std::string name;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> files;  // written over the base folder
    std::vector<std::string> dirs;  // folders in place of files the run must write
    std::vector<std::string> full;  // links to /dev/full: opened fine, every write fails
    int status = 1;
    std::string log;  // file that receives the warning; empty: standard error
    std::vector<std::string> words;  // key words of the warning
    std::vector<std::string> kept;  // pre-seeded: left as they were on failure, rewritten on success
    std::vector<std::string> absent;  // no such file afterwards

    Row(std::string n, std::vector<std::string> a) : name(std::move(n)), args(std::move(a)) {}
    Row &with(const std::string &file, const std::string &content)
    {
        files.push_back({file, content});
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
    Row &keeps(std::vector<std::string> f)
    {
        kept = std::move(f);
        return *this;
    }
    Row &leavesNo(std::vector<std::string> f)
    {
        absent = std::move(f);
        return *this;
    }
};

// Sets up a fresh folder with base, the pre-seeded files and the row's files
// and folders, runs program and checks the row.
inline void check(const char *program, const Row &row,
                  const std::function<void(const e2e::WorkFolder &)> &base, const std::string &sub = "wrap")
{
    SCOPED_TRACE(row.name);
    e2e::WorkFolder w(sub);
    base(w);
    for (const auto &f : row.kept) w.write(f, kOldResult);
    for (const auto &f : row.files) w.write(f.first, f.second);
    for (const auto &d : row.dirs) w.makeDirs(d);
    for (const auto &f : row.full) ASSERT_EQ(symlink("/dev/full", w.path(f).c_str()), 0) << f;
    const auto started = std::chrono::steady_clock::now();
    const e2e::RunResult r = w.runArgs(program, row.args);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(r.status, row.status);
    EXPECT_LT(seconds, 10.0);  // refused before any large allocation or long computation
    const std::string text = row.log.empty() ? r.errors : w.read(row.log);
    if (row.status != 0 && !row.log.empty()) {
        EXPECT_NE(text.find("% Warning: "), std::string::npos) << text;
    }
    for (const auto &word : row.words)
        EXPECT_NE(text.find(word), std::string::npos) << word << " in:\n" << text;
    for (const auto &f : row.kept) {
        if (row.status == 0) {
            EXPECT_NE(w.read(f), kOldResult) << f << " was not written";
        } else {
            EXPECT_EQ(w.read(f), kOldResult) << f << " was rewritten";
        }
    }
    for (const auto &f : row.absent) EXPECT_FALSE(w.exists(f)) << f;
}

}  // namespace badrows
