// What the null back-end's browser records: the addresses it was started with.
#pragma once

#include <string>
#include <vector>

namespace platform::null {

// The addresses the browser was started with since the last call; the record is cleared.
std::vector<std::u16string> TakeBrowsedAddresses();

// Makes the next launches fail (the desktop has no browser) or succeed again.
void SetBrowserAvailable(bool available);

}  // namespace platform::null
