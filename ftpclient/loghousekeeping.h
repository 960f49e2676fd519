#pragma once

// Start-up housekeeping of the log folder, by the stored "DELETE LOG ON STARTUP" (delete the
// folder "log" with all it holds) and "DELETE LOG IF SIZE EXCEEDS" with "LOG FILE SIZE" (delete
// it when the log file is larger than that many bytes). Symbolic links are never followed.
// A missing folder or file is no failure; any other failure is shown once, and start-up goes on.
void CleanUpLogAtStartup();
