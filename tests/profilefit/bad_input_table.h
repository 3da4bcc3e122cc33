// Table-driven runs of a program on bad input: each row gives the working
// folder's files, the command line, the expected exit status and the key
// words of the warning. The folder is seeded with an earlier run's log line,
// result and timing record, so that a failing run shows that it left them
// alone (or removed its own partial result), and a run that succeeds shows
// that it wrote both afresh.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "e2e.h"

namespace badinput {

// Content that puts a folder where the file would go, so that it can be
// neither read nor written (the tests may run as root, for whom file modes
// do not count).
inline const std::string kFolder = "<folder>";

constexpr const char *kLog = "wrap/AFScomputation.log";
constexpr const char *kResults = "wrap/results.txt";
constexpr const char *kTiming = "wrap/tim.txt";
constexpr const char *kEarlierLog = "% earlier run\n";
constexpr const char *kEarlierResults = "earlier result\n";
constexpr const char *kEarlierTiming = "1\n0.5\n";

// What a run leaves of the earlier result file.
enum class Earlier { Kept, Removed, Rewritten };

using Files = std::map<std::string, std::optional<std::string>>;  // nullopt: no such file

struct Row {
    std::string name;
    std::vector<std::string> args;
    Files files;  // replaces the base files of the table
    int status = 1;
    std::vector<std::string> warning;  // key words of the one warning line
    Earlier results = Earlier::Kept;  // status 0 rewrites both files in any case
};

inline void writeFiles(const e2e::WorkFolder &w, const Files &files)
{
    for (const auto &[path, content] : files) {
        std::remove(w.path(path).c_str());
        if (!content) continue;
        if (*content == kFolder) w.makeDirs(path);
        else w.write(path, *content);
    }
}

inline void expectEarlier(const e2e::WorkFolder &w, const char *path, const char *earlier, Earlier what)
{
    switch (what) {
    case Earlier::Kept:
        EXPECT_EQ(w.read(path), earlier) << path;
        break;
    case Earlier::Removed:
        EXPECT_FALSE(w.exists(path)) << path;
        break;
    case Earlier::Rewritten:
        EXPECT_TRUE(w.exists(path)) << path;
        EXPECT_NE(w.read(path), earlier) << path;
        break;
    }
}

inline void runTable(const std::string &program, const Files &base, const std::vector<Row> &rows)
{
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        e2e::WorkFolder w;
        Files files = {{kLog, kEarlierLog}, {kResults, kEarlierResults}, {kTiming, kEarlierTiming}};
        for (const auto &f : base) files[f.first] = f.second;
        for (const auto &f : row.files) files[f.first] = f.second;
        writeFiles(w, files);

        const auto started = std::chrono::steady_clock::now();
        const e2e::RunResult res = w.runArgs(program, row.args);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        EXPECT_EQ(res.status, row.status);
        EXPECT_LT(seconds, 10.0);  // refused before any large allocation or long computation

        const bool logIsFolder = files[kLog] == kFolder;
        if (row.status == 0) {
            EXPECT_EQ(w.read(kLog), kEarlierLog);
            expectEarlier(w, kResults, kEarlierResults, Earlier::Rewritten);
            expectEarlier(w, kTiming, kEarlierTiming, Earlier::Rewritten);
            continue;
        }
        std::string warning;
        if (logIsFolder) {
            // the run log cannot be written: the warning goes to standard error
            EXPECT_NE(res.errors.find(kLog), std::string::npos) << res.errors;
            warning = res.errors;
        } else {
            const auto log = w.lines(kLog);
            EXPECT_EQ(log.size(), 2u) << w.read(kLog);
            if (log.size() == 2) {
                EXPECT_EQ(log[0] + "\n", kEarlierLog);
                EXPECT_EQ(log[1].rfind("% Warning: ", 0), 0u) << log[1];
                warning = log[1];
            }
        }
        for (const auto &word : row.warning) EXPECT_NE(warning.find(word), std::string::npos) << warning;
        if (files[kResults] != kFolder) expectEarlier(w, kResults, kEarlierResults, row.results);
        if (files[kTiming] != kFolder) expectEarlier(w, kTiming, kEarlierTiming, Earlier::Kept);
    }
}

}  // namespace badinput
