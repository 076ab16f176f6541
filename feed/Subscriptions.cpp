// Subscriptions of the shown codes.
#include "feed/Subscriptions.h"

#include <string_view>
#include <utility>

#include "core/Instrument.h"
#include "feed/DataLink.h"
#include "feed/FeedView.h"

// Keeps a data server's list of wanted codes in step with what is on screen by sending
// differences. Subscribe rebuilds WantedCodes from the view, compares it both ways with
// SubscribedCodes, exchanges the two sets, and passes the differences to BuildSubscribeCommands,
// whose texts go out through SendCommand. The sets must exist before a pass; until then Subscribe
// returns without doing anything.
KeyedList* SubscribedCodes = nullptr;
KeyedList* WantedCodes = nullptr;
std::int32_t SubscribeTickCount = 0;

void CreateSubscriptionSets() {
    delete SubscribedCodes;
    delete WantedCodes;
    SubscribedCodes = new KeyedList();
    WantedCodes = new KeyedList();
}

void ResetSubscriptions() {
    CreateSubscriptionSets();
    SubscribeTickCount = 0;
}

char SubscriptionSuffix(const KeyedList& set, int index) {
    const auto* suffix = static_cast<const char*>(set.ObjectAt(index));
    return suffix != nullptr ? *suffix : kRowSuffix;
}

void UnsubscribeAll() {
    SendCommand("YS-*\r\n");
    // The local alerts keep their quotes while a web page is read: their codes asked for again.
    // The sets stay as they are, so that the passes of the watchdog send nothing meanwhile and the
    // full pass of the next view makes the server's subscription whole again.
    std::vector<std::string> added;
    for (const std::string& code : CurrentFeedView().WatchedCodes()) {
        added.push_back(code + kRowSuffix);
    }
    if (!added.empty() && CurrentDataLink().IsSessionUp()) {
        for (const std::string& command : BuildSubscribeCommands({}, added, false)) {
            SendCommand(command.c_str());
        }
    }
}

std::vector<std::string> BuildSubscribeCommands(const std::vector<std::string>& removed,
                                                const std::vector<std::string>& added, bool full) {
    std::vector<std::string> commands;
    // Each command is built in an area of 256 bytes: at most 255 characters with its CR LF.
    constexpr std::size_t kRoom = kMaxSubscribeCommand - 2;
    std::string command = full ? "AS-*" : "AS";
    bool firstOfFull = full;  // "AS-*" is followed by "," before the change text
    bool hasChange = false;
    bool inRemoved = false;
    bool inAdded = false;

    auto flush = [&] {
        commands.push_back(command + "\r\n");
        command = "AS";
        firstOfFull = false;
        hasChange = false;
        inRemoved = false;
        inAdded = false;
    };
    auto piece = [&](std::string_view code, bool adding) {
        std::string text;
        if (hasChange || firstOfFull) {
            text += ',';
        }
        if (adding ? !inAdded : !inRemoved) {
            text += adding ? '+' : '-';
        }
        text += code;
        return text;
    };
    auto append = [&](std::string_view code, bool adding) {
        std::string text = piece(code, adding);
        if (command.size() + text.size() > kRoom && (hasChange || firstOfFull)) {
            flush();
            text = piece(code, adding);
        }
        if (command.size() + text.size() > kRoom) {
            return;  // a code that fits in no command can't be asked for; it is left out
        }
        command += text;
        hasChange = true;
        firstOfFull = false;
        (adding ? inAdded : inRemoved) = true;
    };

    for (const std::string& code : removed) {
        append(code, false);
    }
    for (const std::string& code : added) {
        append(code, true);
    }
    if (hasChange || firstOfFull) {
        commands.push_back(command + "\r\n");
    }
    return commands;
}

void Subscribe(bool full) {
    if (!CurrentDataLink().IsSessionUp() || SubscribedCodes == nullptr || WantedCodes == nullptr) {
        return;
    }
    if (full) {
        SubscribedCodes->Clear();
    }
    WantedCodes->Clear();
    FeedView& view = CurrentFeedView();
    int index = -1;
    auto want = [&index](const char* code, const char* suffix) {
        if (code != nullptr && code[0] != '\0' && !WantedCodes->TryFind(code, index)) {
            WantedCodes->Append(code, const_cast<char*>(suffix));
        }
    };
    const Instrument* details = view.ShownDetailsInstrument();
    if (details != nullptr) {
        want(details->Code(), &kDetailsSuffix);
    }
    if (details == nullptr || view.RowsShownWithDetails()) {
        const RowRange rows = view.VisibleRows();
        const char* suffix = view.RowsNeedAllValues() ? &kDetailsSuffix : &kRowSuffix;
        for (int row = rows.first; row < rows.end; ++row) {
            if (const Instrument* instrument = view.RowInstrument(row)) {
                want(instrument->Code(), suffix);
            }
        }
    }
    // The local alerts' instruments, whatever is on screen, as rows are (their values, no book).
    for (const std::string& code : view.WatchedCodes()) {
        want(code.c_str(), &kRowSuffix);
    }

    std::vector<std::string> added;
    std::vector<std::string> removed;
    for (int i = 0; i < WantedCodes->Count(); ++i) {
        const char suffix = SubscriptionSuffix(*WantedCodes, i);
        // New, or asked for with the other suffix before: (again) with this one.
        if (!SubscribedCodes->TryFind(WantedCodes->KeyAt(i), index) ||
            SubscriptionSuffix(*SubscribedCodes, index) != suffix) {
            added.push_back(std::string(WantedCodes->KeyAt(i)) + suffix);
        }
    }
    for (int i = 0; i < SubscribedCodes->Count(); ++i) {
        if (!WantedCodes->TryFind(SubscribedCodes->KeyAt(i), index)) {
            removed.emplace_back(SubscribedCodes->KeyAt(i));
        }
    }
    if (added.empty() && removed.empty() && !full) {
        return;
    }
    std::swap(SubscribedCodes, WantedCodes);
    for (const std::string& command : BuildSubscribeCommands(removed, added, full)) {
        SendCommand(command.c_str());
    }
}
