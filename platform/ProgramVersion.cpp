// The version record of the program's file, as the program wrote it in at its start.
#include "platform/ProgramVersion.h"

#include <mutex>
#include <optional>

namespace platform {

namespace {

std::mutex recordMutex;
std::optional<FileVersion> record;

}  // namespace

bool ReadProgramVersion(FileVersion* version) {
    std::lock_guard lock(recordMutex);
    if (version == nullptr || !record) {
        return false;
    }
    *version = *record;
    return true;
}

void SetProgramVersion(const FileVersion& version) {
    std::lock_guard lock(recordMutex);
    record = version;
}

void ResetProgramVersion() {
    std::lock_guard lock(recordMutex);
    record.reset();
}

}  // namespace platform
