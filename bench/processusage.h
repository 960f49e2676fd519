#pragma once

// What the benchmark process itself has used so far.

// User plus system CPU seconds.
double cpuSeconds();
// Peak resident set size in KiB.
long peakRssKib();
// Resident set size now, in KiB.
long currentRssKib();
