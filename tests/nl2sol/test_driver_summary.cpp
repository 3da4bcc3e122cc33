// The printed summary: silent while IV(21) = 0, and with an output unit the
// closing message of each return code and the covariance lines.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "driver_test_util.h"

namespace {

using namespace dtest;
using namespace nl2;

// Standard output of fn, run in a child process.
std::string captureStdout(const std::function<void()> &fn)
{
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    // Text still buffered here would be copied into the child by fork and turn up in the captured
    // output.
    fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 1);
        fn();
        fflush(stdout);
        // _exit skips the stdio flush and the exit handlers inherited from the test program, hence
        // the explicit flush before it.
        _exit(0);
    }
    // While the parent holds a write end open, read never reports end of file and the loop below
    // would not finish.
    close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t k;
    while ((k = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(k));
    close(fds[0]);
    int status = 0;
    // Waiting comes after the pipe is drained: a child that fills the pipe blocks until someone
    // reads, so waiting first could hang both processes.
    waitpid(pid, &status, 0);
    return out;
}

// The residuals are finite, so the rejection comes from *nf = 0 alone, the solver's signal that x
// cannot be evaluated.
void rejectAll(int *, int *, double *, int *nf, double *r, int *, double *, ufparmFunction)
{
    r[0] = r[1] = 1.0;
    *nf = 0;
}
void failJ(int *, int *, double *, int *nf, double *, int *, double *, ufparmFunction)
{
    *nf = 0;
}

TEST(Summary, SilentWithoutOutputUnit)
{
    // All four print switches are on, so the silence has to come from the output unit.
    const std::string out = captureStdout([] {
        Solve s("Rosenbrock");
        s.IV(COVPRT) = 1;
        s.IV(SOLPRT) = 1;
        s.IV(STATPR) = 1;
        s.IV(OUTLEV) = 1;
        s.sno();
    });
    EXPECT_EQ(out, "");
}

TEST(Summary, ClosingMessageOfEachCode)
{
    // run receives a fresh Rosenbrock problem that already prints to unit 6, and adds only what
    // leads to its own return code.
    struct Case {
        const char *text;
        std::function<void(Solve &)> run;
    };
    const Case cases[] = {
        {"\n ***** X-CONVERGENCE *****\n",
         [](Solve &s) {
             s.sno();
             EXPECT_EQ(s.code(), 3);
         }},
        {"\n ***** ABSOLUTE FUNCTION CONVERGENCE *****\n",
         [](Solve &s) {
             s.sol();
             EXPECT_EQ(s.code(), 6);
         }},
        {"\n ***** FUNCTION EVALUATION LIMIT *****\n",
         [](Solve &s) {
             s.IV(MXFCAL) = 3;
             s.sno();
         }},
        {"\n ***** ITERATION LIMIT *****\n",
         [](Solve &s) {
             s.IV(MXITER) = 2;
             s.sno();
         }},
        {"\n ***** INITIAL SUM OF SQUARES OVERFLOWS *****\n",
         [](Solve &s) {
             // Called directly, to put rejectAll in place of the problem's own residual function.
             nl2sno_(&s.n, &s.p, s.x.data(), rejectAll, s.iv.data(), s.v.data(), s.ui, nullptr, dummy);
         }},
        {"\n ***** J COULD NOT BE COMPUTED *****\n",
         [](Solve &s) {
             nl2sol_(&s.n, &s.p, s.x.data(), calcr, failJ, s.iv.data(), s.v.data(), s.ui, nullptr, dummy);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const std::string out = captureStdout([&] {
            Solve s("Rosenbrock");
            s.IV(PRUNIT) = 6;
            c.run(s);
        });
        EXPECT_NE(out.find(c.text), std::string::npos) << out;
    }
}

// r = (x1, x2, 1 + x1^2 - x2^2): at 0, J has full rank and is orthogonal to
// R, so the gradient vanishes, while the Hessian of F is diag(3, -1).
void saddleR(int *, int *, double *x, int *, double *r, int *, double *, ufparmFunction)
{
    // Half the sum of squares expands to 0.5 + 1.5 x1^2 - 0.5 x2^2 plus fourth-order terms, which
    // gives the value 0.5 and the second derivatives 3 and -1 at 0.
    r[0] = x[0];
    r[1] = x[1];
    r[2] = 1.0 + x[0] * x[0] - x[1] * x[1];
}
void saddleJ(int *, int *, double *x, int *, double *J, int *, double *, ufparmFunction)
{
    // Stored by columns: J[0..2] belongs to x1, J[3..5] to x2. At 0 they are (1,0,0) and (0,1,0),
    // while R is (0,0,1).
    J[0] = 1.0;
    J[1] = 0.0;
    J[2] = 2.0 * x[0];
    J[3] = 0.0;
    J[4] = 1.0;
    J[5] = -2.0 * x[1];
}

TEST(Summary, CovarianceLines)
{
    // Computed: the matrix is printed.
    std::string out = captureStdout([] {
        Solve s("Bard");
        s.IV(PRUNIT) = 6;
        s.IV(COVPRT) = 1;
        s.sno();
    });
    // Both failure lines tested below contain this run of plus signs, so its absence rules them
    // out.
    EXPECT_EQ(out.find("++++++"), std::string::npos) << out;
    EXPECT_NE(out.find("COVARIANCE"), std::string::npos) << out;

    out = captureStdout([] {
        Solve s("Bard");
        s.IV(PRUNIT) = 6;
        s.IV(COVPRT) = 1;
        s.IV(COVREQ) = 0;
        s.IV(MXITER) = 1;
        s.sol();
    });
    EXPECT_NE(out.find("\n ++++++ COVARIANCE MATRIX NOT COMPUTED ++++++\n"), std::string::npos) << out;

    // Not computable: the function-value Hessian at a saddle is indefinite;
    // the run's return code stays.
    out = captureStdout([] {
        int n = 3, p = 2;
        std::vector<int> iv(livSize(p), 0);
        std::vector<double> v(lvSize(n, p), 0.0);
        std::vector<double> x = {0.0, 0.0};
        dfault_(iv.data(), v.data());
        nl2::base1(iv.data())(COVPRT) = 1;
        // Requests the Hessian from function values, even though nl2sol_ has a Jacobian.
        nl2::base1(iv.data())(COVREQ) = -1;
        nl2sol_(&n, &p, x.data(), saddleR, saddleJ, iv.data(), v.data(), nullptr, nullptr, dummy);
        EXPECT_EQ(iv[0], 5);
        EXPECT_EQ(nl2::base1(iv.data())(COVMAT), -1);
        // p (p + 3) / 2 = 2 * 5 / 2 = 5 evaluations, spent although the result is unusable.
        EXPECT_EQ(nl2::base1(iv.data())(NFCOV), 5);
        EXPECT_EQ(nl2::base1(v.data())(F), 0.5);
        // The zero gradient leaves no step to take, so x stays exactly at the start.
        EXPECT_EQ(x[0], 0.0);
        EXPECT_EQ(x[1], 0.0);
    });
    EXPECT_NE(out.find("\n ++++++ INDEFINITE COVARIANCE MATRIX ++++++\n"), std::string::npos) << out;
}

}  // namespace
