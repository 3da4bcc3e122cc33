// Default settings, the parameter check and the stop request.
#include <cmath>
#include <cstdio>

#include "nl2sol.h"

namespace {

using namespace nl2;

// Name and admissible range of each tuning parameter V(19 ... 45).
struct ParamRange {
    const char *name;
    double lo, hi;
};

constexpr ParamRange kRange[PARAMN - PARAM1 + 1] = {
    {"EPSLON", 0.001, 0.9},  {"PHMNFC", -0.99, -0.001}, {"PHMXFC", 0.001, 10.0}, {"DECFAC", 0.01, 0.8},
    {"INCFAC", 1.2, 100.0},  {"RDFCMN", 0.01, 0.8},     {"RDFCMX", 1.2, 100.0},  {"TUNER1", 0.0, 0.5},
    {"TUNER2", 0.0, 0.5},    {"TUNER3", 0.001, 1.0},    {"TUNER4", -1.0, 1.0},   {"TUNER5", MACHEP, BIG},
    {"AFCTOL", TINY, BIG},   {"RFCTOL", MACHEP, 0.1},   {"XCTOL", 0.0, 1.0},     {"XFTOL", 0.0, 1.0},
    {"LMAX0", TINY, BIG},    {"DLTFDJ", MACHEP, 1.0},   {"D0INIT", 0.0, BIG},    {"DINIT", -10.0, BIG},
    {"JTINIT", 0.0, BIG},    {"DLTFDC", MACHEP, 1.0},   {"DFAC", 0.0, 1.0},      {"RLIMIT", 1.0e10, RLIMDF},
    {"COSMIN", MACHEP, 1.0}, {"DELTA0", MACHEP, 1.0},   {"FUZZ", 1.01, 100.0},
};

// Message of a rejected setting; printed only when an output unit is set.
void reportError(int *IV, int n, int nn, int p, double *V)
{
    Arr1<int> iv{IV};
    Arr1<double> v{V};
    const int code = iv(STATUS);
    std::printf("\n");
    if (code == 16) {
        std::printf("///// BAD NN, N, OR P... NN =%5d, N =%5d, P =%5d\n", nn, n, p);
    } else if (code == 17) {
        std::printf("///// (NN,N,P) CHANGED FROM (%5d,%5d,%5d) TO (%5d,%5d,%5d).\n", iv(OLDNN), iv(OLDN),
                    iv(OLDP), nn, n, p);
    } else if (code == 18) {
        std::printf("/////  INITS... IV(25) =%4d SHOULD BE BETWEEN 0 AND 2.\n", iv(INITS));
    } else if (code >= PARAM1 && code <= PARAMN) {
        const ParamRange &r = kRange[code - PARAM1];
        std::printf("/////  %s.. V(%2d) =%11.3e SHOULD BE BETWEEN%11.3e AND%11.3e\n", r.name, code, v(code),
                    r.lo, r.hi);
    } else if (code > 86) {
        std::printf("///// JTOL(%3d) = V(%3d) =%11.3e SHOULD BE POSITIVE.\n", code - 86, code, v(code));
    }
}

// Report of the non-default (at a start) or changed settings.
void reportParameters(int *IV, bool start, int p, double *V)
{
    Arr1<int> iv{IV};
    Arr1<double> v{V};
    bool header = false;
    auto head = [&]() {
        if (!header) std::printf("\n NONDEFAULT VALUES....\n");
        header = true;
    };
    if (start && iv(INITS) != 0) {
        head();
        std::printf(" INITS..... IV(25) =%3d\n", iv(INITS));
    }
    if (iv(DTYPE) != iv(DTYPE0)) {
        head();
        std::printf(" DTYPE..... IV(16) =%3d\n", iv(DTYPE));
    }
    for (int k = PARAM1; k <= PARAMN; ++k) {
        if (v(k) != v(PARSAV + k - PARAM1)) {
            head();
            std::printf(" %-6s.. V(%2d) =%15.7e\n", kRange[k - PARAM1].name, k, v(k));
        }
    }
    if (start && v(JTINIT) <= 0.0) {
        std::printf("\n (INITIAL) JTOL ARRAY...\n");
        for (int i = 1; i <= p; ++i) std::printf(" %15.7e\n", v(JTOL1 + i - 1));
    }
    if (start && v(D0INIT) <= 0.0) {
        std::printf("\n (INITIAL) D0 ARRAY...\n");
        for (int i = 1; i <= p; ++i) std::printf(" %15.7e\n", v(d0Start(p) + i - 1));
    }
}

}  // namespace

void dfault_(int *IV, double *V)
{
    Arr1<int> iv{IV};
    Arr1<double> v{V};
    int one = 1;

    iv(STATUS) = FRESH_START;
    iv(COVPRT) = 0;
    iv(COVREQ) = 1;
    iv(DTYPE) = 1;
    iv(MXFCAL) = 750;
    iv(MXITER) = 500;
    iv(OUTLEV) = 0;
    iv(PARPRT) = 0;
    iv(PRUNIT) = imdcon_(&one);
    iv(SOLPRT) = 0;
    iv(STATPR) = 0;
    iv(X0PRT) = 0;
    iv(INITS) = 0;

    const double machep = MACHEP;
    v(AFCTOL) = 1.0e-20;
    if (machep > 1.0e-10) v(AFCTOL) = machep * machep;
    v(COSMIN) = std::fmax(1.0e-6, 100.0 * machep);
    v(DECFAC) = 0.5;
    v(DELTA0) = SQMACH;
    v(DFAC) = 0.6;
    v(DINIT) = 0.0;
    v(DLTFDC) = std::pow(machep, 1.0 / 3.0);
    v(DLTFDJ) = SQMACH;
    v(D0INIT) = 1.0;
    v(EPSLON) = 0.1;
    v(FUZZ) = 1.5;
    v(INCFAC) = 2.0;
    v(JTINIT) = 1.0e-6;
    v(LMAX0) = 100.0;
    v(PHMNFC) = -0.1;
    v(PHMXFC) = 0.1;
    v(RDFCMN) = 0.1;
    v(RDFCMX) = 4.0;
    v(RFCTOL) = std::fmax(1.0e-10, std::pow(machep, 2.0 / 3.0));
    v(RLIMIT) = RLIMDF;
    v(TUNER1) = 0.1;
    v(TUNER2) = 1.0e-4;
    v(TUNER3) = 0.75;
    v(TUNER4) = 0.5;
    v(TUNER5) = 0.75;
    v(XCTOL) = SQMACH;
    v(XFTOL) = 100.0 * machep;
}

void parchk_(int *IV, int *N, int *NN, int *P, double *V)
{
    Arr1<int> iv{IV};
    Arr1<double> v{V};
    const int n = *N, nn = *NN, p = *P;

    if (iv(STATUS) == 0) dfault_(IV, V);
    const bool start = iv(STATUS) == 12;

    if (start) {
        if (!(nn >= n && n >= p && p >= 1)) {
            iv(STATUS) = 16;
            if (iv(PRUNIT) != 0) reportError(IV, n, nn, p, V);
            return;
        }
        // Defaults into IV(21 ... 45) and V(51 ... 77): the reference values of
        // the parameter report.  IV(21) (the output unit) is the caller's.
        const int unit = iv(PRUNIT);
        dfault_(IV + 20, V + 32);
        iv(PRUNIT) = unit;
        iv(DTYPE0) = iv(KALM);  // the default DTYPE, written by the shifted call
        iv(OLDN) = n;
        iv(OLDNN) = nn;
        iv(OLDP) = p;
    } else {
        if (n != iv(OLDN) || nn != iv(OLDNN) || p != iv(OLDP)) {
            iv(STATUS) = 17;
            if (iv(PRUNIT) != 0) reportError(IV, n, nn, p, V);
            return;
        }
        if (iv(STATUS) <= 0 || iv(STATUS) > 11) {
            if (iv(PRUNIT) != 0) std::printf("\n/////  IV(1) =%5d SHOULD BE BETWEEN 0 AND 12.\n", iv(STATUS));
            iv(STATUS) = 50;
            return;
        }
    }

    int m = 0;
    if (iv(INITS) < 0 || iv(INITS) > 2) m = 18;
    for (int k = PARAM1; k <= PARAMN; ++k) {
        const ParamRange &r = kRange[k - PARAM1];
        if (!(v(k) >= r.lo && v(k) <= r.hi)) m = k;  // also rejects NaN
    }
    if (!(start && v(JTINIT) > 0.0)) {
        for (int i = 1; i <= p; ++i) {
            if (!(v(JTOL1 + i - 1) > 0.0)) m = JTOL1 + i - 1;
        }
    }
    if (m != 0) {
        iv(STATUS) = m;
        if (iv(PRUNIT) != 0) reportError(IV, n, nn, p, V);
        return;
    }

    if (iv(PRUNIT) == 0 || iv(PARPRT) == 0) return;
    reportParameters(IV, start, p, V);
    iv(DTYPE0) = iv(DTYPE);
    for (int k = PARAM1; k <= PARAMN; ++k) v(PARSAV + k - PARAM1) = v(k);
}

bool stopx_()
{
    return false;
}
