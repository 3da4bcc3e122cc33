// The shared parameter checks: the rules of each program select the lines,
// the program's log prefix leads each of them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ParameterChecks.h"

namespace {

// The third member is the prefix that starts each expected line. The two constants differ only
// there, so "%" against "%%" shows that the prefix comes from the files passed in and not from the
// check itself.
const programFiles onePercent = {"p", "log", "%", "r"};
const programFiles twoPercent = {"p", "log", "%%", "r"};

// afscompute's rules for a polygon mode and the slice's.
const parameterRules polygonRules = {1, 1, "", 1};
// The third member is a note placed between "is not valid" and the full stop of the components
// line; polygonRules leaves it empty.
const parameterRules sliceRules = {1, 1, ", it must be 4", 1};

// One call of the checks and the whole text it must return, where an empty expected text means
// that nothing was found. The rules are held by value, so a case can use a set altered inside the
// test.
struct checkCase {
    const char *what;
    const programFiles *files;
    parameterRules rules;
    int k, n, s, maxedges;
    double boundprec;
    const char *expected;
};

}  // namespace

TEST(ParameterChecks, RulesSelectTheLinesAndThePrefixLeadsThem)
{
    // With componentsValid at 0 the line appears although s = 3 passes under polygonRules: the
    // caller's flag decides, not the number.
    parameterRules noComponents = sliceRules;
    noComponents.componentsValid = 0;
    // minSize 0 lets k = n = 0 pass, and pointTests 0 leaves out the solver array limit, so the
    // parameter vector case gets its own line.
    parameterRules noPointTests = polygonRules;
    noPointTests.minSize = 0;
    noPointTests.pointTests = 0;
    // Problems of single values are listed in a fixed order: spectra, channels, edges, precision.
    // The size limits are reported only when none of those was found, as the last case shows with
    // the sizes of the solver array case. Both residual counts fit 4k + 3n + 16 for s = 4:
    // 24000000 + 3 + 16 = 24000019 and 4 + 27000000 + 16 = 27000020.
    const checkCase cases[] = {
        {"fine", &onePercent, polygonRules, 10, 20, 3, 100, 1e-3, ""},
        {"sizes, edges and precision together", &onePercent, polygonRules, 0, 20000000, 3, 2000000, 0.0,
         "% Warning: The number of spectra (0) is not valid.\n"
         "% Warning: The number of channels (20000000) is too large.\n"
         "% Warning: The maximal number of edges (2000000) is too large.\n"
         "% Warning: The boundary precision (0.000000e+00) is not valid.\n"},
        {"no smallest size without point tests", &onePercent, noPointTests, 0, 0, 2, 3, 1e-3, ""},
        {"components with the program's note", &twoPercent, noComponents, 5, 5, 3, 3, 1e-3,
         "%% Warning: The number of components (3) is not valid, it must be 4.\n"},
        {"too many components", &onePercent, noPointTests, 5, 5, 101, 3, 1e-3,
         "% Warning: The number of components (101) is too large.\n"},
        // 6e6 spectra, 4 components: 24000019 residuals and 9 unknowns need
        // 93 + 12 * 24000019 + 270 entries, more than 2^28.
        {"solver array", &onePercent, polygonRules, 6000000, 1, 4, 3, 1e-3,
         "% Warning: The point tests for 6000000 spectra, 1 channels and 4 components need a solver array of "
         "288000591 entries, more than the limit of 268435456.\n"},
        {"solver array, slice prefix", &twoPercent, sliceRules, 6000000, 1, 4, 3, 1e-3,
         "%% Warning: The point tests for 6000000 spectra, 1 channels and 4 components need a solver array "
         "of "
         "288000591 entries, more than the limit of 268435456.\n"},
        // 27000020 residuals: 93 + 12 * 27000020 + 270 entries.
        {"solver array, more channels", &onePercent, polygonRules, 1, 9000000, 4, 3, 1e-3,
         "% Warning: The point tests for 1 spectra, 9000000 channels and 4 components need a solver array of "
         "324000603 entries, more than the limit of 268435456.\n"},
        // (1 + 3e6) 100 + 10 entries of the parameter vector exceed 2^28
        // without any point test.
        {"parameter vector", &onePercent, noPointTests, 1, 3000000, 100, 3, 1e-3,
         "% Warning: The parameter vector for 1 spectra, 3000000 channels and 100 components would hold "
         "300000110 entries, more than the limit of 268435456.\n"},
        {"first problems hide the size", &onePercent, polygonRules, 6000000, 1, 4, 3, -1.0,
         "% Warning: The boundary precision (-1.000000e+00) is not valid.\n"},
    };
    // The full text is compared, so a missing, extra or reordered line fails too. Of the real
    // parameters only boundprec varies; the other four keep values that the first case shows to be
    // accepted.
    for (const checkCase &c : cases)
        EXPECT_EQ(c.expected, parameterProblems(*c.files, c.rules, c.k, c.n, c.s, c.maxedges,
                                                realParameters{1e-10, 1e-3, c.boundprec, -1e-12, -1e-12}))
            << c.what;
}

// The two precisions must be above zero, while the stopping criterion and both tolerances need
// only be finite and may have either sign.
TEST(ParameterChecks, RealParametersMustBeFiniteAndPrecisionsPositive)
{
    const double inf = INFINITY, nan = NAN;
    // The initialisers follow the member order funcprec, stopcrit, boundprec, negC, negA. The case
    // with four bad values also fixes the order of their lines.
    const struct {
        realParameters reals;
        const char *expected;
    } cases[] = {
        {{1e-10, 1e-3, 1e-3, -1e-12, -1e-12}, ""},
        // Large finite values, zero tolerances and a negative stopping
        // criterion still describe a run.
        {{1e300, 1e300, 1e300, 0.0, 0.0}, ""},
        {{1e-300, -1.0, 1e-300, -1e300, 1e300}, ""},
        {{nan, inf, 1e-3, -inf, nan},
         "% Warning: The function precision (nan) is not valid.\n"
         "% Warning: The stopping criterion (inf) is not valid.\n"
         "% Warning: The tolerance of negative entries in C (-inf) is not valid.\n"
         "% Warning: The tolerance of negative entries in A (nan) is not valid.\n"},
        {{inf, 1e-3, 1e-3, -1e-12, -1e-12}, "% Warning: The function precision (inf) is not valid.\n"},
        {{0.0, 1e-3, 1e-3, -1e-12, -1e-12},
         "% Warning: The function precision (0.000000e+00) is not valid.\n"},
        {{-1e-10, 1e-3, 1e-3, -1e-12, -1e-12},
         "% Warning: The function precision (-1.000000e-10) is not valid.\n"},
        // Ten times the function precision must stay finite.
        {{1e301, 1e-3, 1e-3, -1e-12, -1e-12},
         "% Warning: The function precision (1.000000e+301) is not valid.\n"},
        {{1e-10, 1e-3, nan, -1e-12, -1e-12}, "% Warning: The boundary precision (nan) is not valid.\n"},
    };
    // Sizes and rules are those of the "fine" case above, so a reported line can only come from
    // the real parameters.
    for (const auto &c : cases)
        EXPECT_EQ(c.expected, parameterProblems(onePercent, polygonRules, 10, 20, 3, 100, c.reals))
            << c.reals.funcprec << " " << c.reals.stopcrit << " " << c.reals.negC << " " << c.reals.negA;
}

TEST(ParameterChecks, FormattedHasNoLengthLimit)
{
    // The result has 1 + 3000 + 3 = 3004 characters. The "> 7" behind the long argument shows that
    // the text after it is kept as well.
    const std::string wide(3000, 'x');
    EXPECT_EQ("<" + wide + "> 7", formatted("<%s> %d", wide.c_str(), 7));
}
