// The user's preferences in the settings key.
#include "session/Preferences.h"

#include "session/SettingsStore.h"

std::int32_t NumberSetting::Value() const {
    // Only an existing key is read: a preference is never a reason to make the file.
    const platform::RegistryHandle handle = platform::OpenRegistryKey(
        platform::RegistryRoot::CurrentUser, SettingsKeyPath, platform::RegistryOpen::Existing);
    const auto value = platform::QueryRegistryValue(handle, name_);
    platform::CloseRegistryKey(handle);
    if (!value || value->type != platform::kRegDword || value->data.size() != 4) {
        return default_;
    }
    const std::int32_t number =
        static_cast<std::int32_t>(value->data[0] | (value->data[1] << 8) | (value->data[2] << 16) |
                                  (static_cast<std::uint32_t>(value->data[3]) << 24));
    return number >= minimum_ && number <= maximum_ ? number : default_;
}

bool NumberSetting::Write(std::int32_t value) const {
    if (value < minimum_ || value > maximum_) {
        return false;
    }
    RegistryKey key;
    if (!key.Open(platform::RegistryRoot::CurrentUser, SettingsKeyPath)) {
        return false;
    }
    RegistryWrites writes;
    writes.Number(name_, value);
    return key.Write(writes);
}
