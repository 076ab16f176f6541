// The user's preferences, typed values with their defaults in the settings key (session/
// SettingsStore.h's file): the flash's palette, the flash on or off, and the local alerts'
// desktop notifications on or off. UI thread only.
#pragma once

#include <cstdint>

// A number setting: a DWORD value of that name in the settings key, its default when it is
// missing, of another type, or outside minimum..maximum.
class NumberSetting {
public:
    constexpr NumberSetting(const char16_t* name, std::int32_t defaultValue, std::int32_t minimum,
                            std::int32_t maximum)
        : name_(name), default_(defaultValue), minimum_(minimum), maximum_(maximum) {}

    std::int32_t Value() const;
    // Writes value (one outside the range is refused). False when it is refused or the settings
    // file can't be written.
    bool Write(std::int32_t value) const;
    std::int32_t Default() const { return default_; }

private:
    const char16_t* name_;
    std::int32_t default_;
    std::int32_t minimum_;
    std::int32_t maximum_;
};

// "FlashPalette": 0 red, green and grey; 1 blue, orange and grey.
inline constexpr NumberSetting FlashPalette{u"FlashPalette", 0, 0, 1};
// "Flash": 1 a new price flashes its cell, 0 it does not.
inline constexpr NumberSetting FlashOn{u"Flash", 1, 0, 1};
// "AlertNotifications": 1 a firing local alert is a desktop notification, 0 a status line only.
inline constexpr NumberSetting AlertNotifications{u"AlertNotifications", 1, 0, 1};
