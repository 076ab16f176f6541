// The version record of the program's own file: four 16-bit numbers, as a program file's version
// resource holds them (major, minor, patch, build). Linux program files carry no such record, so
// the program writes it in at its start from the version its build was made with
// (SetProgramVersion); a process that did not (a unit test, a fuzz target) has none, as a file
// without the record. Any thread.
#pragma once

#include <cstdint>

namespace platform {

struct FileVersion {
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    std::uint16_t patch = 0;
    std::uint16_t build = 0;
};

// The program's record in *version. False, leaving *version alone, when there is none.
bool ReadProgramVersion(FileVersion* version);

// Gives the process its record.
void SetProgramVersion(const FileVersion& version);

// Drops the record (the start: none). The program's start and the tests.
void ResetProgramVersion();

}  // namespace platform
