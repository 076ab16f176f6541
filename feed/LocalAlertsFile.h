// The local alerts' file, "My Documents\Lirnato-Avvisi.txt": a text a person can read and edit,
// one alert per line as
//
//     code;condition;value;state;name
//     11ENI;prezzo>=;12.5;attivo;ENI SPA
//
// condition one of "prezzo>=", "prezzo<=", "var%>=", "var%<=" (the last price or the change %,
// at or above, at or below), value with "." (or ",") as its decimal point (and an exponent for
// a very large or small one), state "attivo"
// (armed), "scattato" (fired, armed again when the value goes back) or "spento" (off), and the
// name as received; state and name may be left out (armed, no name), spaces around the fields
// are passed over. Empty lines and lines beginning with "#" are comments. A line that is none of
// these is kept as it stands and counted, never lost: a save writes every kept line back in its
// place, each alert's own line as it stood while the alert is unchanged, a changed alert's line
// in the form above, and new alerts at the end. The file is replaced atomically. Text and file
// only, no Qt (the fuzz target reads the text alone). UI thread only.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "feed/LocalAlerts.h"

inline constexpr const char* kLocalAlertsFile = "My Documents\\Lirnato-Avvisi.txt";
// A larger file is not read (and so never written over).
inline constexpr std::size_t kMaxLocalAlertsFile = 1024 * 1024;

// The line the program writes at the top of a new file.
inline constexpr std::string_view kLocalAlertsHeader =
    "# Avvisi locali di Lirnato: codice;condizione;valore;stato;nome\n";

// The words of the file for a condition and a state.
const char* AlertConditionWord(AlertCondition condition);
const char* AlertStateWord(AlertState state);

// A value as the file and the dialogs take it: a decimal number with "." or "," as its point,
// an optional sign and exponent, spaces around it passed over; nothing for any other text or a
// number beyond a double's range.
std::optional<double> ReadAlertValue(std::string_view text);

// One alert as a line of the file, without its line feed. The value in the shortest form that
// reads back as the same number.
std::string FormatLocalAlertLine(const LocalAlert& alert);

// The alert a line holds (without its line feed; a CR at its end is passed over); nothing for a
// comment, an empty line, or a line that can't be read: a missing or unknown field, a value that
// is not a finite number, a zero byte, or an alert that is not valid (IsValidAlert).
std::optional<LocalAlert> ParseLocalAlertLine(std::string_view line);

// A line of the file as read or written.
struct LocalAlertsLine {
    std::string text;   // its bytes, the line feed included (none on a last line without)
    int alertId = 0;    // the alert it holds (LocalAlerts::IdAt), 0 for a line kept as it stands
    LocalAlert asRead;  // that alert as the line says it: the line stays while the alert does
};

struct LocalAlertsText {
    std::vector<LocalAlertsLine> lines;
    // Lines that are neither an alert nor a comment (or alerts beyond kMaxLocalAlerts): kept.
    int unreadable = 0;
};

// Splits text into lines at LF and adds the alert of each line that holds one to alerts (after
// those it holds). Every line is in the result, an alert's with its id.
LocalAlertsText ParseLocalAlertsText(std::string_view text, LocalAlerts& alerts);

// The lines of the file for alerts now, given the lines it was read from (see the file's comment
// above). A line without LF that is no longer last gets one.
std::vector<LocalAlertsLine> ArrangeLocalAlertsLines(const LocalAlerts& alerts,
                                                     const std::vector<LocalAlertsLine>& lines);

// The lines' texts one after the other.
std::string JoinLocalAlertsLines(const std::vector<LocalAlertsLine>& lines);

// The file itself, read and written in the documents folder (platform/Documents.h).
class LocalAlertsFile {
public:
    enum class Read { kRead, kMissing, kUnreadable };

    // Replaces alerts with those of the file. kMissing (no file, or no documents folder): no
    // alerts; the first save writes a new file with its header. kUnreadable (it can't be read, is
    // no regular file or is larger than kMaxLocalAlertsFile): no alerts, and saves are refused
    // so that the file stays as it is. Unreadable() says how many lines were kept unread.
    Read Load(LocalAlerts& alerts);
    // Writes alerts to the file, atomically. False, the file as it was, when it was unreadable at
    // the last Load, there is no documents folder, or the replacement fails.
    bool Save(const LocalAlerts& alerts);

    int Unreadable() const { return unreadable_; }

private:
    std::vector<LocalAlertsLine> lines_;
    int unreadable_ = 0;
    bool refused_ = false;
};
