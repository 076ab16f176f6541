// Opening a web address in the desktop's own browser. Only http and https addresses are handed
// on, and never through a shell: the back-end starts the browser with the address as a single
// argument (Qt: the desktop's URL handling; null: a record for tests).
#pragma once

#include <string_view>

namespace platform {

// Whether the address may be given to the browser: "http://" or "https://" (any case) followed
// by a host, and no control characters, spaces or more than 4096 characters.
bool IsBrowsableAddress(std::u16string_view address);

// Opens the address in the desktop's browser. Returns false, starting nothing, when the address
// is not browsable or the desktop could not start a browser.
bool OpenInDesktopBrowser(std::u16string_view address);

namespace browser {

// Defined by the back-end: starts the browser with an address that passed the check.
bool Launch(std::u16string_view address);

}  // namespace browser

}  // namespace platform
