// Calls the toolkit's pause from a unit that sees no <unistd.h>, where the
// toolkit routine keeps its public name.
#include "mathtools.h"

void callToolkitPause()
{
    pause();
}
