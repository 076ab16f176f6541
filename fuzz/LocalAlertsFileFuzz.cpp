// Fuzzes the local alerts' file: any bytes are read into alerts and kept lines and written back.
// Checks that every byte belongs to one line, that a save of the unchanged alerts gives the input
// back byte for byte, that what the program writes for each alert reads back as that alert, that
// deleting every alert leaves exactly the other lines, and that quote lines applied to the alerts
// read from the input change only their states.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "feed/LocalAlerts.h"
#include "feed/LocalAlertsFile.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    LocalAlerts alerts;
    const LocalAlertsText parsed = ParseLocalAlertsText(input, alerts);
    Check(JoinLocalAlertsLines(parsed.lines) == input);
    Check(JoinLocalAlertsLines(ArrangeLocalAlertsLines(alerts, parsed.lines)) == input);

    std::string others;
    int alertLines = 0;
    for (const LocalAlertsLine& line : parsed.lines) {
        Check(!line.text.empty());
        if (line.alertId == 0) {
            others += line.text;
            continue;
        }
        ++alertLines;
        const int index = alerts.IndexOfId(line.alertId);
        Check(index >= 0 && alerts.At(index) == line.asRead);
        Check(ParseLocalAlertLine(FormatLocalAlertLine(line.asRead)) == line.asRead);
    }
    Check(alertLines == alerts.Count());

    // The input's own bytes as a quote line: states may change, nothing else.
    LocalAlerts fired;
    ParseLocalAlertsText(input, fired);
    fired.ApplyQuoteLine(input.data(), static_cast<int>(input.size()));
    Check(fired.Count() == alerts.Count());
    for (int i = 0; i < fired.Count(); ++i) {
        LocalAlert before = alerts.At(i);
        LocalAlert after = fired.At(i);
        before.state = after.state = AlertState::kArmed;
        Check(before == after);
    }
    LocalAlerts reread;
    ParseLocalAlertsText(JoinLocalAlertsLines(ArrangeLocalAlertsLines(fired, parsed.lines)),
                         reread);
    Check(reread.Count() == fired.Count());
    for (int i = 0; i < fired.Count(); ++i) {
        Check(reread.At(i) == fired.At(i));
    }

    // Every alert deleted: the other lines exactly (a last one given its LF when an alert line
    // followed it).
    while (alerts.Count() > 0) {
        alerts.Remove(0);
    }
    const std::string rest = JoinLocalAlertsLines(ArrangeLocalAlertsLines(alerts, parsed.lines));
    Check(rest == others || (rest.size() == others.size() + 1 && rest.back() == '\n' &&
                             rest.compare(0, others.size(), others) == 0));
    return 0;
}
