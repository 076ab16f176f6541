// The main of the Qt benchmarks in bench/feed/: a QApplication (offscreen unless QT_QPA_PLATFORM
// says otherwise) around Google Benchmark's run, and after it the program's end before the window
// system's, and the window system's before the QApplication's.
#pragma once

namespace benchtest {

// Ends the program a benchmark of this executable left running, if any: called once after the
// benchmarks ran, before the window system is shut down. Each Qt benchmark defines it.
void EndProgram();

}  // namespace benchtest
