// Arbitrary feed lines into the dispatcher of a running shell on the null window system, with the
// quote list (twenty rows to a page) and the details view behind it: every kind of control line,
// compressed frames and quote lines, in any order. Nothing may crash, read or write out of bounds,
// hang or keep growing from one input to the next. The input is cut into lines at LF, as the
// framing would hand them over (writable and zero-terminated).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "feed/FeedDispatcher.h"
#include "platform/Documents.h"
#include "platform/null/NullMessageBox.h"
#include "platform/null/NullPaint.h"
#include "platform/null/NullReportList.h"
#include "platform/null/NullWindowBackend.h"
#include "session/DataSession.h"
#include "ui/ApplicationShell.h"
#include "ui/DetailsView.h"
#include "ui/QuoteListView.h"
#include "ui/Tables.h"

namespace {

bool StartShell() {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "lirnato-feed-dispatcher-fuzz";
    std::filesystem::create_directories(folder);
    platform::SetDocumentsFolder(folder);
    if (InitInstance(false) != 1) {
        std::abort();
    }
    platform::null::SetRowsPerPage(QuoteListView, 20);
    // A session without a socket: replies and subscriptions are built but go nowhere.
    IsConnected = true;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = StartShell();
    (void)started;
    std::vector<char> line;
    std::size_t start = 0;
    while (start <= size) {
        const void* found = std::memchr(data + start, '\n', size - start);
        const std::size_t end =
            found != nullptr
                ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - data)
                : size;
        line.assign(data + start, data + end);
        line.push_back('\0');
        FeedDispatcher(MainWindow, line.data(), static_cast<int>(end - start));
        start = end + 1;
    }
    // Leave nothing behind for the next input: the messages that were posted, what the null
    // back-end recorded, and the feed's state (its tables, lists and texts). The shell stays up
    // for the next input, so only the feed's own reset runs.
    platform::null::RunUntilIdle();
    platform::null::TakeShownMessageBoxes();
    platform::null::TakeInvalidations(MainWindow);
    platform::null::TakeInvalidations(QuoteListView);
    ShowDetails(nullptr);
    ResetFeedState();
    IsConnected = true;
    return 0;
}
