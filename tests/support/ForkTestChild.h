// fork() for the tests' helper processes (the simulator, tinyproxy): the child is killed with the
// test process however that ends. A crashed test, or one a sanitizer halts, runs no destructor;
// a helper left running keeps the test's stderr open, and ctest waits for it until its timeout.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>

// As fork(): the child's pid in the parent, 0 in the child, -1 on failure. The kill follows the
// calling thread, so call it from the test's own thread (which outlives its helpers), not from a
// thread that ends before them.
inline pid_t ForkTestChild() {
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) {
            ::_exit(127);  // the test ended before the kill was armed
        }
    }
    return pid;
}
