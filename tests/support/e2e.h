// Helper for end-to-end tests: a fresh temporary working folder with a wrap/
// folder, input files written into it, a real program from the build's bin
// folder run inside it, and the files it wrote read back. InFolder also makes
// such a folder the test's own working folder for the modules called directly.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace e2e {

struct RunResult {
    int status = -1;  // exit status; -1 when the program did not exit normally
    std::string output;  // standard output
    std::string errors;  // standard error
};

inline std::string binaryPath(const std::string &program)
{
    return std::string(AFS_BIN_DIR) + "/" + program;
}

class WorkFolder {
public:
    // Creates /tmp/afs-e2e-XXXXXX with the given subfolder (default wrap).
    explicit WorkFolder(const std::string &sub = "wrap")
    {
        char tmpl[] = "/tmp/afs-e2e-XXXXXX";
        if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
        root_ = tmpl;
        if (!sub.empty()) makeDirs(sub);
    }
    WorkFolder(const WorkFolder &) = delete;
    WorkFolder &operator=(const WorkFolder &) = delete;
    ~WorkFolder()
    {
        if (!keep_ && !root_.empty()) {
            std::string cmd = "rm -rf '" + root_ + "'";
            if (std::system(cmd.c_str()) != 0) { /* best effort */
            }
        }
    }

    const std::string &root() const { return root_; }
    std::string path(const std::string &rel) const { return root_ + "/" + rel; }
    void keep() { keep_ = true; }

    // mkdir -p of a path relative to the root
    void makeDirs(const std::string &rel) const
    {
        std::string p = root_;
        std::stringstream ss(rel);
        std::string part;
        while (std::getline(ss, part, '/')) {
            if (part.empty()) continue;
            p += "/" + part;
            if (mkdir(p.c_str(), 0755) != 0 && errno != EEXIST)
                throw std::runtime_error("mkdir failed: " + p);
        }
    }

    void write(const std::string &rel, const std::string &content) const
    {
        std::ofstream f(path(rel), std::ios::binary);
        if (!f) throw std::runtime_error("cannot write " + rel);
        f << content;
    }

    bool exists(const std::string &rel) const
    {
        struct stat st;
        return stat(path(rel).c_str(), &st) == 0;
    }

    std::string read(const std::string &rel) const
    {
        std::ifstream f(path(rel), std::ios::binary);
        if (!f) return std::string();
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }

    // All whitespace-separated numbers of a file, parsed with strtod.
    std::vector<double> numbers(const std::string &rel) const
    {
        std::vector<double> out;
        std::stringstream ss(read(rel));
        std::string tok;
        while (ss >> tok) out.push_back(std::strtod(tok.c_str(), nullptr));
        return out;
    }

    // Lines of a file, without their line ends.
    std::vector<std::string> lines(const std::string &rel) const
    {
        std::vector<std::string> out;
        std::stringstream ss(read(rel));
        std::string line;
        while (std::getline(ss, line)) out.push_back(line);
        return out;
    }

    // Runs build/bin/<program> with the given arguments in the root folder.
    RunResult run(const std::string &program, std::initializer_list<std::string> args = {}) const
    {
        return runArgs(program, std::vector<std::string>(args));
    }

    // The same with variables added to the program's environment.
    using Environment = std::vector<std::pair<std::string, std::string>>;
    RunResult runArgs(const std::string &program, const std::vector<std::string> &args,
                      const Environment &env = {}) const
    {
        RunResult res;
        std::string outFile = root_ + "/.stdout", errFile = root_ + "/.stderr";
        pid_t pid = fork();
        if (pid < 0) throw std::runtime_error("fork failed");
        if (pid == 0) {
            if (chdir(root_.c_str()) != 0) _exit(127);
            if (!freopen(outFile.c_str(), "w", stdout)) _exit(127);
            if (!freopen(errFile.c_str(), "w", stderr)) _exit(127);
            for (const auto &[name, value] : env) setenv(name.c_str(), value.c_str(), 1);
            std::string bin = binaryPath(program);
            std::vector<char *> argv;
            argv.push_back(const_cast<char *>(bin.c_str()));
            for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
            argv.push_back(nullptr);
            execv(bin.c_str(), argv.data());
            _exit(127);
        }
        int st = 0;
        while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {}
        res.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        res.output = read(".stdout");
        res.errors = read(".stderr");
        std::remove(outFile.c_str());
        std::remove(errFile.c_str());
        return res;
    }

private:
    std::string root_;
    bool keep_ = false;
};

// A fresh WorkFolder that is the process's working folder while the object
// lives, for modules that read and write relative paths such as wrap/R.txt.
// The previous working folder is restored before the folder is removed.
class InFolder : public WorkFolder {
public:
    explicit InFolder(const std::string &sub = "wrap") : WorkFolder(sub), enter_(root()) {}

private:
    // Changes into a folder and back on destruction.
    class Enter {
    public:
        explicit Enter(const std::string &dir)
        {
            char buf[4096];
            if (!getcwd(buf, sizeof buf)) throw std::runtime_error("getcwd failed");
            old_ = buf;
            if (chdir(dir.c_str()) != 0) throw std::runtime_error("cannot change into " + dir);
        }
        Enter(const Enter &) = delete;
        Enter &operator=(const Enter &) = delete;
        ~Enter()
        {
            // Every later test would run in the wrong folder: stop here.
            if (chdir(old_.c_str()) != 0) {
                std::fprintf(stderr, "cannot change back into %s\n", old_.c_str());
                std::abort();
            }
        }

    private:
        std::string old_;
    };
    Enter enter_;
};

// Formats a matrix given row by row as text, one row per line, "%.17g".
inline std::string matrixText(const std::vector<std::vector<double>> &rows)
{
    std::string s;
    char buf[64];
    for (const auto &r : rows) {
        for (size_t j = 0; j < r.size(); ++j) {
            std::snprintf(buf, sizeof buf, "%s%.17g", j ? " " : "", r[j]);
            s += buf;
        }
        s += "\n";
    }
    return s;
}

// The text of a copy of a matrix with one entry changed.
inline std::string withEntry(std::vector<std::vector<double>> rows, std::size_t r, std::size_t c, double v)
{
    rows.at(r).at(c) = v;
    return matrixText(rows);
}

}  // namespace e2e
