#pragma once
// What the layer does while it waits for the server.

#include <functional>

// Installs the process-wide handler that runs between the wait slices of a running statement
// (at most every 50 ms, on the application's main thread only). It returns true when the user
// asked to stop; the statement is then cancelled. An empty handler just waits.
// Returns the handler that was installed before.
std::function<bool()> SetFDWaitHandler(std::function<bool()> handler);

// The handler installed now (empty when none).
std::function<bool()> FDWaitHandler();
