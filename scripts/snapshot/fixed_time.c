/* Preloaded into the programs while their outputs are recorded: the clocks
 * stand still, so the random generator gets the same seed, the logs the same
 * start time and every processor-time figure reads 0 in every run. */
#include <time.h>

#define FIXED_TIME ((time_t)1767225600) /* 2026-01-01 00:00:00 UTC */

time_t time(time_t *t)
{
    if (t) *t = FIXED_TIME;
    return FIXED_TIME;
}

clock_t clock(void)
{
    return 0;
}
