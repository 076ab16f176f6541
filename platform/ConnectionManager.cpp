// The Connection Manager and dial-up front end: checks pointers and record sizes, sizes the
// enumeration buffer the services' way and copies the back-end's answers into the services'
// records, cutting texts to their fields. The back-end is the Linux one unless a test set another.
#include "platform/ConnectionManager.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/ConnectionManagerBackend.h"

namespace platform {

namespace {

// Not owned: whoever sets it must keep it alive until it is replaced or reset to nullptr, which
// brings the system back-end into use again.
ConnectionManagerBackend* testBackend = nullptr;

ConnectionManagerBackend* Backend() {
    if (testBackend != nullptr) {
        return testBackend;
    }
    // Created on the first call made without a test back-end, then kept until the program ends.
    // Tests that set theirs beforehand never create it.
    static std::unique_ptr<ConnectionManagerBackend> system = CreateLinuxConnectionManager();
    return system.get();
}

// Copies text into a NUL-terminated field of capacity characters (NUL included), cut to fit.
template <std::size_t N>
void CopyField(char16_t (&field)[N], std::u16string_view text) {
    // N comes from the array itself. entryName has 21 characters, so at most 20 are copied.
    // Filling the whole remainder terminates the text and also clears what a reused record held
    // before.
    const std::size_t length = std::min(text.size(), N - 1);
    std::copy_n(text.data(), length, field);
    std::fill(field + length, field + N, u'\0');
}

}  // namespace

void SetConnectionManagerForTesting(ConnectionManagerBackend* backend) {
    testBackend = backend;
}

std::unique_ptr<ConnectionManagerReadyEvent> GetConnectionManagerReadyEvent() {
    return Backend()->ReadyEvent();
}

HResult MapUrlToDestinationNetwork(std::u16string_view url, NetworkId* network) {
    if (network == nullptr) {
        return E_INVALIDARG;
    }
    *network = NetworkId{};
    HResult result = Backend()->MapUrl(url, network);
    // The back-end writes straight into *network, so it is cleared again on failure in case
    // something was stored before the call failed.
    if (result != S_OK) {
        *network = NetworkId{};
    }
    return result;
}

HResult FindRouteToNetwork(const NetworkId& network, NetworkId* current) {
    if (current == nullptr) {
        return E_INVALIDARG;
    }
    *current = NetworkId{};
    // The first four bytes are the host's address in every network a mapping fills.
    if (std::all_of(network.bytes.begin(), network.bytes.begin() + 4,
                    [](std::uint8_t b) { return b == 0; })) {
        return E_INVALIDARG;
    }
    HResult result = Backend()->RouteToNetwork(network, current);
    if (result != S_OK) {
        *current = NetworkId{};
    }
    return result;
}

HResult EstablishConnectionSync(const ConnectionInfoRecord& info, ConnectionHandle* connection,
                                std::uint32_t timeoutMs, std::uint32_t* status) {
    if (connection == nullptr || status == nullptr) {
        return E_INVALIDARG;
    }
    *connection = 0;
    *status = kConnectionStatusUnknown;
    // Both outputs have their failure values by now, so a refused record still leaves the caller
    // with handle 0 and a defined status.
    if (info.size != kConnectionInfoSize || (info.parameters & kConnectionParamDestination) == 0) {
        return E_INVALIDARG;
    }
    // On failure only the handle is reset; *status keeps what the back-end stored, as that tells
    // the caller why.
    HResult result = Backend()->Establish(info, timeoutMs, connection, status);
    if (result != S_OK) {
        *connection = 0;
    } else if (*connection == 0) {
        // A success without a handle could never be released: report it as the failure it is.
        *status = kConnectionStatusFailed;
        return E_UNEXPECTED;
    }
    return result;
}

HResult ReleaseConnection(ConnectionHandle connection, std::int32_t cacheTimeSeconds) {
    // 0 means no connection and is refused here; whether another handle is held is for the
    // back-end to decide.
    if (connection == 0) {
        return E_INVALIDARG;
    }
    return Backend()->Release(connection, cacheTimeSeconds);
}

std::uint32_t EnumerateActiveConnections(ActiveConnectionRecord* records, std::uint32_t* sizeBytes,
                                         std::uint32_t* count) {
    if (records == nullptr || sizeBytes == nullptr || count == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    // The order matters: records[0].size may be read only once *sizeBytes shows room for one
    // record. A buffer under 52 bytes is refused even when no connection is active.
    if (*sizeBytes < kActiveConnectionRecordSize ||
        records[0].size != kActiveConnectionRecordSize) {
        return ERROR_INVALID_SIZE;
    }
    std::vector<ActiveConnection> active;
    // The back-end's failure code is passed on unchanged, with *sizeBytes and *count untouched.
    if (std::uint32_t failure = Backend()->ActiveConnections(&active); failure != 0) {
        return failure;
    }
    // Keeps the byte count below within 32 bits: 4294967295 / 52 gives at most 82595524 records.
    constexpr std::size_t kMostRecords =
        std::numeric_limits<std::uint32_t>::max() / kActiveConnectionRecordSize;
    if (active.size() > kMostRecords) {
        active.resize(kMostRecords);
    }
    const auto needed = static_cast<std::uint32_t>(active.size() * kActiveConnectionRecordSize);
    // Nothing is copied in part. With three active connections and room for two, 156 > 104, so the
    // caller gets 156 in *sizeBytes and a count of 0, and can call again with a larger buffer.
    if (needed > *sizeBytes) {
        *sizeBytes = needed;
        *count = 0;
        return ERROR_BUFFER_TOO_SMALL;
    }
    for (std::size_t i = 0; i < active.size(); ++i) {
        // The caller had to set size in the first record only, so it is written in each one
        // filled.
        records[i].size = kActiveConnectionRecordSize;
        records[i].connection = active[i].connection;
        CopyField(records[i].entryName, active[i].entryName);
    }
    *count = static_cast<std::uint32_t>(active.size());
    return 0;
}

std::uint32_t GetActiveConnectionStatus(std::uint32_t connection, ConnectionStatusRecord* status) {
    if (status == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    // The size field shows that the caller prepared the record; it is checked before the back-end
    // is asked.
    if (status->size != kConnectionStatusRecordSize) {
        return ERROR_INVALID_SIZE;
    }
    // The answer goes into a local first, so *status stays unchanged when the connection is not
    // found.
    ActiveConnection found;
    if (!Backend()->Status(connection, &found)) {
        return ERROR_INVALID_HANDLE;
    }
    status->state = found.state;
    status->error = 0;
    // Longer names are cut without an error: deviceType holds 16 characters and deviceName 32,
    // each followed by a NUL.
    CopyField(status->deviceType, found.deviceType);
    CopyField(status->deviceName, found.deviceName);
    return 0;
}

}  // namespace platform
