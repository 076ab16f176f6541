// Every resource id of the shell: the string, menu, accelerator, icon and dialog ids that
// resources/Resources.cpp answers for, and the ids of the dialogs' controls that the dialog
// procedures address. One place for them, so that a template and its procedure can't drift apart.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t IDS_TITLE = 1;         // "Lirnato"
inline constexpr std::uint32_t IDS_CLASS = 3;         // "LIRNATO"
inline constexpr std::uint32_t IDS_TOOLS = 40016;     // "Strumenti"
inline constexpr std::uint32_t IDR_MAIN_MENU = 102;   // menu and menu-bar record
inline constexpr std::uint32_t IDR_ACCELERATORS = 3;  // Ctrl+Q, F1 "Guida", Delete
inline constexpr std::uint32_t IDI_PROGRAM = 101;
inline constexpr std::uint32_t IDD_LOGIN = 103;           // the login dialog
inline constexpr std::uint32_t IDD_SEARCH = 121;          // "Ricerca titoli"
inline constexpr std::uint32_t IDD_SEARCH_RESULTS = 123;  // "Risultati ricerca"
inline constexpr std::uint32_t IDD_ALERT = 133;           // "Imposta Alert"

// Menu commands: the items of menu 102, its menu-bar button, and accelerator 3's command.
inline constexpr std::uint32_t kCommandClose = 1;  // Ctrl+Q
inline constexpr std::uint32_t kCommandToolsButton = 40001;
inline constexpr std::uint32_t kCommandExit = 40005;          // "Esci"
inline constexpr std::uint32_t kCommandLogin = 40006;         // "Login..."
inline constexpr std::uint32_t kCommandNews = 40009;          // "News"
inline constexpr std::uint32_t kCommandAddSecurity = 40011;   // "Aggiungi titolo..."
inline constexpr std::uint32_t kCommandAlertList = 40013;     // "Lista Alert"
inline constexpr std::uint32_t kCommandMySecurities = 40014;  // "I Miei Titoli"
inline constexpr std::uint32_t kCommandHelp = 40026;          // "Guida"; also F1
// Delete: "Elimina" for the selected row of My Securities, as the row's menu asks it.
inline constexpr std::uint32_t kCommandDeleteSelected = 40030;

// The login dialog's (resource 103) control ids.
inline constexpr int kLoginUserEdit = 1020;      // the user name
inline constexpr int kLoginPasswordEdit = 1021;  // the password
inline constexpr int kLoginRememberBox = 1024;   // "Ricorda la password"

// Controls of the search dialog (121) and the results dialog (123).
inline constexpr int kSearchCategoryCombo = 1026;  // the categories
inline constexpr int kSearchNameEdit = 1027;       // the name, in capitals
inline constexpr int kSearchResultsList = 1028;    // the results' report list
inline constexpr int kSearchExchangeCombo = 1029;  // the exchanges, sorted
inline constexpr int kSearchCodeEdit = 1030;       // the code

// Dialog 133's control ids.
inline constexpr int kAlertNameText = 1034;       // the instrument's name
inline constexpr int kAlertPricesText = 1035;     // its prices
inline constexpr int kAlertConditionList = 1036;  // the conditions
inline constexpr int kAlertUpperEdit = 1037;      // "è maggiore di:"
inline constexpr int kAlertLowerEdit = 1038;      // "o è minore di:"
inline constexpr int kAlertSmsButton = 1041;      // "SMS"
inline constexpr int kAlertEmailButton = 1042;    // "E-mail"
inline constexpr int kAlertRecipientEdit = 1043;  // "Destinatario:"
