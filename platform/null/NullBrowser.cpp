// The null back-end's browser: addresses are recorded, nothing is started.
#include <mutex>
#include <utility>

#include "platform/Browser.h"
#include "platform/null/NullBrowser.h"

namespace platform {

namespace {

// Launches append to one process-wide list that tests read back. A mutex guards both the list and
// the availability switch, so launching and reading may happen on different threads. Taking the
// list empties it but leaves the switch as last set.
struct Record {
    std::mutex mutex;
    std::vector<std::u16string> addresses;
    bool available = true;
};

Record& TheRecord() {
    static Record record;
    return record;
}

}  // namespace

bool browser::Launch(std::u16string_view address) {
    Record& record = TheRecord();
    std::lock_guard lock(record.mutex);
    // A refused launch is not recorded.
    if (!record.available) {
        return false;
    }
    record.addresses.emplace_back(address);
    return true;
}

std::vector<std::u16string> null::TakeBrowsedAddresses() {
    Record& record = TheRecord();
    std::lock_guard lock(record.mutex);
    return std::exchange(record.addresses, {});
}

void null::SetBrowserAvailable(bool available) {
    Record& record = TheRecord();
    std::lock_guard lock(record.mutex);
    record.available = available;
}

}  // namespace platform
