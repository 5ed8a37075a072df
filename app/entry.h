// The program's entry: the process-wide objects every mode needs, the mode chosen from the
// command line, the chosen mode's application object driven through InitInstance, Run and
// TermInstance, and everything taken down again.
//
// The command line is the process's own, read as one text so that the named values (Run,
// Compile, Decompile, written name=value) are known. The modes other than the integrated
// environment run without a user: no window system display, and their message boxes echoed to
// standard error. Run mode's loop ends when SIGINT or SIGTERM comes, through the quit event.
//
// The exit status is 0 when the mode ran; 1 when it could not start or failed (a missing or
// damaged preferences file, a book that cannot be opened, a host module that does not load, a
// port that cannot be had, compile errors, a compiled module that cannot be read). The
// integrated environment logs why it could not start ("tolvane.log").
#pragma once
#include <cstdint>

enum class aMode { environment, run, compile, decompile };

// The first of the named values Run, Compile and Decompile whose value is not empty; the
// integrated environment when all three are empty or missing.
aMode SelectMode();

int32_t TolvaneMain();
