// The shell's strings, menu 102 with its menu-bar record, and accelerator table 3.
#include "resources/Resources.h"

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
