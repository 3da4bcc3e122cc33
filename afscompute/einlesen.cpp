#include "einlesen.h"

#include "inputchecks.h"
#include "runlog.h"

namespace {

// Opens the parameter file through `tempfile`; a missing file gets the same
// warning line as a missing matrix file and ends the process with status 1.
void openParameterFile(const char *path)
{
    tempfile = std::fopen(path, "r");
    if (!tempfile) runlog::failMissingFile(path);
}

void closeParameterFile(const char *path)
{
    runlog::requireReadable(tempfile, path);
    std::fclose(tempfile);
    tempfile = nullptr;
}

// One value; a failed conversion leaves the variable as it was.
void readInt(int *v)
{
    if (std::fscanf(tempfile, "%d", v) != 1) { /* keeps its value */
    }
}

void readDouble(double *v)
{
    if (std::fscanf(tempfile, "%le", v) != 1) { /* keeps its value */
    }
}

}  // namespace

void einlesen(const programFiles &files, int *k, int *n, int *s, int *maxedges, int *maxfuncalls,
              double *funcprec, double *stopcrit, double *boundprec, double *negC, double *negA, int mode)
{
    openParameterFile(files.parameterFile);
    readInt(k);
    readInt(n);
    readInt(s);
    if (mode != 0) {
        readInt(maxedges);
        readInt(maxfuncalls);
        readDouble(funcprec);
        readDouble(stopcrit);
        readDouble(boundprec);
        readDouble(negC);
        readDouble(negA);
    }
    closeParameterFile(files.parameterFile);
}

void einlesenNMF(int *a, int *b, int *c, int *d)
{
    openParameterFile(afscomputeFiles.parameterFile);
    readInt(a);
    readInt(b);
    readInt(c);
    readInt(d);
    closeParameterFile(afscomputeFiles.parameterFile);
}

void einlesenMAT(int k, int n, int s, Matrix L, Matrix R)
{
    getMatrix("wrap/L.txt", k, s, L);
    getMatrix("wrap/R.txt", s, n, R);
}

void requireFiniteFactors(int k, int n, int s, Matrix L, Matrix R)
{
    inputchecks::requireFinite("wrap/L.txt", L, k, s);
    inputchecks::requireFinite("wrap/R.txt", R, s, n);
}
