// Sealing secrets for the current user with libsodium's secretbox. A blob is "LRP1", the keeper
// of its key ('S' the Secret Service, 'F' the key file), a random nonce, then the sealed bytes
// with their authentication tag. The 32-byte key is made at random once per user; the Secret
// Service keeps it as hex text under the attribute purpose=password-key, the key file as raw
// bytes. A Secret Service that does not answer in kSecretServiceTimeout is not asked again in
// this run. The Secret Service part is built when libsecret is (see CMakeLists.txt). Secret areas
// are locked with sodium_mlock, which on Linux also leaves them out of core dumps.
#include "platform/DataProtection.h"

#include "platform/UserFolders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include <libsecret/secret.h>

namespace platform {

namespace {

constexpr std::array<std::uint8_t, 4> kMagic = {'L', 'R', 'P', '1'};
constexpr std::uint8_t kKeptByService = 'S';
constexpr std::uint8_t kKeptInFile = 'F';
constexpr std::size_t kHeaderSize = kMagic.size() + 1 + crypto_secretbox_NONCEBYTES;
constexpr std::chrono::milliseconds kSecretServiceTimeout{2000};
constexpr const char* kKeyFileName = "protection.key";

using Key = std::array<std::uint8_t, crypto_secretbox_KEYBYTES>;

struct HeldKey {
    bool held = false;
    Key key{};
    void Forget() {
        sodium_memzero(key.data(), key.size());
        held = false;
    }
};

std::mutex protectionMutex;
std::filesystem::path folderOverride;
HeldKey fileKey;
HeldKey serviceKey;
bool serviceSilent = false;  // did not answer once: not asked again
int serviceEnabled = -1;     // -1: decided by the environment

const char* NonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

std::filesystem::path ChosenFolder() {
    return folderOverride.empty() ? UserConfigFolder() : folderOverride;
}

enum class KeyFileState { Read, Missing, Broken, Unreadable };

KeyFileState ReadKeyFile(const std::filesystem::path& file, Key& key) {
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return errno == ENOENT ? KeyFileState::Missing : KeyFileState::Unreadable;
    }
    struct stat st {};
    KeyFileState state = KeyFileState::Broken;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        st.st_size == static_cast<off_t>(key.size()) &&
        read(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size())) {
        state = KeyFileState::Read;
        if ((st.st_mode & 077) != 0) {
            fchmod(fd, 0600);  // nobody else may read it
        }
    }
    close(fd);
    return state;
}

// Writes a new key beside the file and moves it in place: with link() so that a key another
// process wrote meanwhile is kept, or with rename() over a broken file.
bool WriteKeyFile(const std::filesystem::path& file, const Key& key, bool replace, bool& raced) {
    raced = false;
    if (!MakePrivateFolders(file.parent_path())) {
        return false;
    }
    std::string temp = file.string() + ".XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool written = fchmod(fd, 0600) == 0 &&
                         write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) &&
                         fsync(fd) == 0;
    bool placed = false;
    if (close(fd) == 0 && written) {
        placed = replace ? rename(temp.c_str(), file.c_str()) == 0
                         : link(temp.c_str(), file.c_str()) == 0;
        raced = !placed && errno == EEXIST;
    }
    unlink(temp.c_str());  // after link() the temporary name goes; after rename() it is gone
    return placed;
}

// The key file's key, made when create is set and there is none (or a broken one).
bool GetFileKey(bool create, Key& key) {
    if (fileKey.held) {
        key = fileKey.key;
        return true;
    }
    const std::filesystem::path folder = ChosenFolder();
    if (folder.empty()) {
        return false;
    }
    const std::filesystem::path file = folder / kKeyFileName;
    KeyFileState state = ReadKeyFile(file, key);
    if (state != KeyFileState::Read && create &&
        (state == KeyFileState::Missing || state == KeyFileState::Broken)) {
        Key fresh;
        randombytes_buf(fresh.data(), fresh.size());
        bool raced = false;
        const bool placed = WriteKeyFile(file, fresh, state == KeyFileState::Broken, raced);
        sodium_memzero(fresh.data(), fresh.size());
        // Read back what is there now: ours, or the one that won a race with us.
        state = placed || raced ? ReadKeyFile(file, key) : KeyFileState::Unreadable;
    }
    if (state != KeyFileState::Read) {
        sodium_memzero(key.data(), key.size());
        return false;
    }
    fileKey.key = key;
    fileKey.held = true;
    return true;
}

bool ServiceEnabled() {
    if (serviceEnabled >= 0) {
        return serviceEnabled == 1;
    }
    const char* choice = std::getenv("LIRNATO_SECRET_SERVICE");
    if (choice != nullptr && std::strcmp(choice, "0") == 0) {
        return false;
    }
    // Without a named session bus, libsecret would try to start one; a quote client must not.
    return NonEmptyEnv("DBUS_SESSION_BUS_ADDRESS") != nullptr;
}

const SecretSchema* KeySchema() {
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "org.lirnato.DataProtection";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0].name = "purpose";
        s.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        return s;
    }();
    return &schema;
}

// Runs call(cancellable) on a thread of its own and cancels it when it takes longer than the
// time-out. Returns false when it had to be cancelled.
template <typename Call>
bool RunWithTimeout(Call call) {
    GCancellable* cancellable = g_cancellable_new();
    std::mutex doneMutex;
    std::condition_variable doneChanged;
    bool done = false;
    std::thread worker([&] {
        call(cancellable);
        std::lock_guard<std::mutex> guard(doneMutex);
        done = true;
        doneChanged.notify_all();
    });
    bool inTime = true;
    {
        std::unique_lock<std::mutex> lock(doneMutex);
        if (!doneChanged.wait_for(lock, kSecretServiceTimeout, [&] { return done; })) {
            inTime = false;
            g_cancellable_cancel(cancellable);
        }
    }
    worker.join();
    g_object_unref(cancellable);
    return inTime;
}

// Asks the Secret Service for the key; makes and stores one when create is set and it has none.
bool GetServiceKey(bool create, Key& key) {
    bool found = false;
    bool answered = false;
    const bool inTime = RunWithTimeout([&](GCancellable* cancellable) {
        GError* error = nullptr;
        gchar* hex = secret_password_lookup_sync(KeySchema(), cancellable, &error, "purpose",
                                                 "password-key", static_cast<char*>(nullptr));
        answered = error == nullptr;
        if (error != nullptr) {
            g_error_free(error);
        }
        if (hex != nullptr) {
            std::size_t length = 0;
            found = std::strlen(hex) == key.size() * 2 &&
                    sodium_hex2bin(key.data(), key.size(), hex, key.size() * 2, nullptr, &length,
                                   nullptr) == 0 &&
                    length == key.size();
            secret_password_free(hex);  // wipes it
        }
    });
    if (!inTime || !answered) {
        serviceSilent = true;
        return false;
    }
    if (found || !create) {
        return found;
    }
    randombytes_buf(key.data(), key.size());
    std::array<char, crypto_secretbox_KEYBYTES * 2 + 1> hex{};
    sodium_bin2hex(hex.data(), hex.size(), key.data(), key.size());
    bool stored = false;
    const bool storedInTime = RunWithTimeout([&](GCancellable* cancellable) {
        GError* error = nullptr;
        stored = secret_password_store_sync(KeySchema(), SECRET_COLLECTION_DEFAULT,
                                            "Lirnato password protection key", hex.data(),
                                            cancellable, &error, "purpose", "password-key",
                                            static_cast<char*>(nullptr)) != FALSE;
        if (error != nullptr) {
            g_error_free(error);
        }
    });
    sodium_memzero(hex.data(), hex.size());
    if (!storedInTime || !stored) {
        serviceSilent = !storedInTime;
        sodium_memzero(key.data(), key.size());
        return false;
    }
    return true;
}

bool GetHeldServiceKey(bool create, Key& key) {
    if (serviceKey.held) {
        key = serviceKey.key;
        return true;
    }
    if (!ServiceEnabled() || serviceSilent || !GetServiceKey(create, key)) {
        return false;
    }
    serviceKey.key = key;
    serviceKey.held = true;
    return true;
}

void ForgetKeys() {
    fileKey.Forget();
    serviceKey.Forget();
    serviceSilent = false;
}

}  // namespace

bool ProtectData(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& blob) {
    blob.clear();
    if (sodium_init() < 0) {
        return false;
    }
    std::lock_guard<std::mutex> guard(protectionMutex);
    Key key;
    std::uint8_t keeper = kKeptByService;
    if (!GetHeldServiceKey(true, key)) {
        keeper = kKeptInFile;
        if (!GetFileKey(true, key)) {
            return false;
        }
    }
    blob.resize(kHeaderSize + crypto_secretbox_MACBYTES + data.size());
    std::copy(kMagic.begin(), kMagic.end(), blob.begin());
    blob[kMagic.size()] = keeper;
    std::uint8_t* nonce = blob.data() + kMagic.size() + 1;
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(blob.data() + kHeaderSize, data.data(), data.size(), nonce, key.data());
    sodium_memzero(key.data(), key.size());
    return true;
}

bool UnprotectData(std::span<const std::uint8_t> blob, std::vector<std::uint8_t>& data) {
    data.clear();
    if (blob.size() < kHeaderSize + crypto_secretbox_MACBYTES ||
        !std::equal(kMagic.begin(), kMagic.end(), blob.begin()) || sodium_init() < 0) {
        return false;
    }
    std::lock_guard<std::mutex> guard(protectionMutex);
    Key key;
    const std::uint8_t keeper = blob[kMagic.size()];
    const bool haveKey = keeper == kKeptByService ? GetHeldServiceKey(false, key)
                         : keeper == kKeptInFile  ? GetFileKey(false, key)
                                                  : false;
    if (!haveKey) {
        return false;
    }
    const std::uint8_t* nonce = blob.data() + kMagic.size() + 1;
    const std::size_t sealed = blob.size() - kHeaderSize;
    data.resize(sealed - crypto_secretbox_MACBYTES);
    const bool opened = crypto_secretbox_open_easy(data.data(), blob.data() + kHeaderSize, sealed,
                                                   nonce, key.data()) == 0;
    sodium_memzero(key.data(), key.size());
    if (!opened) {
        data.clear();
    }
    return opened;
}

void WipeMemory(void* data, std::size_t size) {
    sodium_memzero(data, size);
}

bool LockSecretMemory(void* data, std::size_t size) {
    // Out of dumps whether or not the lock is granted (sodium_mlock asks for both, but says only
    // how the lock went).
    ::madvise(data, size, MADV_DONTDUMP);
    if (sodium_init() < 0) {
        return false;
    }
    return sodium_mlock(data, size) == 0;
}

void UnlockSecretMemory(void* data, std::size_t size) {
    sodium_munlock(data, size);  // wipes it first, whether it was locked or not
}

std::filesystem::path DataProtectionFolder() {
    std::lock_guard<std::mutex> guard(protectionMutex);
    return ChosenFolder();
}

void SetDataProtectionFolder(const std::filesystem::path& folder) {
    std::lock_guard<std::mutex> guard(protectionMutex);
    folderOverride = folder;
    ForgetKeys();
}

void SetSecretServiceEnabled(bool enabled) {
    std::lock_guard<std::mutex> guard(protectionMutex);
    serviceEnabled = enabled ? 1 : 0;
    ForgetKeys();
}

}  // namespace platform
