// The market simulator as a separate process, the peer of the end-to-end tests: starts the built
// lirnato-sim on 127.0.0.1 with ephemeral ports, reads the ports from its JSON line, drives it
// through its control port, and stops it (SIGTERM, then SIGKILL) when the test ends; it is killed
// with the test process however that ends. Its command log is read with tests/qt/ProgramFixture.h.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace simtest {

struct SimPorts {
    std::uint16_t access = 0;
    std::uint16_t data = 0;
    std::uint16_t tunnel = 0;
    std::uint16_t web = 0;
    std::uint16_t control = 0;
};

class SimProcess {
public:
    SimProcess() = default;
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;
    ~SimProcess() { Stop(); }

    // Starts lirnato-sim with --ephemeral and the extra arguments, and waits at most 10 s for its
    // ports. False (with *error set) when it can't be started or prints no ports in time.
    bool Start(const std::vector<std::string>& arguments, std::string* error);

    // Sends one control command and returns the reply line ("OK ..." or "ERR ..."); empty when
    // the control port can't be reached or answers nothing within 5 s.
    std::string Control(const std::string& command) const;

    // Ends the process; waits at most 5 s before killing it. Does nothing when it isn't running.
    void Stop();

    const SimPorts& Ports() const { return ports_; }

private:
    pid_t pid_ = -1;
    SimPorts ports_;
};

}  // namespace simtest
