// Commands and views: the MainWindow's custom messages and menu commands, the two menu patterns
// that keep the "Strumenti" items in step with what is shown, and the switching between the quote
// list, the details view and the web view. Acts on the shell state of ApplicationShell.h, the
// TablesMenu and ToolsMenu, and the data session. UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/MainWindow.h"
#include "platform/Window.h"
#include "resources/ResourceIds.h"

// The MainWindow's custom messages (WM_EXIT_APP, WM_FEED_DATA, ... WM_RELEASE_AND_QUIT) are
// numbered in core/MainWindow.h, where every layer that posts them finds them.

// The menu commands (kCommandClose, kCommandLogin, ...) are resource ids: they are numbered in
// resources/ResourceIds.h with the menu that carries them.

// WM_COMMAND: the command in the low 16 bits of wParam. Table commands (9000 to
// LastTableCommand) show that table; the fixed commands run their handlers; any other command
// gets the default processing. Returns what the MainWindow answers.
platform::LResult HandleCommand(platform::WindowHandle window, platform::WParam wParam,
                                platform::LParam lParam);

// Messages 1023 and 1025 to 1034 of the MainWindow; returns 0 for each.
platform::LResult HandleCustomMessage(platform::WindowHandle window, platform::Message message,
                                      platform::WParam wParam, platform::LParam lParam);

// Whether message is one of the custom messages HandleCustomMessage takes.
bool IsCustomMessage(platform::Message message);

// Pattern A (a table, the details view or a web page is shown): "I Miei Titoli" enabled,
// "Aggiungi titolo..." greyed, every table item 9000..LastTableCommand enabled. Pattern B (My
// Securities is shown): the first two the other way round, the table items enabled. Nothing
// without a TablesMenu.
void ApplyMenuPatternA();
void ApplyMenuPatternB();

// Enables or greys an item of the ToolsMenu ("News", "Lista Alert") or of the TablesMenu (the
// others) by command id. Nothing without the menu.
void EnableToolsCommand(std::uint32_t command, bool enabled);
void EnableTablesCommand(std::uint32_t command, bool enabled);

// While a reconnection waits (session/ReconnectSchedule.h): the text "Riconnessione tra N s..."
// with the seconds left, rounded up; ShowReconnectWait shows it (in the progress label while the
// splash is up, else in the status strip, which the shell paints with it); ReconnectTick (timer
// 3) counts down and posts WM_RECONNECT once the wait is over, or stops when nothing waits or the
// program is leaving.
std::u16string ReconnectWaitText();

// A message of the server (SHOWMSG) for the user: queued, and WM_SHOW_SERVER_MESSAGE posted, so
// that the feed's handling returns at once. ShowServerMessages (that message) shows the queued
// ones in turn, each in a topmost warning box "Attenzione !" without owner; while one is open the
// feed goes on, and the messages that arrive meanwhile follow it. ResetServerMessages drops the
// queue (the program's start, the tests).
void QueueServerMessage(std::u16string_view text);
void ShowServerMessages();
void ResetServerMessages();
void ShowReconnectWait();
void ReconnectTick();

// Table command: SelectTable(n), then the list under the table's name, pattern A with item
// 9000 + n greyed and a full subscription. False, changing nothing, when there is no table n.
bool ShowTableCommand(int n);

// The handler of WM_SHOW_TABLE: the QuoteListView in front with the current ViewMode, the menu
// pattern for it and a full subscription.
void ShowTableView();
