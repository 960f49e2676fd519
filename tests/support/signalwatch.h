#pragma once

#include <QtGlobal>

// Bounded: whether process `pid` has put a handler on `signal` (its catch mask in /proc), so a
// test can send it knowing the program ends in order rather than by the default action.
bool waitUntilCatching(qint64 pid, int signal, int timeoutMs);
