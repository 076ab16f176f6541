// A fuzz target with a fault planted on purpose, built only for the fuzz script's check of itself
// (scripts/fuzz.sh --self-check): each kind of finding must fail the script's run. The
// environment variable LIRNATO_PLANTED_FAULT chooses the fault, which any input of at least one
// byte meets: "ub" a signed overflow, "leak" memory never freed, "timeout" a loop that never
// ends, "crash" a read beyond a block. Without it the target finds nothing.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

volatile int sink = 0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const char* const fault = std::getenv("LIRNATO_PLANTED_FAULT");
    if (fault == nullptr || size == 0) {
        return 0;
    }
    if (std::strcmp(fault, "ub") == 0) {
        int large = INT_MAX - (sink & 1);
        large += 1 + data[0];  // past INT_MAX
        sink = large;
    } else if (std::strcmp(fault, "leak") == 0) {
        auto* lost = new int[16];
        lost[0] = data[0];
        sink = lost[0];
    } else if (std::strcmp(fault, "timeout") == 0) {
        while (sink >= 0) {
            sink = (sink + 1) & 0xFFFF;
        }
    } else if (std::strcmp(fault, "crash") == 0) {
        auto* block = static_cast<std::uint8_t*>(std::malloc(size));
        std::memcpy(block, data, size);
        sink = block[size];  // one past its end
        std::free(block);
    }
    return 0;
}
