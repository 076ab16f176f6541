// The program's one top-level window as every layer addresses it: its handle, the numbers of its
// own messages and the ids of its timers. The receive thread, the feed, the login and the exit
// sequence post or send to it; only the shell (ui/) creates it and handles what arrives.
#pragma once

#include <cstdint>

#include "platform/Window.h"

// (none) The top-level window, class LIRNATO: set by its WM_CREATE, put back by the shell's reset.
extern platform::WindowHandle MainWindow;

// Custom messages of the MainWindow.
inline constexpr platform::Message WM_EXIT_APP = 1023;
inline constexpr platform::Message WM_FEED_DATA = 1025;   // wParam 1 data, 1001 ended
inline constexpr platform::Message WM_SET_STATUS = 1026;  // lParam an 8-bit text
inline constexpr platform::Message WM_DO_LOGIN = 1027;
inline constexpr platform::Message WM_SHOW_SEARCH_RESULTS = 1028;
inline constexpr platform::Message WM_SHOW_TABLE = 1029;
inline constexpr platform::Message WM_SHOW_DETAILS = 1030;  // lParam the Instrument
inline constexpr platform::Message WM_SHOW_NEWS = 1031;
inline constexpr platform::Message WM_RECONNECT = 1032;
inline constexpr platform::Message WM_RELEASE_AND_QUIT = 1033;
// A message of the server waits to be shown: posted, so that the feed's send returns at once and
// quotes go on arriving while the box is open.
inline constexpr platform::Message WM_SHOW_SERVER_MESSAGE = 1034;

// The longest WM_SET_STATUS text shown; the rest is cut.
inline constexpr int kStatusTextArea = 1024;

// Timers of the MainWindow: 1 the watchdog and subscription tick, 2 one fading step.
inline constexpr platform::TimerId kWatchdogTimer = 1;
inline constexpr platform::TimerId kFadeTimer = 2;
inline constexpr std::uint32_t kWatchdogPeriodMs = 2000;
inline constexpr std::uint32_t kFadePeriodMs = 100;
// Timer 3 runs while a reconnection waits: it counts the wait down in the status line and posts
// WM_RECONNECT when the wait is over.
inline constexpr platform::TimerId kReconnectTimer = 3;
inline constexpr std::uint32_t kReconnectTickMs = 200;
