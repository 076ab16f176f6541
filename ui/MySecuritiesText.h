// The text of the My Securities file: its lines code=name, each entry made of at most the first
// 127 characters of its line, and the file written back so that a save changes only what
// changed in the table. Every line that is no entry (no "=", garbage) keeps its bytes and its
// place, and so does every entry still in the table unchanged; a deleted entry takes its line
// with it and a new one goes beside its neighbour in the table. Pure text and Instruments: the
// file itself is ui/Tables'.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/KeyedList.h"

class Instrument;

// Orders two entries of a table by their Instruments' names without regard to case (as
// KeyedList::Find compares): the order of My Securities and of every table shown. An entry
// without an Instrument or a name counts as an empty name.
int CompareInstrumentNames(const KeyedListEntry& a, const KeyedListEntry& b);

// Entries are made from at most this many characters of a line.
inline constexpr std::size_t kMySecuritiesPiece = 127;

// One line of the file.
struct MySecuritiesLine {
    // Its bytes as they stand in the file, the line feed included (none on a last line without).
    std::string text;
    // The entry made from it, or none for a line that is kept as it stands.
    const Instrument* instrument = nullptr;
    // That entry's code=name as it was read: the line is written again as it stood while the
    // entry still has it.
    std::string codeName;
};

using MySecuritiesLines = std::vector<MySecuritiesLine>;

// Splits text into its lines (at LF) and appends to list, keyed by its code, an Instrument for
// each line that holds an entry: the line without its LF (and a CR before it), up to a zero byte
// and at most its first 127 characters, when that has an "=". The rest of a longer line makes
// no entry. lines receives every line. Returns false when memory runs out; what was read so far
// stays in list and lines.
bool ParseMySecuritiesText(std::string_view text, KeyedList& list, MySecuritiesLines& lines);

// The lines of the file that holds table (in its order, the entries with an Instrument), given
// the lines it was read from: kept lines stay in place; an entry read from a line takes that
// line's place, with the line's own bytes while its code=name is unchanged, else as code=name
// and LF; an entry of no line follows the entry before it in the table that has a line (before
// the next one when none has, at the end when no entry has). Lines whose entry is no longer in
// table go. A line without LF that is no longer last gets one.
MySecuritiesLines ArrangeMySecuritiesLines(const KeyedList& table, const MySecuritiesLines& lines);

// The lines' texts one after the other: the file's content.
std::string JoinMySecuritiesLines(const MySecuritiesLines& lines);
