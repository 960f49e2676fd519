#pragma once

class frmMain;

// The program's main window, which is the engine's front end; nullptr while there is none (or
// when another front end stands in, as in tests of the engine).
frmMain* mainForm();
