// Normal variates and permutations, with scripted and counted generators.
#include <gtest/gtest.h>

#include "mathtools.h"
#include "scripted_generator.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

static_assert(RAND_MAX == 2147483647, "the scripted values below assume glibc's RAND_MAX");

// Uniform value as randn forms it (single precision).
double uniformOf(int r)
{
    return static_cast<float>(r) / static_cast<float>(RAND_MAX);
}
double normalCdf(double x)
{
    return 0.5 * std::erfc(-x / std::sqrt(2.0));
}

TEST(Randn, ScriptedDrawsGiveNormalQuantiles)
{
    {
        ScriptedGenerator g({1 << 30});  // u = 0.5 exactly: first step is 0
        EXPECT_EQ(randn(), 0.0);
        EXPECT_EQ(ScriptedGenerator::draws(), 1u);
    }
    {
        ScriptedGenerator g({static_cast<int>(0.975 * 2147483648.0)});
        EXPECT_NEAR(randn(), 1.959964, 1e-5);
    }
    {
        ScriptedGenerator g({0});  // u = 0: Newton walks down until erf rounds to -1
        const double x = randn();
        EXPECT_TRUE(std::isfinite(x));
        EXPECT_LT(x, -8.0);
        EXPECT_EQ(ScriptedGenerator::draws(), 1u);
    }
    {
        ScriptedGenerator g({RAND_MAX});  // u = 1 in single precision
        const double x = randn();
        EXPECT_TRUE(std::isfinite(x));
        EXPECT_GT(x, 8.0);
    }
    // u is formed in single precision: 2^30 + 64 rounds (to even) to 2^30,
    // so u = 0.5 exactly and the result is 0; 2^30 + 65 rounds up to
    // 2^30 + 128, u = 0.5 + 2^-24, whose normal quantile is 1.4940668789333167e-7
    // (one Newton step, applied before the loop ends). A uniform value formed
    // in double would give about 7.5e-8 and 7.6e-8.
    {
        ScriptedGenerator g({(1 << 30) + 64});
        EXPECT_EQ(randn(), 0.0);
    }
    {
        ScriptedGenerator g({(1 << 30) + 65});
        EXPECT_NEAR(randn(), 1.4940668789333167e-7, 1e-20);
    }
    // Independent truth: the distribution function at the result is u.
    for (int r : {1000000, 123456789, 700000000, 1500000000, 2100000000}) {
        ScriptedGenerator g({r});
        const double x = randn();
        EXPECT_NEAR(normalCdf(x), uniformOf(r), 1e-7) << r;
    }
}

TEST(Randn, OneDrawPerVariateAndStandardMoments)
{
    std::srand(12345);
    CountingGenerator count;
    const int n = 20000;
    double sum = 0, sq = 0;
    for (int i = 0; i < n; ++i) {
        const double x = randn();
        sum += x;
        sq += x * x;
    }
    EXPECT_EQ(CountingGenerator::draws(), n);
    EXPECT_NEAR(sum / n, 0.0, 0.05);
    EXPECT_NEAR(sq / n, 1.0, 0.05);
}

std::vector<int> permI(std::vector<int> v, std::vector<int> script)
{
    ScriptedGenerator g(std::move(script));
    RandPermI(v.data(), static_cast<int>(v.size()));
    return v;
}

TEST(RandPerm, ScriptedIndexRule)
{
    // RAND_MAX every time: k = i, the order is kept.
    EXPECT_EQ(permI({10, 20, 30, 40}, {RAND_MAX}), (std::vector<int>{10, 20, 30, 40}));
    // 0 every time: k = 0.
    EXPECT_EQ(permI({10, 20, 30, 40}, {0}), (std::vector<int>{20, 30, 40, 10}));
    // r = RAND_MAX/2: k = round(i * 0.49999999977) = 1, 1, 0, 0 for i = 3 .. 0,
    // which needs r*i in double (in int it overflows from i = 1 on).
    EXPECT_EQ(permI({10, 20, 30, 40}, {RAND_MAX / 2}), (std::vector<int>{30, 10, 40, 20}));
    // r = RAND_MAX - 1 with i = 3: round(2.9999999986) = 3.
    EXPECT_EQ(permI({10, 20, 30, 40}, {RAND_MAX - 1, 0}), (std::vector<int>{20, 30, 10, 40}));
}

TEST(RandPerm, DrawCountsAndSmallSizes)
{
    {
        ScriptedGenerator g({0});
        int one[] = {7};
        RandPermI(one, 1);
        EXPECT_EQ(one[0], 7);
        EXPECT_EQ(ScriptedGenerator::draws(), 1u);
    }
    {
        ScriptedGenerator g({0});
        RandPermI(nullptr, 0);
        RandPermD(nullptr, 0);
        EXPECT_EQ(ScriptedGenerator::draws(), 0u);
    }
    std::srand(99);
    CountingGenerator count;
    std::vector<int> v(32);
    for (int i = 0; i < 32; ++i) v[i] = i;
    RandPermI(v.data(), 32);
    EXPECT_EQ(CountingGenerator::draws(), 32);
    std::vector<int> s = v;
    std::sort(s.begin(), s.end());
    for (int i = 0; i < 32; ++i) EXPECT_EQ(s[i], i);
}

TEST(RandPerm, DoublesFollowTheSameRearrangement)
{
    const std::vector<int> script = {RAND_MAX / 3, 5, RAND_MAX - 7, 1 << 29, 77, RAND_MAX};
    std::vector<int> vi = {10, 20, 30, 40, 50, 60};
    std::vector<double> vd = {10, 20, 30, 40, 50, 60};
    {
        ScriptedGenerator g(script);
        RandPermI(vi.data(), 6);
    }
    {
        ScriptedGenerator g(script);
        RandPermD(vd.data(), 6);
    }
    for (int i = 0; i < 6; ++i) EXPECT_EQ(vd[i], vi[i]);
    std::vector<int> s = vi;
    std::sort(s.begin(), s.end());
    EXPECT_EQ(s, (std::vector<int>{10, 20, 30, 40, 50, 60}));
}

TEST(RandPerm, EveryOrderOfThreeOccurs)
{
    std::srand(4242);
    std::vector<std::vector<int>> seen;
    for (int t = 0; t < 400; ++t) {
        std::vector<int> v = {10, 20, 30};
        RandPermI(v.data(), 3);
        if (std::find(seen.begin(), seen.end(), v) == seen.end()) seen.push_back(v);
    }
    EXPECT_EQ(seen.size(), 6u);
}

}  // namespace
