// Defaults, parameter check and machine constants of the solver.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "machdep.h"
#include "nl2sol.h"

namespace {

using namespace nl2;

// Arrays are filled with these before the defaults are written, so an entry that still holds its
// sentinel was left alone. Neither number is equal to a default expected below.
constexpr int kSentinelI = -777;
constexpr double kSentinelV = -12345.678;

TEST(MachineConstants, FixedLiteralsAndFallback)
{
    // The position in the table is the argument k. Entry 0 repeats entry 1 because k = 0 takes the
    // same fallback as the out-of-range arguments tested further down.
    const double expected[7] = {2.939e-39,
                                2.939e-39,
                                5.423964417287414e-20,
                                1.3877788e-17,
                                3.7234272132002257e-9,
                                1.3031883977384083e19,
                                1.7e38};
    for (int k = 0; k <= 6; ++k) {
        int kk = k;
        EXPECT_EQ(rmdcon_(&kk), expected[k]) << "k = " << k;
    }
    for (int k : {7, -3, 100}) EXPECT_EQ(rmdcon_(&k), 2.939e-39) << "k = " << k;
    // The roots are consistent with the values they are the roots of.
    int k1 = 1, k2 = 2, k3 = 3, k4 = 4;
    // The tolerance is far wider than rounding because the literals are not exact roots: the
    // square of constant 2 over constant 1 is about 1.001, and the square of constant 4 over
    // constant 3 about 0.999.
    EXPECT_NEAR(rmdcon_(&k2) * rmdcon_(&k2) / rmdcon_(&k1), 1.0, 2e-3);
    EXPECT_NEAR(rmdcon_(&k4) * rmdcon_(&k4) / rmdcon_(&k3), 1.0, 2e-3);

    const int ints[3] = {6, 8, 5};
    for (int k = 1; k <= 3; ++k) {
        int kk = k;
        EXPECT_EQ(imdcon_(&kk), ints[k - 1]);
    }
    // Out-of-range arguments fall back to 6, the same value that k = 1 returns.
    for (int k : {0, 4, -1}) EXPECT_EQ(imdcon_(&k), 6);
    EXPECT_FALSE(stopx_());
}

TEST(Defaults, WritesExactlyTheSettingsEntries)
{
    // N and P only size the arrays here; dfault_ receives neither of them.
    const int p = 3, n = 5;
    std::vector<int> IV(livSize(p), kSentinelI);
    std::vector<double> V(lvSize(n, p), kSentinelV);
    dfault_(IV.data(), V.data());

    // The expected array starts as all sentinels and gets just the entries that dfault_ must set,
    // so the comparison of the whole array also catches a write to any other entry, such as IV(2
    // ... 13).
    std::vector<int> ivExp(IV.size(), kSentinelI);
    auto setI = [iv = base1(ivExp.data())](int k, int val) { iv(k) = val; };
    setI(1, 12);
    setI(14, 0);
    setI(15, 1);
    setI(16, 1);
    setI(17, 750);
    setI(18, 500);
    setI(19, 0);
    setI(20, 0);
    setI(21, 6);
    for (int k = 22; k <= 25; ++k) setI(k, 0);
    for (size_t k = 0; k < IV.size(); ++k) EXPECT_EQ(IV[k], ivExp[k]) << "IV(" << k + 1 << ")";

    const double machep = 1.3877788e-17;
    const double sqmach = 3.7234272132002257e-9;
    // Entry j belongs to V(19 + j): the first is V(19) = 0.1 and the last, j = 26, is V(45) = 1.5.
    const double vExp[27] = {0.1,    -0.1,
                             0.1,    0.5,
                             2.0,    0.1,
                             4.0,    0.1,
                             1e-4,   0.75,
                             0.5,    0.75,
                             1e-20,  1e-10,
                             sqmach, 100 * machep,
                             100.0,  sqmach,
                             1.0,    0.0,
                             1e-6,   std::cbrt(machep),
                             0.6,    1.3031883977384083e19,
                             1e-6,   sqmach,
                             1.5};
    const auto v = base1(V.data());
    for (int k = 1; k <= static_cast<int>(V.size()); ++k) {
        if (k >= 19 && k <= 45) {
            // This default comes from a cube root, whose last bits may differ between ways of
            // computing it. Dividing by the expected value makes the tolerance relative, which a
            // number near 2.4e-6 needs.
            if (k == DLTFDC) EXPECT_NEAR(v(k) / vExp[k - 19], 1.0, 1e-14) << "V(" << k << ")";
            else EXPECT_EQ(v(k), vExp[k - 19]) << "V(" << k << ")";
        } else {
            EXPECT_EQ(v(k), kSentinelV) << "V(" << k << ")";
        }
    }
    // A literal check that does not depend on std::cbrt, which the expected table uses.
    EXPECT_NEAR(v(DLTFDC), 2.4037e-6, 1e-9);
}

// Arrays of a problem with N = 5, P = 3, with the defaults in place, the
// output unit off and valid JTOL entries.
// IV and V are the 1-based views of the arrays: IV(k), V(k).
struct Settings {
    int n = 5, nn = 5, p = 3;
    // The two vectors must stay declared ahead of IV and V: members are initialised in declaration
    // order, and the views are built from the vectors' data pointers.
    std::vector<int> iv;
    std::vector<double> v;
    Arr1<int> IV;
    Arr1<double> V;
    Settings() : iv(livSize(3), 0), v(lvSize(5, 3), 0.0), IV(base1(iv.data())), V(base1(v.data()))
    {
        dfault_(iv.data(), v.data());
        IV(PRUNIT) = 0;
        // dfault_ leaves the JTOL entries alone, so they would keep the 0.0 of the constructor, a
        // value the check rejects whenever it looks at them.
        for (int i = 0; i < 3; ++i) V(JTOL1 + i) = 1e-6;
    }
    // A copy would own new vectors while its views still pointed into the storage of the source
    // object.
    Settings(const Settings &) = delete;
    Settings &operator=(const Settings &) = delete;
    int check()
    {
        // The outcome replaces IV(1) in place: 12 for an accepted start, otherwise an error code,
        // which for a bad V entry is its subscript.
        parchk_(iv.data(), &n, &nn, &p, v.data());
        return IV(STATUS);
    }
    // A run that has started (sizes recorded) and stopped with code `code`.
    void continuing(int code)
    {
        // The first check is what records N, NN and P, so a case that changes a size must do so
        // after this call; a change made earlier would be recorded as the starting size. A failed
        // ASSERT returns from this helper but not from its caller.
        ASSERT_EQ(check(), 12);
        IV(STATUS) = code;
    }
};

struct Bound {
    // Subscript in V, which is also the status expected when that entry is out of range.
    int k;
    double lo, hi;
};
// The limits must match those of the check to the last bit, since the test steps one double past
// them. Several are the machine constants tested above, such as 1.3877788e-17 and 1.7e38.
const Bound kBounds[] = {
    {19, 0.001, 0.9},
    {20, -0.99, -0.001},
    {21, 0.001, 10},
    {22, 0.01, 0.8},
    {23, 1.2, 100},
    {24, 0.01, 0.8},
    {25, 1.2, 100},
    {26, 0, 0.5},
    {27, 0, 0.5},
    {28, 0.001, 1},
    {29, -1, 1},
    {30, 1.3877788e-17, 1.7e38},
    {31, 2.939e-39, 1.7e38},
    {32, 1.3877788e-17, 0.1},
    {33, 0, 1},
    {34, 0, 1},
    {35, 2.939e-39, 1.7e38},
    {36, 1.3877788e-17, 1},
    {37, 0, 1.7e38},
    {38, -10, 1.7e38},
    {39, 0, 1.7e38},
    {40, 1.3877788e-17, 1},
    {41, 0, 1},
    {42, 1e10, 1.3031883977384083e19},
    {43, 1.3877788e-17, 1},
    {44, 1.3877788e-17, 1},
    {45, 1.01, 100},
};

TEST(ParameterCheck, EveryRangeBoundInclusiveAndNaNRejected)
{
    const double inf = std::numeric_limits<double>::infinity();
    for (const Bound &b : kBounds) {
        for (double good : {b.lo, b.hi}) {
            Settings s;
            s.V(b.k) = good;
            EXPECT_EQ(s.check(), 12) << "V(" << b.k << ") = " << good;
        }
        // The nearest doubles outside the range show that the limits are exact. NaN needs its own
        // case because it compares false with everything, so a test of the form x < lo or x > hi
        // would let it through.
        for (double bad : {std::nextafter(b.lo, -inf), std::nextafter(b.hi, inf),
                           std::numeric_limits<double>::quiet_NaN()}) {
            Settings s;
            s.V(b.k) = bad;
            EXPECT_EQ(s.check(), b.k) << "V(" << b.k << ") = " << bad;
        }
    }
}

TEST(ParameterCheck, ErrorCodes)
{
    struct Case {
        const char *what;
        // A plain function pointer is enough because the lambdas capture nothing; they act on the
        // Settings passed in.
        void (*setup)(Settings &);
        int code;
    };
    const Case cases[] = {
        {"defaults", [](Settings &) {}, 12},
        {"two offenders: larger subscript",
         [](Settings &s) {
             s.V(EPSLON) = 5.0;
             s.V(COSMIN) = 2.0;
         },
         COSMIN},
        {"INITS 3", [](Settings &s) { s.IV(INITS) = 3; }, 18},
        {"INITS -1", [](Settings &s) { s.IV(INITS) = -1; }, 18},
        {"INITS 2 accepted", [](Settings &s) { s.IV(INITS) = 2; }, 12},
        {"INITS and a parameter",
         [](Settings &s) {
             // The bad INITS alone would give 18, but the offending parameter decides the code.
             s.IV(INITS) = 7;
             s.V(FUZZ) = 1.0;
         },
         FUZZ},
        {"JTOL ignored at a start when JTINIT > 0", [](Settings &s) { s.V(JTOL1 + 1) = 0.0; }, 12},
        {"JTOL checked at a start when JTINIT = 0",
         [](Settings &s) {
             // A JTINIT of 0 makes the check read the JTOL entries at a start. JTOL1 is 87, so the
             // zero in the second entry is reported as 88.
             s.V(JTINIT) = 0.0;
             s.V(JTOL1) = 1.0;
             s.V(JTOL1 + 1) = 0.0;
             s.V(JTOL1 + 2) = 1.0;
         },
         88},
        {"JTOL NaN and a later non-positive one",
         [](Settings &s) {
             s.V(JTINIT) = 0.0;
             s.V(JTOL1) = std::nan("");
             s.V(JTOL1 + 1) = 1.0;
             s.V(JTOL1 + 2) = -1.0;
         },
         89},
        {"JTOL beats a parameter",
         [](Settings &s) {
             s.V(JTINIT) = 0.0;
             s.V(JTOL1) = 0.0;
             s.V(JTOL1 + 1) = s.V(JTOL1 + 2) = 1.0;
             s.V(FUZZ) = 1000.0;
         },
         87},
        {"N < P",
         [](Settings &s) {
             // NN is lowered together with N so that NN >= N still holds and N < P is the one
             // violation.
             s.n = 2;
             s.nn = 2;
         },
         16},
        {"NN < N", [](Settings &s) { s.nn = 4; }, 16},
        {"P = 0", [](Settings &s) { s.p = 0; }, 16},
        {"N = P",
         [](Settings &s) {
             s.n = 3;
             s.nn = 3;
         },
         12},
        {"continuation: N changed",
         [](Settings &s) {
             s.continuing(4);
             s.n = 6;
             s.nn = 6;
         },
         17},
        {"continuation: P changed",
         [](Settings &s) {
             // P = 2 would be acceptable at a start with N = 5; the code 17 comes purely from the
             // mismatch with the recorded P = 3.
             s.continuing(4);
             s.p = 2;
         },
         17},
        {"continuation: code 13", [](Settings &s) { s.continuing(13); }, 50},
        {"continuation: code 14", [](Settings &s) { s.continuing(14); }, 50},
        {"continuation: code 15", [](Settings &s) { s.continuing(15); }, 50},
        {"continuation: code -1", [](Settings &s) { s.continuing(-1); }, 50},
        {"continuation: code 6 kept", [](Settings &s) { s.continuing(6); }, 6},
        {"continuation: code 11 kept", [](Settings &s) { s.continuing(11); }, 11},
        {"continuation: JTOL always checked",
         [](Settings &s) {
             // JTINIT keeps its positive default here. The same zero entry is accepted at a start,
             // as an earlier case shows, but not in a continuation.
             s.continuing(3);
             s.V(JTOL1) = 1.0;
             s.V(JTOL1 + 1) = 0.0;
             s.V(JTOL1 + 2) = 1.0;
         },
         88},
        {"continuation: parameter checked",
         [](Settings &s) {
             s.continuing(5);
             for (int i = 0; i < 3; ++i) s.V(JTOL1 + i) = 1e-6;
             s.V(RLIMIT) = 1.0;
         },
         RLIMIT},
    };
    for (const Case &c : cases) {
        // A fresh object for each case keeps recorded sizes and altered entries from leaking into
        // the next one.
        Settings s;
        c.setup(s);
        EXPECT_EQ(s.check(), c.code) << c.what;
    }
}

TEST(ParameterCheck, StartRecordsSizesAndReferenceDefaults)
{
    Settings s;
    s.IV(PRUNIT) = 0;
    s.IV(SOLPRT) = 1;  // IV(22 ... 33) are not touched by the check
    s.IV(DTYPE) = 0;
    // A valid value other than the default, so the checks below can tell the caller's setting from
    // the saved default.
    s.V(EPSLON) = 0.2;
    ASSERT_EQ(s.check(), 12);
    EXPECT_EQ(s.IV(OLDN), 5);
    EXPECT_EQ(s.IV(OLDNN), 5);
    EXPECT_EQ(s.IV(OLDP), 3);
    EXPECT_EQ(s.IV(PRUNIT), 0);
    EXPECT_EQ(s.IV(SOLPRT), 1);
    EXPECT_EQ(s.IV(DTYPE0), 1);  // the default DTYPE, not the caller's 0
    EXPECT_EQ(s.IV(DTYPE), 0);
    // V(51 ... 77) hold the default values of V(19 ... 45).
    std::vector<int> IVd(livSize(3));
    std::vector<double> Vd(lvSize(5, 3));
    dfault_(IVd.data(), Vd.data());
    const auto vd = base1(Vd.data());
    // The saved copy sits 32 places higher: V(19) is compared with V(51), V(45) with V(77).
    for (int k = PARAM1; k <= PARAMN; ++k) EXPECT_EQ(s.V(PARSAV + k - PARAM1), vd(k));
    EXPECT_EQ(s.V(EPSLON), 0.2);
}

TEST(ParameterCheck, StatusZeroEqualsDefaultsThenTwelve)
{
    const int p = 3;
    int n = 5, nn = 5, pp = p;
    std::vector<int> IV0(livSize(p), kSentinelI), IV12(livSize(p), kSentinelI);
    std::vector<double> V0(lvSize(5, p), kSentinelV), V12(lvSize(5, p), kSentinelV);
    // With status 0 parchk_ must fill in the defaults itself; the second pair of arrays gets them
    // from an explicit dfault_ call. Equal sentinels in both pairs make untouched entries
    // comparable too.
    base1(IV0.data())(STATUS) = 0;
    parchk_(IV0.data(), &n, &nn, &pp, V0.data());
    dfault_(IV12.data(), V12.data());
    parchk_(IV12.data(), &n, &nn, &pp, V12.data());
    EXPECT_EQ(IV0, IV12);
    for (size_t k = 0; k < V0.size(); ++k) EXPECT_EQ(V0[k], V12[k]) << k;
}

TEST(ParameterCheck, PrintedMessagesWithAnOutputUnit)
{
    struct Case {
        void (*setup)(Settings &);
        const char *text;
    };
    const Case cases[] = {
        {[](Settings &s) { s.V(PHMNFC) = 0.5; }, "/////  PHMNFC.. V(20) ="},
        {[](Settings &s) { s.p = 9; }, "///// BAD NN, N, OR P... NN ="},
        {[](Settings &s) { s.IV(INITS) = 4; }, "/////  INITS... IV(25) =   4 SHOULD BE BETWEEN 0 AND 2."},
        {[](Settings &s) {
             s.V(JTINIT) = 0.0;
             s.V(JTOL1) = -2.0;
             s.V(JTOL1 + 1) = s.V(JTOL1 + 2) = 1.0;
         },
         "///// JTOL(  1) = V( 87) ="},
        {[](Settings &s) {
             s.continuing(14);
             s.IV(PRUNIT) = 6;
         },
         "/////  IV(1) =   14 SHOULD BE BETWEEN 0 AND 12."},
        {[](Settings &s) {
             s.continuing(4);
             s.IV(PRUNIT) = 6;
             // NN stays 5, so N = 7 also breaks NN >= N, yet the message about changed sizes is
             // the one expected. The printed order is NN, N, P, unlike the argument order of
             // parchk_.
             s.n = 7;
         },
         "///// (NN,N,P) CHANGED FROM (    5,    5,    3) TO (    5,    7,    3)."},
        {[](Settings &s) {
             s.IV(PARPRT) = 1;
             // This value is valid but not the default, so the name appears because PARPRT asks
             // for it and not because of an error.
             s.V(FUZZ) = 2.0;
         },
         "FUZZ"},
    };
    for (const Case &c : cases) {
        Settings s;
        // The constructor switched the output unit off, so it is turned on again before the setup
        // runs.
        s.IV(PRUNIT) = 6;
        c.setup(s);
        // Capturing starts after the setup, so anything printed by the first check inside
        // continuing() cannot satisfy the search.
        testing::internal::CaptureStdout();
        s.check();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(c.text), std::string::npos) << out;
    }
    // Without an output unit nothing is printed, whatever the outcome.
    Settings quiet;
    // One non-default value and one rejected value together cover both reasons for printing; the
    // status must still report the rejected one.
    quiet.IV(PARPRT) = 1;
    quiet.V(FUZZ) = 2.0;
    quiet.V(EPSLON) = 7.0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(quiet.check(), EPSLON);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
