// The texts of the local alerts as the window shows them: the conditions and states in Italian,
// a value as the quote list writes a price, and the line a firing alert notifies. Qt-free.
#pragma once

#include <array>
#include <string>

#include "feed/LocalAlerts.h"

// The conditions in AlertCondition's order, as the dialogs list them.
inline constexpr std::array<const char16_t*, 4> kAlertConditionNames = {
    u"Ultimo prezzo pari o superiore a",
    u"Ultimo prezzo pari o inferiore a",
    u"Variaz. % pari o superiore a",
    u"Variaz. % pari o inferiore a",
};

// "Attivo", "Scattato" or "Spento".
const char16_t* AlertStateName(AlertState state);

// The value as the list writes it: a price with its decimals, a change % with sign and two.
std::u16string AlertValueText(AlertCondition condition, double value);

// What a firing says below its title: "Ultimo prezzo pari o superiore a 12,5: ultimo prezzo
// 12,6 (+1,20%)".
std::u16string AlertFiringText(const AlertFiring& firing);
