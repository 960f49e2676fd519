#pragma once

// The folders of a benchmark run: registry, data and runtime folders of its own under home, so
// that a run never reads or changes a user's settings, and windows offscreen unless told otherwise.

class QTemporaryDir;

// Call before the application object is made.
void useBenchFolders(const QTemporaryDir& home);
