// The names of the user's watchlists and the files that hold them. A watchlist is a file of the
// same form as My Securities ("Lirnato.tab", lines code=name) in the documents folder, named
// "Lista " + the list's name + ".tab", where every byte of the name's UTF-8 that is not an ASCII
// letter, digit, space, "-" or "_" is written as "%" and two upper-case hex digits (the list
// "Energia & Gas" is "Lista Energia %26 Gas.tab", "../x" is "Lista %2E%2E%2Fx.tab"). So no name
// becomes a path separator, a "." or "..", or a file outside the folder, and the folder's file
// names give the lists back. A name is 1 to 40
// characters of the program's code page, no control characters, no space at either end, and its
// file name at most 240 bytes. No Qt: the fuzz target compiles this.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The first list is My Securities, in its file of old (ui/Tables' kMySecuritiesTitle and
// kMySecuritiesFile).
inline constexpr std::string_view kFirstWatchlistName = "I Miei Titoli";
inline constexpr std::string_view kFirstWatchlistFile = "My Documents\\Lirnato.tab";

inline constexpr std::string_view kWatchlistFilePrefix = "Lista ";
inline constexpr std::string_view kWatchlistFileSuffix = ".tab";
// Bounds of a list's name (characters) and of its file's name (bytes), and of the lists.
inline constexpr std::size_t kMaxWatchlistName = 40;
inline constexpr std::size_t kMaxWatchlistFileName = 240;
inline constexpr std::size_t kMaxWatchlists = 99;

// Whether utf8Name may name a list (as above; the title of My Securities is a name too, the
// caller keeps it for My Securities). False for anything else, malformed UTF-8 among it.
bool IsValidWatchlistName(std::string_view utf8Name);

// The file name of the list called utf8Name; empty for a name that is not valid.
std::string WatchlistFileName(std::string_view utf8Name);

// The list's name (UTF-8) a file name of the folder stands for; nothing for a file name that is
// no list's, or not in the form WatchlistFileName writes (lower-case hex digits, an escaped byte
// that needs none, a name that is not valid).
std::optional<std::string> WatchlistNameOfFile(std::string_view fileName);

// The path of the file that holds the list called utf8Name: "Lirnato.tab" for My Securities
// ("I Miei Titoli"), else its file as above in the documents folder. Files kept beside a list
// (its holdings) take their names from this path. Empty for a name that is not valid or when
// there is no documents folder.
std::filesystem::path WatchlistPath(std::string_view utf8Name);
