/* Prints CLOCK_MONOTONIC in microseconds: the clock of the game's frame log, so that a test can
   tell which logged frames fall inside a stretch of time it measured itself. */
#include <stdio.h>
#include <time.h>

int main(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    printf("%lld\n", (long long)now.tv_sec * 1000000 + now.tv_nsec / 1000);
    return 0;
}
