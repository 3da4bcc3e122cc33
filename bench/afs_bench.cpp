// Program benchmark: afscompute mode 4 on generated three-component reaction
// models of k = n = 100, 300, 1000, 2000 and afsray on a four-component
// model.  Each case is written into its own working folder once; then the
// programs of every given bin folder run on it in turn (interleaved), several
// times, and the median wall time is printed with the solver's residual
// evaluations and the microseconds per evaluation.
//
//   afs_bench [--bin DIR]... [--reps N] [--sizes K,K,...|none] [--counter DIR] [--keep]
//
// Without --bin, the bin folder of this build is used.  The evaluation counts
// come from the counting builds of the programs (this build's bin folder, or
// --counter DIR); programs that give byte-identical results ask for the same
// evaluations, so one count serves every bin folder.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "example_models.h"

namespace {

// The benchmark's inputs use the thin reduction: the full SVD of a 2000 x 2000
// D would take longer than the runs it feeds.
bool writeThreeComponent(const std::string &dir, int k, int n)
{
    return models::makeWorkFolder(dir) &&
           models::writeReactionProblem(dir, k, n, models::Reduction::ThinCore);
}

bool writeFourComponent(const std::string &dir, int k, int n)
{
    const models::ReducedFactors f =
        models::reduceBySvd(models::fourComponentModel(k, n), models::Reduction::ThinCore);
    char allg[256];
    std::snprintf(allg, sizeof allg, "%d %d 4\n10 1000 1e-10 0.01 -1e-12 -1e-12 0.8 2\n", k, n);
    return models::makeWorkFolder(dir) && models::writeText(dir + "/wrap/allg.txt", allg) &&
           models::writeFactors(dir, f);
}

// Runs program arg in dir (standard output and error to /dev/null); the wall
// time in seconds, or a negative value when it did not end with status 0.
double runIn(const std::string &dir, const std::string &program, const char *arg, const char *countFile)
{
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) return -1.0;
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        if (FILE *nul = std::fopen("/dev/null", "w")) {
            dup2(fileno(nul), 1);
            dup2(fileno(nul), 2);
        }
        if (countFile) setenv("AFS_BENCH_COUNT", countFile, 1);
        else unsetenv("AFS_BENCH_COUNT");
        execl(program.c_str(), program.c_str(), arg, static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    pid_t w;
    while ((w = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {}
    if (w != pid) return -1.0;
    const auto t1 = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1.0;
    return std::chrono::duration<double>(t1 - t0).count();
}

long long readCount(const std::string &path)
{
    long long c = -1;
    if (FILE *f = std::fopen(path.c_str(), "r")) {
        if (std::fscanf(f, "%lld", &c) != 1) c = -1;
        std::fclose(f);
    }
    return c;
}

double median(std::vector<double> v)
{
    if (v.empty()) return -1.0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

std::string selfBin(const char *argv0)
{
    char buf[4096];
    const ssize_t len = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string self = len > 0 ? std::string(buf, static_cast<size_t>(len)) : std::string(argv0);
    const size_t slash = self.rfind('/');
    return slash == std::string::npos ? std::string(".") : self.substr(0, slash);
}

struct Case {
    std::string name, program, arg, dir;
};

// The folder as an absolute path: the programs run inside their working
// folders, where a relative bin folder would name nothing.
std::string absoluteFolder(const char *dir)
{
    char *full = realpath(dir, nullptr);
    if (!full) {
        std::fprintf(stderr, "afs_bench: no folder %s\n", dir);
        std::exit(2);
    }
    std::string path = full;
    std::free(full);
    return path;
}

}  // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> bins;
    std::string counter = selfBin(argv[0]);
    std::vector<int> sizes = {100, 300, 1000, 2000};
    int reps = 5;
    bool keep = false;
    for (int a = 1; a < argc; ++a) {
        const std::string opt = argv[a];
        const bool hasValue = a + 1 < argc;
        if (opt == "--bin" && hasValue) {
            bins.push_back(absoluteFolder(argv[++a]));
        } else if (opt == "--counter" && hasValue) {
            counter = absoluteFolder(argv[++a]);
        } else if (opt == "--reps" && hasValue) {
            reps = std::atoi(argv[++a]);
        } else if (opt == "--sizes" && hasValue) {
            sizes.clear();  // "none": afsray only
            for (const char *p = argv[++a]; *p;) {
                char *end = nullptr;
                const long v = std::strtol(p, &end, 10);
                if (end == p || v < 2) break;
                sizes.push_back(static_cast<int>(v));
                p = *end == ',' ? end + 1 : end;
            }
        } else if (opt == "--keep") {
            keep = true;
        } else {
            std::fprintf(stderr, "usage: afs_bench [--bin DIR]... [--reps N] [--sizes K,K,...|none] "
                                 "[--counter DIR] [--keep]\n");
            return 2;
        }
    }
    if (bins.empty()) bins.push_back(selfBin(argv[0]));
    if (reps < 1) reps = 1;

    char tmpl[] = "/tmp/afs_bench.XXXXXX";
    if (!mkdtemp(tmpl)) {
        std::fprintf(stderr, "afs_bench: cannot create a working folder\n");
        return 1;
    }
    const std::string top = tmpl;

    std::vector<Case> cases;
    for (int s : sizes) {
        Case c{"afscompute 4, k = n = " + std::to_string(s), "afscompute", "4",
               top + "/afscompute_" + std::to_string(s)};
        if (!writeThreeComponent(c.dir, s, s)) {
            std::fprintf(stderr, "afs_bench: cannot write %s\n", c.dir.c_str());
            return 1;
        }
        cases.push_back(c);
    }
    const int raySizes[][2] = {{40, 60}, {100, 200}};
    for (const auto &kn : raySizes) {
        const std::string k = std::to_string(kn[0]), n = std::to_string(kn[1]);
        Case c{"afsray 1, four components, k = " + k + ", n = " + n, "afsray", "1",
               top + "/afsray_" + k + "_" + n};
        if (!writeFourComponent(c.dir, kn[0], kn[1])) {
            std::fprintf(stderr, "afs_bench: cannot write %s\n", c.dir.c_str());
            return 1;
        }
        cases.push_back(c);
    }

    std::printf("%-44s %-28s %10s %12s %10s\n", "case", "bin", "median s", "evaluations", "us/eval");
    int failures = 0;
    for (const Case &c : cases) {
        const std::string countFile = top + "/count.txt";
        std::remove(countFile.c_str());
        runIn(c.dir, counter + "/" + c.program + "_counted", c.arg.c_str(), countFile.c_str());
        const long long evals = readCount(countFile);
        std::vector<std::vector<double>> times(bins.size());
        for (int r = 0; r < reps; ++r)
            for (size_t b = 0; b < bins.size(); ++b) {
                const double t = runIn(c.dir, bins[b] + "/" + c.program, c.arg.c_str(), nullptr);
                if (t >= 0.0) {
                    times[b].push_back(t);
                } else {
                    ++failures;
                    std::fprintf(stderr, "afs_bench: %s/%s %s in %s did not end with status 0\n",
                                 bins[b].c_str(), c.program.c_str(), c.arg.c_str(), c.dir.c_str());
                }
            }
        for (size_t b = 0; b < bins.size(); ++b) {
            const double med = median(times[b]);
            std::printf("%-44s %-28s %10.3f %12lld %10.2f\n", c.name.c_str(), bins[b].c_str(), med, evals,
                        evals > 0 ? 1e6 * med / static_cast<double>(evals) : 0.0);
        }
        if (bins.size() == 2) {
            std::printf("%-44s %-28s %10.3f\n", "", "ratio second / first",
                        median(times[1]) / median(times[0]));
        }
        std::fflush(stdout);
    }
    if (!keep) {
        const std::string cmd = "rm -rf '" + top + "'";
        if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "afs_bench: %s left behind\n", top.c_str());
    } else {
        std::printf("working folders kept in %s\n", top.c_str());
    }
    if (failures) std::fprintf(stderr, "afs_bench: %d runs did not end with status 0\n", failures);
    return failures ? 1 : 0;
}
