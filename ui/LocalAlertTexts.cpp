// The texts of the local alerts.
#include "ui/LocalAlertTexts.h"

#include "core/NumberText.h"

const char16_t* AlertStateName(AlertState state) {
    switch (state) {
        case AlertState::kArmed:
            return u"Attivo";
        case AlertState::kFired:
            return u"Scattato";
        case AlertState::kOff:
            return u"Spento";
    }
    return u"";
}

std::u16string AlertValueText(AlertCondition condition, double value) {
    if (WatchesChange(condition)) {
        return std::u16string(FormatNumber(value, kShowZero | kShowPlus, 2)) + u"%";
    }
    return FormatNumber(value, kShowZero, -1);
}

std::u16string AlertFiringText(const AlertFiring& firing) {
    std::u16string text =
        kAlertConditionNames[static_cast<std::size_t>(firing.alert.condition) & 3];
    text += u" ";
    text += AlertValueText(firing.alert.condition, firing.alert.value);
    text += u": ultimo prezzo ";
    text += FormatNumber(firing.lastPrice, kShowZero, -1);
    text += u" (";
    text += FormatNumber(firing.percentChange, kShowZero | kShowPlus, 2);
    text += u"%)";
    return text;
}
