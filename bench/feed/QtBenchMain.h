// The main of the Qt benchmarks in bench/feed/: settings and runtime folders of the process's own,
// a QApplication (offscreen unless QT_QPA_PLATFORM says otherwise) around Google Benchmark's run,
// Qt's Italian translations as the program loads them, and after the run the program's end before
// the main loop's, and the main loop's before the QApplication's.
#pragma once

namespace benchtest {

// Ends the program a benchmark of this executable left running, if any: called once after the
// benchmarks ran, before the main loop is shut down. Each Qt benchmark defines it.
void EndProgram();

}  // namespace benchtest
