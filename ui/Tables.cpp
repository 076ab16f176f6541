// Tables and My Securities: the CurrentTable, the My Securities file, the table
// items of the "Tabelle" menu and the instrument popup menu.
#include "ui/Tables.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>

#include "core/Instrument.h"
#include "core/NumberText.h"
#include "feed/FeedDispatcher.h"
#include "platform/AtomicFile.h"
#include "platform/Documents.h"
#include "platform/Menu.h"
#include "platform/MessageBox.h"
#include "platform/ReportList.h"
#include "ui/AlertSetup.h"
#include "ui/ApplicationShell.h"
#include "ui/Commands.h"
#include "ui/DetailsView.h"
#include "ui/MySecuritiesText.h"
#include "ui/QuoteListView.h"
#include "ui/WebViews.h"

KeyedList CurrentTable;

namespace {

// The table My Securities falls back to when its file is missing.
constexpr std::string_view kFallbackTable = "S&P/MIB";

// A bigger file is not one this program wrote; it is neither read nor replaced.
constexpr long kMaxMySecuritiesFile = 16L * 1024 * 1024;

// The lines of the My Securities file as last read or saved, so that a save writes back what it
// does not show (lines that are no entries) as it stood.
MySecuritiesLines FileLines;
// The file was there but could not be read: a save must not replace what it could not see.
bool FileUnread = false;

enum class FileRead { kRead, kMissing, kUnreadable };

// The whole file into text.
FileRead ReadWholeFile(const std::filesystem::path& path, std::string& text) {
    std::FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return errno == ENOENT || path.empty() ? FileRead::kMissing : FileRead::kUnreadable;
    }
    struct stat st {};
    bool read = ::fstat(::fileno(file), &st) == 0 && S_ISREG(st.st_mode) &&
                st.st_size <= kMaxMySecuritiesFile;
    char chunk[8192];
    while (read) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
        text.append(chunk, got);
        if (got < sizeof chunk) {
            read = std::ferror(file) == 0;
            break;
        }
        read = text.size() <= static_cast<std::size_t>(kMaxMySecuritiesFile);
    }
    std::fclose(file);
    return read ? FileRead::kRead : FileRead::kUnreadable;
}

// The CurrentTable is about to lose its Instruments: nothing on screen may keep
// pointing to them. The rows go (the caller refills the list) and the details
// view lets go of its Instrument.
void ReleaseCurrentTable() {
    if (DetailsInstrument != nullptr && CurrentTable.FindObject(DetailsInstrument) >= 0) {
        DetailsInstrument = nullptr;
    }
    if (QuoteListView) {
        platform::DeleteAllRows(QuoteListView);
    }
    ReleaseInstrumentList(CurrentTable);
}

// Appends a new Instrument made from code=name with key to list; false when memory
// runs out.
bool AppendCopy(KeyedList& list, std::string_view key, std::string_view codeName) {
    auto* instrument = new (std::nothrow) Instrument(codeName);
    if (instrument == nullptr) {
        return false;
    }
    if (list.Append(key, instrument) < 0) {
        delete instrument;
        return false;
    }
    return true;
}

// Appends copies of every Instrument of a TableList table to list.
void CopyTable(KeyedList& list, const KeyedList& table) {
    for (int i = 0; i < table.Count(); ++i) {
        const auto* source = static_cast<const Instrument*>(table.ObjectAt(i));
        if (source == nullptr) {
            continue;
        }
        if (!AppendCopy(list, table.KeyAt(i), source->CodeNameText())) {
            return;
        }
    }
}

}  // namespace

void ResetTables() {
    ReleaseInstrumentList(CurrentTable);
    FileLines.clear();
    FileUnread = false;
}

int CompareInstrumentNames(const KeyedListEntry& a, const KeyedListEntry& b) {
    const auto* first = static_cast<const Instrument*>(a.object);
    const auto* second = static_cast<const Instrument*>(b.object);
    return CompareTextNoCase(first != nullptr ? first->Name() : nullptr,
                             second != nullptr ? second->Name() : nullptr);
}

void LoadMySecurities() {
    ViewMode = 0;
    ReleaseCurrentTable();
    ReadMySecurities(CurrentTable);
}

void ReadMySecurities(KeyedList& list) {
    const std::filesystem::path path = platform::MapDeviceFileName(MySecuritiesFile);
    std::string text;
    const FileRead read = ReadWholeFile(path, text);
    FileLines.clear();
    FileUnread = read == FileRead::kUnreadable;
    if (read == FileRead::kRead) {
        // Out of memory, what was read stays shown; the file, only partly known, is kept.
        FileUnread = !ParseMySecuritiesText(text, list, FileLines);
    } else {
        int index = -1;
        if (TableList.TryFind(kFallbackTable, index)) {
            if (const auto* table = static_cast<const KeyedList*>(TableList.ObjectAt(index))) {
                CopyTable(list, *table);
            }
        }
    }
    list.Sort(CompareInstrumentNames);
}

void AdoptAsMySecurities(KeyedList& list) {
    ViewMode = 0;
    ReleaseCurrentTable();
    CurrentTable = std::move(list);
    list.Clear();
}

bool SaveMySecurities() {
    // Only My Securities itself may reach its file, never a market table shown at the time.
    if (ViewMode != 0) {
        return false;
    }
    const std::filesystem::path path = platform::MapDeviceFileName(MySecuritiesFile);
    if (path.empty() || FileUnread) {
        return false;
    }
    MySecuritiesLines lines = ArrangeMySecuritiesLines(CurrentTable, FileLines);
    if (!platform::ReplaceFileAtomically(path, JoinMySecuritiesLines(lines))) {
        return false;
    }
    FileLines = std::move(lines);
    return true;
}

bool SelectTable(int n) {
    if (n < 0 || n >= TableList.Count()) {
        return false;
    }
    ViewMode = kTableCommandBase + n;
    ReleaseCurrentTable();
    if (const auto* table = static_cast<const KeyedList*>(TableList.ObjectAt(n))) {
        CopyTable(CurrentTable, *table);
    }
    CurrentTable.Sort(CompareInstrumentNames);
    return true;
}

void BuildTablesMenu() {
    if (!TablesMenu) {
        return;
    }
    for (int i = 0; i < TableList.Count(); ++i) {
        // "&" marks a mnemonic in a menu; doubled it shows as itself ("S&&P/MIB").
        std::string name;
        for (const char* c = TableList.KeyAt(i); *c != '\0'; ++c) {
            if (*c == '&') {
                name += '&';
            }
            name += *c;
        }
        const auto command = static_cast<std::uint32_t>(kTableCommandBase + i);
        if (platform::AppendMenu(TablesMenu, platform::MF_STRING | platform::MF_ENABLED, command,
                                 ToWide(name))) {
            LastTableCommand = kTableCommandBase + i;
        }
    }
}

void ShowInstrumentMenu(platform::WindowHandle owner, platform::WindowHandle list,
                        platform::Point point, Instrument* instrument) {
    if (instrument == nullptr) {
        return;
    }
    const platform::MenuHandle menu = platform::CreatePopupMenu();
    if (!menu) {
        return;
    }
    platform::AppendMenu(menu, platform::MF_STRING, kInstrumentChart, u"Grafico");
    platform::AppendMenu(menu, platform::MF_STRING, kInstrumentAlert, u"Imposta Alert...");
    if (ViewSelector != 0) {
        platform::AppendMenu(menu, platform::MF_STRING, kInstrumentDetails, u"Chiudi");
    } else {
        platform::AppendMenu(menu, platform::MF_STRING, kInstrumentDetails, u"Dettagli");
        platform::AppendMenu(menu, ViewMode == 0 ? platform::MF_ENABLED : platform::MF_GRAYED,
                             kInstrumentDelete, u"Elimina");
    }
    // The tap is in the list's coordinates; the menu opens at that point of the
    // screen.
    platform::Point screen = point;
    if (!platform::ClientToScreen(list, &screen)) {
        screen = point;
    }
    const std::uint32_t command = platform::TrackPopupMenu(
        menu, platform::TPM_LEFTALIGN | platform::TPM_VCENTERALIGN | platform::TPM_RETURNCMD,
        screen.x, screen.y, owner);
    platform::DestroyMenu(menu);

    switch (command) {
        case kInstrumentDetails:
            if (ViewSelector != 0) {
                platform::PostMessage(owner, WM_SHOW_TABLE, 0,
                                      reinterpret_cast<platform::LParam>(instrument));
            } else {
                platform::PostMessage(owner, WM_SHOW_DETAILS, 0,
                                      reinterpret_cast<platform::LParam>(instrument));
            }
            break;
        case kInstrumentDelete:
            DeleteFromMySecurities(owner, instrument);
            break;
        case kInstrumentChart:
            ShowChartPage(instrument->WebCode(), instrument->DisplayName());
            break;
        case kInstrumentAlert:
            ShowAlertDialog(owner, instrument);
            break;
        default:
            break;
    }
}

bool DeleteFromMySecurities(platform::WindowHandle owner, Instrument* instrument) {
    if (instrument == nullptr) {
        return false;
    }
    std::u16string text = u"Eliminare \"";
    text += ToWide(instrument->DisplayName());
    text += u"\" dalla tabella \"I Miei Titoli\"?";
    if (platform::MessageBox(owner, text, u"Confermare",
                             platform::MB_ICONQUESTION | platform::MB_YESNO) != platform::IDYES) {
        return false;
    }
    const int index = CurrentTable.FindObject(instrument);
    if (index < 0) {
        return false;
    }
    if (DetailsInstrument == instrument) {
        DetailsInstrument = nullptr;
    }
    if (QuoteListView) {
        platform::DeleteAllRows(QuoteListView);
    }
    delete instrument;
    CurrentTable.RemoveAt(index);
    SaveMySecurities();
    RefillQuoteList(kMySecuritiesTitle);
    platform::PostMessage(owner, WM_SHOW_TABLE, 0, 0);
    return true;
}
