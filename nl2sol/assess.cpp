// Step assessment and convergence tests.
//
// Called after every trial point (and after the LMAX0 step of the singular-
// convergence test).  Compares the actual with the predicted reduction,
// decides about the step and the radius, keeps the best step of the
// iteration and runs the convergence tests; the decision goes to IV(3).
#include <cmath>

#include "nl2sol.h"

void assess_(double *D, int *IV, int *P, double *STEP, double *STLSTG, double *V, double *X, double *X0)
{
    using namespace nl2;
    Arr1<int> iv{IV};
    Arr1<double> v{V};
    const int p = *P;

    int &irc = iv(IRC);
    int &stage = iv(STAGE);
    int &radinc = iv(RADINC);
    int &xirc = iv(XIRC);
    int &model = iv(MODEL);
    const int stglim = iv(STGLIM);
    double &f = v(F);
    double &f0 = v(F0);
    double &fdif = v(FDIF);
    double &preduc = v(PREDUC);
    double &nreduc = v(NREDUC);
    double &gtstep = v(GTSTEP);
    double &dstnrm = v(DSTNRM);
    double &dstsav = v(DSTSAV);
    double &flstgd = v(FLSTGD);
    double &plstgd = v(PLSTGD);
    double &gtslst = v(GTSLST);
    double &radfac = v(RADFAC);
    double &reldx = v(RELDX);

    int nfc = iv(NFCALL);
    iv(SWITCH) = 0;
    iv(RESTOR) = 0;
    double rfac1 = 1.0;
    bool goodx = true;
    double emax = 0.0, reldx1 = 0.0, t = 0.0;
    int i = 0;
    const bool toobig = iv(TOOBIG) != 0;

    if (irc < IRC_RETRY || irc > IRC_FALSE_CONV) {
        irc = IRC_BAD;
        return;
    }

    switch (irc) {
    case IRC_GOOD:
    case IRC_ACCEPT:
        goto first_trial;
    case IRC_RETRY:
        goto retry;
    case IRC_POOR:
        goto poor;
    case IRC_RECOMPUTE:
        goto stage_test;
    case IRC_LMAX0:
        goto lmax0_done;
    case IRC_FALSE_CONV:
        goto false_conv;
    default:  // IRC_CONV + X_CONV ... SINGULAR_CONV: resumed after convergence
        irc = xirc;
        if (dstsav < 0.0) irc = IRC_FALSE_CONV;
        goto conv_tests;
    }

first_trial:
    stage = 1;
    radinc = 0;
    flstgd = f0;
    if (!toobig) goto measure;
    stage = -1;
    xirc = irc;
    goto oversize;

retry:
    // A smaller radius tried with the model of the last good step.
    if (model == iv(MLSTGD)) {
        stage = stglim;
        radinc = -1;
        goto measure;
    }
    // fall through: as a poor step

poor:
    stage += 1;

stage_test:
    if (stage > 0) {
        if (!toobig) goto loser_test;
        if (radinc > 0) goto restore_test;  // an enlarged step proved too big
        stage = -stage;
        xirc = irc;
        goto oversize;
    }
    // An oversize step is being recomputed.
    if (toobig) goto oversize;
    stage = -stage;
    switch (xirc) {
    case IRC_RETRY:
        goto retry;
    case IRC_POOR:
        goto poor;
    case IRC_GOOD:
    case IRC_ACCEPT:
        goto measure;
    default:
        goto loser_test;
    }

oversize:
    radfac = v(DECFAC);
    radinc -= 1;
    irc = IRC_RECOMPUTE;
    return;

loser_test:
    if (f < flstgd) goto measure;
    // The new step is worse than the last good one.
    if (model != iv(MLSTGD)) {
        model = iv(MLSTGD);
        iv(SWITCH) = 1;
    }

restore_test:
    if (flstgd < f0) {
        // An earlier step of this iteration decreased F: go back to it.
        iv(RESTOR) = 1;
        f = flstgd;
        preduc = plstgd;
        gtstep = gtslst;
        if (iv(SWITCH) == 0) rfac1 = dstnrm / dstsav;
        dstnrm = dstsav;
        nfc = iv(NFGCAL);
        goodx = false;
    }
    goto measure;

lmax0_done:
    // The LMAX0 step has been computed; its predicted reduction decides.
    gtstep = gtslst;
    dstnrm = std::fabs(dstsav);
    for (i = 0; i < p; ++i) STEP[i] = STLSTG[i];
    irc = xirc;
    if (dstsav <= 0.0) irc = IRC_FALSE_CONV;
    nreduc = -preduc;
    preduc = plstgd;
    emax = v(RFCTOL) * std::fabs(f0);
    goto singular_test;

measure:
    reldx1 = reldst_(P, D, X, X0);
    if (!goodx) {
        for (i = 0; i < p; ++i) {
            STEP[i] = STLSTG[i];
            X[i] = X0[i] + STLSTG[i];
        }
    }
    fdif = f0 - f;
    if (fdif > v(TUNER2) * preduc) {
        // Nontrivial decrease.
        iv(NFGCAL) = nfc;
        rfac1 = 1.0;
        if (goodx) reldx = reldx1;
        dstsav = dstnrm;
        if (fdif <= v(TUNER1) * preduc) {
            // Poor step.
            irc = (stage < stglim) ? IRC_POOR : IRC_ACCEPT;
            goto radius_factor;
        }
        if (fdif < -v(TUNER3) * gtstep || radinc < 0 || iv(RESTOR) == 1) {
            radfac = 1.0;
            irc = IRC_GOOD;
            xirc = irc;
            goto conv_tests;
        }
        // Good step: grow the radius.
        radfac = v(RDFCMX);
        if (fdif < (0.5 / radfac - 1.0) * gtstep)
            radfac = std::fmax(v(INCFAC), 0.5 * gtstep / (gtstep + fdif));
        irc = IRC_ACCEPT;
        if (v(STPPAR) == 0.0) {
            xirc = irc;
            goto conv_tests;
        }
        irc = IRC_RECOMPUTE;
        radinc += 1;
        // Save good step, then the convergence tests.
        flstgd = f;
        iv(MLSTGD) = model;
        for (i = 0; i < p; ++i) STLSTG[i] = STEP[i];
        dstsav = dstnrm;
        iv(NFGCAL) = nfc;
        plstgd = preduc;
        gtslst = gtstep;
        xirc = irc;
        goto conv_tests;
    }
    // No or trivial decrease.
    reldx = reldx1;
    if (f < f0) {
        iv(NFGCAL) = nfc;
    } else {
        iv(MLSTGD) = model;
        flstgd = f;
        f = f0;
        for (i = 0; i < p; ++i) X[i] = X0[i];
        iv(RESTOR) = 1;
    }
    irc = IRC_RETRY;
    if (stage >= stglim) {
        irc = IRC_RECOMPUTE;
        radinc -= 1;
    }

radius_factor:
    xirc = irc;
    radfac = 0.5 * rfac1;
    if (gtstep + fdif < gtstep) {
        // F increased: minimiser of the quadratic through F0, GTSTEP and F.
        radfac = rfac1 * std::fmax(v(RDFCMN), 0.5 * gtstep / (gtstep + fdif));
    }

false_conv:
    if (reldx > v(XFTOL)) {
        irc = xirc;
        if (f < f0) {
            flstgd = f;
            iv(MLSTGD) = model;
            for (i = 0; i < p; ++i) STLSTG[i] = STEP[i];
            dstsav = dstnrm;
            iv(NFGCAL) = nfc;
            plstgd = preduc;
            gtslst = gtstep;
        }
        xirc = irc;
    } else {
        irc = IRC_FALSE_CONV;
    }

conv_tests:
    emax = v(RFCTOL) * std::fabs(f0);
    if (std::fabs(f) < v(AFCTOL)) irc = IRC_CONV + ABS_CONV;
    if (0.5 * fdif > preduc) return;
    if (dstnrm > v(LMAX0) && preduc <= emax) irc = IRC_CONV + SINGULAR_CONV;
    if (v(DST0) >= 0.0) {
        i = 0;
        if ((nreduc > 0.0 && nreduc <= emax) || (nreduc == 0.0 && preduc == 0.0)) i = 2;
        if (v(STPPAR) == 0.0 && reldx <= v(XCTOL) && goodx) i += 1;
        // i = 1 x-, 2 relative, 3 both convergence tests passed.
        if (i > 0) irc = IRC_CONV + X_CONV - 1 + i;
    }
    if (!((irc >= IRC_RETRY && irc <= IRC_RECOMPUTE) || irc == IRC_FALSE_CONV)) return;

    // Does the singular-convergence test need a step of length LMAX0?
    if (dstnrm > v(LMAX0)) {
        if (0.5 * dstnrm <= v(LMAX0)) return;
        t = v(LMAX0) / dstnrm;
        if (t * (2.0 - t) * preduc >= emax) return;
    } else {
        if (preduc >= emax) return;
        if (v(DST0) > 0.0 && 0.5 * v(DST0) <= v(LMAX0)) return;
    }
    if (nreduc >= 0.0) {
        gtslst = gtstep;
        dstsav = dstnrm;
        if (irc == IRC_FALSE_CONV) dstsav = -dstsav;
        plstgd = preduc;
        for (i = 0; i < p; ++i) STLSTG[i] = STEP[i];
        irc = IRC_LMAX0;
        return;
    }

singular_test:
    if (-nreduc <= emax) irc = IRC_CONV + SINGULAR_CONV;
}
