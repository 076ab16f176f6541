// The shell's strings, menu 102 with its menu-bar record, accelerator table 3 and dialog 103.
#include "resources/Resources.h"

#include <string>
#include <utility>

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
    static constexpr MenuBarRecord kMainMenuBar{IDR_MAIN_MENU, 40001, IDS_TOOLS, 0};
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
    tables.items = {
        MenuItem{u"I Miei Titoli", 40014, MF_STRING | MF_GRAYED, {}},
        MenuItem{u"Aggiungi titolo...", 40011, MF_STRING | MF_GRAYED, {}},
        MenuItem{u"", 0, MF_SEPARATOR, {}},
    };
    MenuItem tools{u"Strumenti", 0, MF_POPUP, {}};
    tools.items = {
        MenuItem{u"Login...", 40006, MF_STRING, {}},
        tables,
        MenuItem{u"News", 40009, MF_STRING | MF_GRAYED, {}},
        MenuItem{u"Lista Alert", 40013, MF_STRING | MF_GRAYED, {}},
        MenuItem{u"Guida", 40026, MF_STRING, {}},
        MenuItem{u"Esci", 40005, MF_STRING, {}},
    };
    return {tools};
}

std::vector<platform::Accelerator> LoadAcceleratorTable(std::uint32_t id) {
    if (id != IDR_ACCELERATORS) {
        return {};
    }
    return {platform::Accelerator{platform::FVIRTKEY | platform::FCONTROL, 'Q', 1}};
}

platform::DialogTemplate LoadDialogTemplate(std::uint32_t id) {
    using platform::ControlKind;
    platform::DialogTemplate dialog;
    if (id != IDD_LOGIN) {
        return dialog;
    }
    dialog.title = u"Login";
    dialog.width = 140;
    dialog.height = 154;
    dialog.fontName = u"System";
    dialog.fontPointSize = 8;
    auto add = [&dialog](ControlKind kind, int controlId, std::u16string text, int x, int y,
                         int width, int height, platform::ControlStyle style) {
        platform::DialogControl control;
        control.kind = kind;
        control.id = controlId;
        control.text = std::move(text);
        control.x = x;
        control.y = y;
        control.width = width;
        control.height = height;
        control.style = style;
        dialog.controls.push_back(std::move(control));
    };
    const int none = platform::kNoControlId;
    add(ControlKind::Icon, none, u"101", 12, 12, 23, 21, 0);
    add(ControlKind::Static, none,
        u"Inserire le informazioni personali necessarie per accedere al servizio.", 43, 10, 82, 31,
        0);
    add(ControlKind::Static, none, u"Utente:", 12, 43, 70, 8, 0);
    add(ControlKind::Edit, 1020, u"", 12, 52, 113, 14,
        platform::ES_AUTOHSCROLL | platform::WS_BORDER | platform::WS_TABSTOP);
    add(ControlKind::Static, none, u"Password:", 12, 75, 70, 8, 0);
    add(ControlKind::Edit, 1021, u"", 12, 85, 113, 14,
        platform::ES_AUTOHSCROLL | platform::ES_PASSWORD | platform::WS_BORDER |
            platform::WS_TABSTOP);
    add(ControlKind::CheckBox, 1024, u"Ricorda la password", 12, 108, 80, 10, platform::WS_TABSTOP);
    add(ControlKind::Button, platform::IDOK, u"OK", 12, 133, 50, 14,
        platform::BS_DEFPUSHBUTTON | platform::WS_TABSTOP);
    add(ControlKind::Button, platform::IDCANCEL, u"Annulla", 75, 133, 50, 14, platform::WS_TABSTOP);
    return dialog;
}
