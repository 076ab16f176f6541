// Instrument search: the search and results dialogs, the IFIND2 request, and the adding of
// ticked results to My Securities.
#include "ui/InstrumentSearch.h"

#include <algorithm>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Instrument.h"
#include "core/KeyedList.h"
#include "core/NumberText.h"
#include "feed/FeedDispatcher.h"
#include "feed/Subscriptions.h"
#include "platform/CodePage.h"
#include "platform/Cursor.h"
#include "platform/Dialog.h"
#include "platform/ReportList.h"
#include "resources/Resources.h"
#include "session/DataSession.h"
#include "ui/ApplicationShell.h"
#include "ui/Commands.h"
#include "ui/QuoteListView.h"
#include "ui/Tables.h"

std::int32_t SearchCategory = 0;
std::int32_t SearchExchange = 0;
char16_t SearchName[kSearchTextSize] = {};
char16_t SearchCode[kSearchTextSize] = {};

namespace {

constexpr int kNameColumnWidth = 160;
// The report list of the open results dialog.
platform::WindowHandle ResultsList;

// Spaces (code 32 only) off both ends, as TrimSpaces does.
std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Characters that would end or split the command on the server's side.
constexpr bool Breaks(char16_t c) {
    return c == u'\r' || c == u'\n' || c == u'|' || c == u'\0';
}

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// A typed text in the device code page, one converted piece per character (a surrogate pair is
// one character), so that it can be shortened at whole characters only.
struct ConvertedText {
    std::string bytes;
    std::vector<std::size_t> ends;  // byte length after each character

    std::size_t Size() const { return ends.empty() ? 0 : ends.back(); }
    void DropLast() {
        ends.pop_back();
        bytes.resize(Size());
    }
};

ConvertedText Convert(std::u16string_view text) {
    ConvertedText converted;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (Breaks(text[i])) {
            continue;
        }
        const std::size_t units =
            IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]) ? 2 : 1;
        char piece[8];
        const int length = platform::WideToMultiByte(text.substr(i, units), piece, sizeof piece);
        converted.bytes.append(piece, static_cast<std::size_t>(std::max(length, 0)));
        converted.ends.push_back(converted.bytes.size());
        i += units - 1;
    }
    return converted;
}

std::u16string_view View(const char16_t* text) {
    return std::u16string_view(text);
}

// Copies at most kSearchTextSize - 1 characters of text into a setting.
void StoreText(char16_t (&setting)[kSearchTextSize], std::u16string_view text) {
    const std::size_t count = std::min<std::size_t>(text.size(), kSearchTextSize - 1);
    std::copy_n(text.begin(), count, setting);
    setting[count] = u'\0';
}

platform::LResult InitSearchDialog(platform::WindowHandle dialog) {
    platform::ShellInitDialog(dialog,
                              platform::SHIDIF_SIZEDLGFULLSCREEN | platform::SHIDIF_SIPDOWN);
    for (std::u16string_view category : kSearchCategories) {
        platform::ComboAddString(dialog, kSearchCategoryCombo, category);
    }
    platform::ComboSetCurSel(dialog, kSearchCategoryCombo, SearchCategory);
    // The combo sorts the names; each item keeps its index in the ExchangeList as its data, and
    // the selection follows the chosen item as later ones are sorted in before it.
    for (int i = 0; i < ExchangeList.Count(); ++i) {
        const int item = platform::ComboAddString(dialog, kSearchExchangeCombo,
                                                  ToWide(ExchangeList.ValuePartAt(i)));
        if (item == platform::CB_ERR) {
            continue;
        }
        platform::ComboSetItemData(dialog, kSearchExchangeCombo, item, i);
        if (i == SearchExchange) {
            platform::ComboSetCurSel(dialog, kSearchExchangeCombo, item);
        }
    }
    platform::SetDlgItemText(dialog, kSearchNameEdit, View(SearchName));
    platform::SetDlgItemText(dialog, kSearchCodeEdit, View(SearchCode));
    return 1;
}

void StoreSearchChoices(platform::WindowHandle dialog) {
    const int category = platform::ComboGetCurSel(dialog, kSearchCategoryCombo);
    if (category != platform::CB_ERR) {
        SearchCategory = category;
    }
    // Without an exchange list there is nothing to choose; the setting stays as it was.
    const int exchange = platform::ComboGetCurSel(dialog, kSearchExchangeCombo);
    if (exchange != platform::CB_ERR) {
        const platform::LParam index =
            platform::ComboGetItemData(dialog, kSearchExchangeCombo, exchange);
        if (index != platform::CB_ERR) {
            SearchExchange = static_cast<std::int32_t>(index);
        }
    }
    StoreText(SearchName, platform::GetDlgItemText(dialog, kSearchNameEdit, kSearchTextSize - 1));
    StoreText(SearchCode, platform::GetDlgItemText(dialog, kSearchCodeEdit, kSearchTextSize - 1));
}

platform::LResult InitResultsDialog(platform::WindowHandle dialog) {
    platform::ShellInitDialog(dialog,
                              platform::SHIDIF_SIZEDLGFULLSCREEN | platform::SHIDIF_SIPDOWN);
    ResultsList = platform::GetDlgItem(dialog, kSearchResultsList);
    const platform::WindowHandle list = ResultsList;
    platform::SetCheckBoxes(list, true);
    platform::DeleteAllRows(list);
    while (platform::ColumnCount(list) > 0) {
        platform::DeleteColumn(list, 0);
    }
    // The results first, so that the market column is as wide as its longest text in the list's
    // font; the name takes the rest of the list's width.
    std::vector<std::pair<int, SearchResultRow>> rows;
    int marketWidth = platform::ColumnWidthForText(list, u"Mercato");
    for (int i = 0; i < SearchResults.Count(); ++i) {
        SearchResultRow parsed;
        if (ParseSearchResultRow(SearchResults.KeyAt(i), &parsed)) {
            if (parsed.hasMarket) {
                marketWidth = std::max(marketWidth,
                                       platform::ColumnWidthForText(list, ToWide(parsed.market)));
            }
            rows.emplace_back(i, parsed);
        }
    }
    platform::InsertColumn(list, 0, platform::ColumnFormat::Left, kNameColumnWidth, u"Nome");
    platform::InsertColumn(list, 1, platform::ColumnFormat::Left, marketWidth, u"Mercato");
    platform::SetStretchColumn(list, 0);
    platform::SetRedraw(list, false);
    platform::SetItemCount(list, static_cast<int>(rows.size()));
    for (const auto& [index, parsed] : rows) {
        // Rows carry their result's index: with an item skipped, row and index differ.
        const int row =
            platform::InsertRow(list, platform::RowCount(list), ToWide(parsed.name), index);
        if (row >= 0 && parsed.hasMarket) {
            platform::SetSubItemText(list, row, 1, ToWide(parsed.market));
        }
    }
    platform::SetRedraw(list, true);
    return 1;
}

int AddTickedResults() {
    const platform::WindowHandle list = ResultsList;
    std::vector<int> ticked;
    for (int row = 0; row < platform::RowCount(list); ++row) {
        if (!platform::IsRowChecked(list, row)) {
            continue;
        }
        if (const auto value = platform::RowItemValue(list, row)) {
            ticked.push_back(static_cast<int>(*value));
        }
    }
    return AddSearchResults(ticked.data(), static_cast<int>(ticked.size()));
}

// Appends the usable, new ones of these SearchResults items to the CurrentTable; the count added.
int AppendNewResults(KeyedList& list, const int* indices, int count) {
    int added = 0;
    for (int i = 0; i < count; ++i) {
        const char* item = SearchResults.KeyAt(indices[i]);
        std::string_view codeName;
        std::string_view code;
        if (item == nullptr || !SplitSearchResult(item, &codeName, &code) || list.Find(code) >= 0) {
            continue;
        }
        auto* instrument = new (std::nothrow) Instrument(codeName);
        if (instrument == nullptr) {
            break;
        }
        if (list.Append(code, instrument) < 0) {
            delete instrument;
            break;
        }
        ++added;
    }
    return added;
}

}  // namespace

void ResetSearchSettings() {
    SearchCategory = 0;
    SearchExchange = 0;
    SearchName[0] = u'\0';
    SearchCode[0] = u'\0';
}

std::string_view SearchExchangeId() {
    if (SearchExchange < 0 || SearchExchange >= ExchangeList.Count()) {
        return kAnyExchangeId;
    }
    return ExchangeList.NamePartAt(SearchExchange);
}

std::string BuildSearchRequest(std::int32_t category, std::string_view exchangeId,
                               std::u16string_view name, std::u16string_view code) {
    std::string exchange;
    for (char c : exchangeId) {
        if (!Breaks(static_cast<char16_t>(c))) {
            exchange += c;
        }
    }
    const std::string head = "IFIND2 " + std::to_string(category) + "|" + exchange + "|";
    constexpr std::string_view kTail = "|\r\n";  // after the code; the name's "|" comes between
    constexpr std::size_t kRoom = kSearchRequestSize - 1;
    const std::size_t fixed = head.size() + 1 + kTail.size();
    if (fixed > kRoom) {
        return {};
    }
    ConvertedText convertedName = Convert(name);
    ConvertedText convertedCode = Convert(code);
    // The longer field gives up its last character first, so that a short code typed beside a
    // long name stays whole; at a tie the name gives way.
    while (fixed + convertedName.Size() + convertedCode.Size() > kRoom) {
        if (convertedName.Size() >= convertedCode.Size()) {
            convertedName.DropLast();
        } else {
            convertedCode.DropLast();
        }
    }
    std::string request = head;
    request += convertedName.bytes;
    request += '|';
    request += convertedCode.bytes;
    request += kTail;
    return request;
}

bool ParseSearchResultRow(std::string_view item, SearchResultRow* row) {
    const std::size_t equals = item.find('=');
    if (equals == std::string_view::npos || row == nullptr) {
        return false;
    }
    const std::string_view rest = item.substr(equals + 1);
    const std::size_t brace = rest.find('{');
    row->name = Trimmed(rest.substr(0, brace));
    row->hasMarket = brace != std::string_view::npos;
    row->market = {};
    if (row->hasMarket) {
        std::string_view market = rest.substr(brace + 1);
        if (!market.empty() && market.back() == '}') {
            market.remove_suffix(1);
        }
        row->market = Trimmed(market);
    }
    return true;
}

bool SplitSearchResult(std::string_view item, std::string_view* codeName, std::string_view* code) {
    const std::string_view cut = Trimmed(item.substr(0, item.find('{')));
    const std::size_t equals = cut.find('=');
    // An empty code would become a line "=name" in the file and a subscription of nothing.
    if (equals == std::string_view::npos || equals == 0) {
        return false;
    }
    *codeName = cut;
    *code = cut.substr(0, equals);
    return true;
}

int AddSearchResults(const int* indices, int count) {
    if (indices == nullptr || count <= 0) {
        return 0;
    }
    if (ViewMode == 0) {
        return AppendNewResults(CurrentTable, indices, count);
    }
    // A market table is shown (or nothing yet): the additions belong to My Securities, never to
    // the table. My Securities is read beside the table, which stays on screen untouched unless
    // something is new.
    KeyedList mine;
    ReadMySecurities(mine);
    const int added = AppendNewResults(mine, indices, count);
    if (added == 0) {
        ReleaseInstrumentList(mine);
        return 0;
    }
    AdoptAsMySecurities(mine);
    return added;
}

platform::LResult SearchDialogProcedure(platform::WindowHandle dialog, platform::Message message,
                                        platform::WParam wParam, platform::LParam) {
    if (message == platform::WM_INITDIALOG) {
        return InitSearchDialog(dialog);
    }
    if (message != platform::WM_COMMAND) {
        return 0;
    }
    const int id = static_cast<int>(wParam & 0xFFFFu);
    if (id == platform::IDOK) {
        StoreSearchChoices(dialog);
        platform::EndDialog(dialog, platform::IDOK);
        return 1;
    }
    if (id == platform::IDCANCEL) {
        platform::EndDialog(dialog, platform::IDCANCEL);
        return 1;
    }
    return 0;
}

platform::LResult SearchResultsDialogProcedure(platform::WindowHandle dialog,
                                               platform::Message message, platform::WParam wParam,
                                               platform::LParam) {
    if (message == platform::WM_INITDIALOG) {
        return InitResultsDialog(dialog);
    }
    if (message != platform::WM_COMMAND) {
        return 0;
    }
    const int id = static_cast<int>(wParam & 0xFFFFu);
    if (id == platform::IDOK) {
        // Nothing new, or nothing ticked, counts as cancelling.
        const int added = AddTickedResults();
        platform::EndDialog(dialog, added > 0 ? platform::IDOK : platform::IDCANCEL);
        return 1;
    }
    if (id == platform::IDCANCEL) {
        platform::EndDialog(dialog, platform::IDCANCEL);
        return 1;
    }
    return 0;
}

void RunInstrumentSearch(platform::WindowHandle owner) {
    if (!IsConnected) {
        return;
    }
    if (platform::DialogBox(LoadDialogTemplate(IDD_SEARCH), owner, SearchDialogProcedure, 0) !=
        platform::IDOK) {
        return;
    }
    const std::string request =
        BuildSearchRequest(SearchCategory, SearchExchangeId(), View(SearchName), View(SearchCode));
    if (request.empty()) {
        return;
    }
    // Until the answer's end shows the results.
    platform::ShowWaitCursor();
    SendCommand(request.c_str());
}

platform::WindowHandle SearchResultsListView() {
    return platform::IsWindow(ResultsList) ? ResultsList : platform::kNoWindow;
}

void ShowSearchResults(platform::WindowHandle owner) {
    platform::ClearWaitCursor();
    const platform::LResult result = platform::DialogBox(LoadDialogTemplate(IDD_SEARCH_RESULTS),
                                                         owner, SearchResultsDialogProcedure, 0);
    ResultsList = platform::kNoWindow;  // went with the dialog
    if (result != platform::IDOK) {
        return;
    }
    CurrentTable.Sort(CompareInstrumentNames);
    SaveMySecurities();
    RefillQuoteList(kMySecuritiesTitle);
    platform::PostMessage(owner, WM_SHOW_TABLE, 0, 0);
}
