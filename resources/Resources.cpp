// The shell's strings, menu 102 with its menu-bar record, accelerator table 3 and dialog 103.
#include "resources/Resources.h"

#include <string>
#include <utility>

#include "platform/ReportList.h"

// Answers each lookup from tables and code built into the program, keyed by numeric id. An unknown
// id gives an empty result rather than an error, so callers have to check for an empty text, null,
// no items or no controls. The string views and the menu-bar record point at static data and stay
// valid for the whole run, while menus, accelerators and dialog templates are built anew on each
// call and belong to the caller. Dialogs are filled control by control through one builder, which
// gives up its template at the end.
std::u16string_view LoadResourceString(std::uint32_t id) {
    switch (id) {
        case IDS_TITLE:
            return u"Lirnato";
        case IDS_CLASS:
            return u"LIRNATO";
        case IDS_TOOLS:
            return u"Strumenti";
        default:
            return {};
    }
}

const MenuBarRecord* LoadMenuBarRecord(std::uint32_t id) {
    // Static, because the caller gets a pointer to it. The last field, 0, is the position of the
    // "Strumenti" popup in the list LoadMenuResource returns for the same id, so adding a popup in
    // front of that one means changing this index too.
    static constexpr MenuBarRecord kMainMenuBar{IDR_MAIN_MENU, kCommandToolsButton, IDS_TOOLS, 0};
    return id == IDR_MAIN_MENU ? &kMainMenuBar : nullptr;
}

std::vector<platform::MenuItem> LoadMenuResource(std::uint32_t id) {
    using platform::MenuItem;
    using platform::MF_GRAYED;
    using platform::MF_POPUP;
    using platform::MF_SEPARATOR;
    using platform::MF_STRING;
    if (id != IDR_MAIN_MENU) {
        return {};
    }
    // Only "Login...", "Guida" and "Esci" can be used before the first session.
    MenuItem tables{u"Tabelle", 0, MF_POPUP | MF_GRAYED, {}};
    // Filled before the tools list below, which takes a copy of this item; entries added after
    // that copy would not reach the menu.
    tables.items = {
        MenuItem{u"I Miei Titoli", kCommandMySecurities, MF_STRING | MF_GRAYED, {}},
        MenuItem{u"Aggiungi titolo...", kCommandAddSecurity, MF_STRING | MF_GRAYED, {}},
        MenuItem{u"", 0, MF_SEPARATOR, {}},
    };
    MenuItem tools{u"Strumenti", 0, MF_POPUP, {}};
    tools.items = {
        MenuItem{u"Login...", kCommandLogin, MF_STRING, {}},
        tables,
        MenuItem{u"News", kCommandNews, MF_STRING | MF_GRAYED, {}},
        MenuItem{u"Lista Alert", kCommandAlertList, MF_STRING | MF_GRAYED, {}},
        MenuItem{u"Guida", kCommandHelp, MF_STRING, {}},
        MenuItem{u"Esci", kCommandExit, MF_STRING, {}},
    };
    // One top-level item, so the drop-down is at index 0, as the menu-bar record expects.
    return {tools};
}

std::vector<platform::Accelerator> LoadAcceleratorTable(std::uint32_t id) {
    if (id != IDR_ACCELERATORS) {
        return {};
    }
    // With FVIRTKEY the key is a virtual-key code, which for a letter is its capital's character
    // code, hence 'Q'. F1 sends the same command as the "Guida" item, so one handler serves both;
    // Ctrl+Q sends kCommandClose, which is not the kCommandExit of "Esci".
    return {platform::Accelerator{platform::FVIRTKEY | platform::FCONTROL, 'Q', kCommandClose},
            platform::Accelerator{platform::FVIRTKEY, platform::VK_F1, kCommandHelp},
            platform::Accelerator{platform::FVIRTKEY, platform::VK_DELETE, kCommandDeleteSelected}};
}

namespace {

// A dialog of the pocket screen's usual size (140 by 154 dialog units, "System" 8) being filled.
class DialogBuilder {
public:
    explicit DialogBuilder(std::u16string title) {
        dialog_.title = std::move(title);
        dialog_.width = 140;
        dialog_.height = 154;
        dialog_.fontName = u"System";
        dialog_.fontPointSize = 8;
    }

    // Controls are kept in the order of the calls, which matters wherever one control follows from
    // another, as with grouped radio buttons. Position and size are in dialog units, like the
    // dialog's own. Only a Hosted control passes a className.
    void Add(platform::ControlKind kind, int controlId, std::u16string text, int x, int y,
             int width, int height, platform::ControlStyle style,
             std::u16string_view className = {}) {
        platform::DialogControl control;
        control.kind = kind;
        control.id = controlId;
        control.text = std::move(text);
        control.x = x;
        control.y = y;
        control.width = width;
        control.height = height;
        control.style = style;
        control.className = std::u16string(className);
        dialog_.controls.push_back(std::move(control));
    }

    // Moves the template out, so this has to be the last call on a builder.
    platform::DialogTemplate Take() { return std::move(dialog_); }

private:
    platform::DialogTemplate dialog_;
};

// For labels and icons that no dialog procedure addresses; several controls of one dialog may
// share it.
constexpr int none = platform::kNoControlId;

// An icon control names its icon resource by the id's decimal digits.
std::u16string IdText(std::uint32_t id) {
    // Decimal digits are ASCII, so each char widens to one UTF-16 unit unchanged: 101 becomes
    // u"101".
    const std::string digits = std::to_string(id);
    return std::u16string(digits.begin(), digits.end());
}

platform::DialogTemplate LoginDialog() {
    using platform::ControlKind;
    DialogBuilder dialog(u"Login");
    auto add = [&dialog](ControlKind kind, int controlId, std::u16string text, int x, int y,
                         int width, int height, platform::ControlStyle style) {
        dialog.Add(kind, controlId, std::move(text), x, y, width, height, style);
    };
    add(ControlKind::Icon, none, IdText(IDI_PROGRAM), 12, 12, 23, 21, 0);
    add(ControlKind::Static, none,
        u"Inserire le informazioni personali necessarie per accedere al servizio.", 43, 10, 82, 31,
        0);
    add(ControlKind::Static, none, u"Utente:", 12, 43, 70, 8, 0);
    add(ControlKind::Edit, kLoginUserEdit, u"", 12, 52, 113, 14,
        platform::ES_AUTOHSCROLL | platform::WS_BORDER | platform::WS_TABSTOP);
    add(ControlKind::Static, none, u"Password:", 12, 75, 70, 8, 0);
    add(ControlKind::Edit, kLoginPasswordEdit, u"", 12, 85, 113, 14,
        platform::ES_AUTOHSCROLL | platform::ES_PASSWORD | platform::WS_BORDER |
            platform::WS_TABSTOP);
    add(ControlKind::CheckBox, kLoginRememberBox, u"Ricorda la password", 12, 108, 80, 10,
        platform::WS_TABSTOP);
    add(ControlKind::Button, platform::IDOK, u"OK", 12, 133, 50, 14,
        platform::BS_DEFPUSHBUTTON | platform::WS_TABSTOP);
    // Ends at 75 + 50 = 125, level with the right edge of the edits (12 + 113).
    add(ControlKind::Button, platform::IDCANCEL, u"Annulla", 75, 133, 50, 14, platform::WS_TABSTOP);
    return dialog.Take();
}

platform::DialogTemplate SearchDialog() {
    using platform::ControlKind;
    DialogBuilder dialog(u"Ricerca titoli");
    dialog.Add(ControlKind::Static, none,
               u"Ricercare i titoli da inserire nella tabella del Portfolio di Lirnato.", 7, 2, 126,
               18, 0);
    // The height of 30 reaches from 22 to 52, past the next combo at 38: as in Win32 templates, a
    // drop-down combo's height counts its opened list, not just the closed field.
    dialog.Add(ControlKind::ComboBox, kSearchCategoryCombo, u"", 7, 22, 126, 30,
               platform::CBS_DROPDOWNLIST | platform::WS_TABSTOP);
    // Because of CBS_SORT an entry's position need not be the order in which it was added, so a
    // selected index can't be used directly as an index into the source data.
    dialog.Add(ControlKind::ComboBox, kSearchExchangeCombo, u"", 7, 38, 126, 30,
               platform::CBS_DROPDOWNLIST | platform::CBS_SORT | platform::WS_TABSTOP);
    dialog.Add(ControlKind::Static, none, u"Denominazione:", 7, 52, 52, 8, 0);
    // Only the name is forced to capitals; the code edit below keeps the case as typed.
    dialog.Add(ControlKind::Edit, kSearchNameEdit, u"", 7, 62, 126, 14,
               platform::ES_UPPERCASE | platform::ES_AUTOHSCROLL | platform::WS_BORDER |
                   platform::WS_TABSTOP);
    dialog.Add(ControlKind::Static, none, u"Codice:", 7, 78, 25, 8, 0);
    dialog.Add(ControlKind::Edit, kSearchCodeEdit, u"", 7, 87, 126, 14,
               platform::ES_AUTOHSCROLL | platform::WS_BORDER | platform::WS_TABSTOP);
    dialog.Add(ControlKind::Button, platform::IDOK, u"Cerca", 30, 133, 50, 14,
               platform::BS_DEFPUSHBUTTON | platform::WS_TABSTOP);
    dialog.Add(ControlKind::Button, platform::IDCANCEL, u"Annulla", 83, 133, 50, 14,
               platform::WS_TABSTOP);
    return dialog.Take();
}

platform::DialogTemplate SearchResultsDialog() {
    using platform::ControlKind;
    DialogBuilder dialog(u"Risultati ricerca");
    dialog.Add(ControlKind::Static, none,
               u"Contrassegnare i titoli da aggiungere al Portfolio e premere Aggiungi.", 9, 4, 123,
               21, 0);
    // The list spans 29 to 134, two units above the buttons at 136. The class name tells the
    // platform which control to host here.
    dialog.Add(ControlKind::Hosted, kSearchResultsList, u"", 0, 29, 139, 105, platform::WS_TABSTOP,
               platform::kReportListClass);
    dialog.Add(ControlKind::Button, platform::IDOK, u"Aggiungi", 15, 136, 50, 14,
               platform::BS_DEFPUSHBUTTON | platform::WS_TABSTOP);
    dialog.Add(ControlKind::Button, platform::IDCANCEL, u"Annulla", 75, 136, 50, 14,
               platform::WS_TABSTOP);
    return dialog.Take();
}

platform::DialogTemplate AlertDialog() {
    using platform::ControlKind;
    DialogBuilder dialog(u"Imposta Alert");
    const platform::ControlStyle edit =
        platform::ES_AUTOHSCROLL | platform::WS_BORDER | platform::WS_TABSTOP;
    // This text and the prices below start empty and carry ids, unlike the fixed labels, so that
    // they can be filled for the chosen instrument.
    dialog.Add(ControlKind::Static, kAlertNameText, u"", 3, 3, 131, 8, 0);
    dialog.Add(ControlKind::Static, kAlertPricesText, u"", 3, 15, 131, 8, 0);
    dialog.Add(ControlKind::Static, none, u"Se:", 3, 26, 12, 8, 0);
    dialog.Add(ControlKind::ComboBox, kAlertConditionList, u"", 18, 25, 116, 30,
               platform::CBS_DROPDOWNLIST | platform::WS_VSCROLL | platform::WS_TABSTOP);
    dialog.Add(ControlKind::Static, none, u"\u00e8 maggiore di:", 3, 44, 46, 8, 0);
    dialog.Add(ControlKind::Edit, kAlertUpperEdit, u"", 59, 42, 75, 14, edit);
    dialog.Add(ControlKind::Static, none, u"o \u00e8 minore di:", 3, 60, 44, 8, 0);
    dialog.Add(ControlKind::Edit, kAlertLowerEdit, u"", 59, 58, 75, 14, edit);
    // WS_GROUP opens the radio group, and "E-mail" joins it by coming next without that flag; a
    // control with WS_GROUP put between the two would split the choice.
    dialog.Add(ControlKind::RadioButton, kAlertSmsButton, u"SMS", 55, 76, 27, 10,
               platform::WS_GROUP | platform::WS_TABSTOP);
    dialog.Add(ControlKind::RadioButton, kAlertEmailButton, u"E-mail", 101, 76, 33, 10, 0);
    dialog.Add(ControlKind::Static, none, u"Destinatario:", 3, 76, 42, 8, 0);
    dialog.Add(ControlKind::Edit, kAlertRecipientEdit, u"", 3, 86, 131, 14, edit);
    dialog.Add(ControlKind::Button, platform::IDOK, u"OK", 26, 137, 50, 14,
               platform::BS_DEFPUSHBUTTON | platform::WS_TABSTOP);
    dialog.Add(ControlKind::Button, platform::IDCANCEL, u"Annulla", 84, 137, 50, 14,
               platform::WS_TABSTOP);
    return dialog.Take();
}

}  // namespace

platform::DialogTemplate LoadDialogTemplate(std::uint32_t id) {
    switch (id) {
        case IDD_LOGIN:
            return LoginDialog();
        case IDD_SEARCH:
            return SearchDialog();
        case IDD_SEARCH_RESULTS:
            return SearchResultsDialog();
        case IDD_ALERT:
            return AlertDialog();
        default:
            return {};
    }
}
