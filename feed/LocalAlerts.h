// Local alerts: conditions on instruments that this program checks itself as quotes arrive (the
// last price or the change % at or above, or at or below, a value), beside the server's own alerts
// set on its web page. Each alert fires once when its value reaches the condition and is armed
// again when the value goes back across. The quotes come from the same quote lines as the list's:
// every line is applied to an Instrument of the alerts' own per watched code, so an alert works
// whether its instrument is in the table shown or not; the codes are subscribed beside the list's
// rows (feed/Subscriptions.h, FeedView::WatchedCodes). It lives in the feed because it reads quote
// records and decides what is subscribed, and needs nothing above; no Qt, so that the unit tests
// and the fuzz targets run it alone. The window owns one and shows what fires. UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/Instrument.h"

// What an alert watches, and in which direction.
enum class AlertCondition : std::uint8_t {
    kPriceAtOrAbove,   // last price >= value
    kPriceAtOrBelow,   // last price <= value
    kChangeAtOrAbove,  // change % >= value
    kChangeAtOrBelow,  // change % <= value
};

// kArmed: fires when its condition is met; kFired: has fired and waits for the value to go back
// across (then kArmed again); kOff: switched off by the user, neither checked nor subscribed.
enum class AlertState : std::uint8_t { kArmed, kFired, kOff };

// The longest code an alert may watch (as long as a quote record's code may be).
inline constexpr std::size_t kMaxAlertCodeLength = 39;
// The longest name kept with an alert (the name of an Instrument as received).
inline constexpr std::size_t kMaxAlertNameLength = 127;
// The most alerts kept: more would only fill the subscriptions.
inline constexpr int kMaxLocalAlerts = 1000;

struct LocalAlert {
    std::string code;  // the instrument's code as the feed names it
    std::string name;  // its name as received, for showing it while no quote has come
    AlertCondition condition = AlertCondition::kPriceAtOrAbove;
    double value = 0;
    AlertState state = AlertState::kArmed;
    friend bool operator==(const LocalAlert&, const LocalAlert&) = default;
};

// The condition is met by this value of the watched quantity (the last price, or the change %).
bool ConditionMet(AlertCondition condition, double threshold, double value);

// The condition watches the change % rather than the last price.
inline bool WatchesChange(AlertCondition condition) {
    return condition == AlertCondition::kChangeAtOrAbove ||
           condition == AlertCondition::kChangeAtOrBelow;
}

// An alert may be kept: a code of 1 to 39 bytes that a quote record can name (no lower-case
// letter, no control character, no ";" or space that would break its line in the alerts file), a
// finite value, a name without control characters of at most 127 bytes.
bool IsValidAlert(const LocalAlert& alert);

// One alert that fired: which (its id), what it was when it fired (state kFired), and the quote
// that made it fire.
struct AlertFiring {
    int id = 0;
    LocalAlert alert;
    double lastPrice = 0;
    double percentChange = 0;
};

class LocalAlerts {
public:
    // The alerts in the order they were added (or read).
    int Count() const { return static_cast<int>(entries_.size()); }
    const LocalAlert& At(int index) const {
        return entries_[static_cast<std::size_t>(index)].alert;
    }
    // Each alert's id: unique for the run, kept through Replace and SetOn; the alerts file's lines
    // know their alert by it.
    int IdAt(int index) const { return entries_[static_cast<std::size_t>(index)].id; }
    // The index of the alert with this id, -1 when there is none.
    int IndexOfId(int id) const;

    // Appends alert (its state as given: kArmed for a new one, any state for one read from the
    // file). Returns its index, or -1 (nothing added) for an alert that is not valid or when
    // kMaxLocalAlerts are kept already.
    int Add(const LocalAlert& alert);
    // Puts alert in the place of alert index, with the same id; a changed condition, value or
    // code arms it again (unless it is off). False, nothing changed, for an index that is not
    // there or an alert that is not valid.
    bool Replace(int index, LocalAlert alert);
    // False for an index that is not there.
    bool Remove(int index);
    // Switches alert index on (armed) or off. False for an index that is not there.
    bool SetOn(int index, bool on);
    void Clear();

    // The codes to be subscribed: the code of every alert that is not off, each once, in the
    // alerts' order.
    std::vector<std::string> WatchedCodes() const;

    // The quote as the alerts know it: the Instrument kept for code, nullptr while no alert that
    // is not off watches it. Its values are those of the quote records applied so far.
    const Instrument* Quote(std::string_view code) const;

    // Applies a quote line (as FeedView::ShowQuoteLine takes it) to the watched codes' own
    // Instruments and checks the alerts of every instrument it changed: each armed alert whose
    // condition its new value meets fires (and is kFired); each fired alert whose condition is
    // no longer met is armed again. A value is checked only once a record has brought it (a price
    // of 0 before any quote fires nothing). Returns what fired, by the line's instruments in turn
    // and each one's alerts in their order; lines for
    // codes no alert watches, and malformed records, change nothing. The line is not written.
    std::vector<AlertFiring> ApplyQuoteLine(const char* line, int length);

    // Whether an alert's state changed since the last call (a firing, a re-arming, or any edit):
    // the alerts file is to be written. Clears the flag.
    bool TakeChanged();

private:
    struct Entry {
        int id = 0;
        LocalAlert alert;
    };
    // The values of one watched code, and which of them a record has brought.
    struct Watch {
        std::unique_ptr<Instrument> instrument;
        bool priceKnown = false;
        bool changeKnown = false;
    };
    struct StringHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };
    // The watches again after a change of the alerts: one per code of an alert that is not off;
    // a code that stays keeps its values.
    void RebuildWatches();
    // Checks the alerts of code with the values watch holds; appends what fired.
    void Check(std::string_view code, const Watch& watch, std::vector<AlertFiring>& fired);

    std::vector<Entry> entries_;
    std::unordered_map<std::string, Watch, StringHash, std::equal_to<>> watches_;
    int nextId_ = 1;
    bool changed_ = false;
};
