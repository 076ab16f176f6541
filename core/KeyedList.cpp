// KeyedList: storage, its index, lookups, name=value splitting and line loading.
#include "core/KeyedList.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "core/KeyHash.h"

namespace {

// NamePartAt's result area, shared by every list.
char namePartArea[256];

// LoadLines hands out pieces of at most this many characters, as a 512-byte line buffer would.
constexpr std::size_t kLinePiece = 511;

// The index's first size, in slots; it doubles whenever the entries would fill more than half.
constexpr std::size_t kFirstSlotCount = 64;

// Bytes outside A to Z, accented letters included, pass unchanged, so the result does not depend
// on the process locale.
unsigned char FoldCase(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// A key is a NUL-terminated text: anything after an embedded NUL could never be read back.
std::string_view UpToNul(std::string_view text) {
    return text.substr(0, std::min(text.find('\0'), text.size()));
}

// key ends at its NUL while text has a length, so both ends are checked: the loop rejects a key
// that is shorter than text, the final test one that is longer.
bool EqualNoCase(const char* key, std::string_view text) {
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        if (key[i] == '\0' || FoldCase(static_cast<unsigned char>(key[i])) !=
                                  FoldCase(static_cast<unsigned char>(text[i]))) {
            return false;
        }
    }
    return key[i] == '\0';
}

char* CopyText(std::string_view text) {
    char* copy = new (std::nothrow) char[text.size() + 1];
    if (copy != nullptr) {
        std::memcpy(copy, text.data(), text.size());
        copy[text.size()] = '\0';
    }
    return copy;
}

}  // namespace

int CompareTextNoCase(const char* a, const char* b) {
    if (a == nullptr) {
        a = "";
    }
    if (b == nullptr) {
        b = "";
    }
    for (;; ++a, ++b) {
        const unsigned char ca = FoldCase(static_cast<unsigned char>(*a));
        const unsigned char cb = FoldCase(static_cast<unsigned char>(*b));
        if (ca != cb || ca == '\0') {
            // Both bytes are promoted to int before the subtraction, so the result can be
            // negative. A text that is a prefix of the other meets its NUL first and sorts before
            // it.
            return ca - cb;
        }
    }
}

KeyedList::~KeyedList() {
    Clear();
}

KeyedList::KeyedList(KeyedList&& other) noexcept
    : count_(std::exchange(other.count_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      entries_(std::exchange(other.entries_, nullptr)),
      slots_(std::exchange(other.slots_, nullptr)),
      slotCount_(std::exchange(other.slotCount_, 0)) {}

KeyedList& KeyedList::operator=(KeyedList&& other) noexcept {
    if (this != &other) {
        Clear();
        count_ = std::exchange(other.count_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        entries_ = std::exchange(other.entries_, nullptr);
        slots_ = std::exchange(other.slots_, nullptr);
        slotCount_ = std::exchange(other.slotCount_, 0);
    }
    return *this;
}

bool KeyedList::Grow() {
    if (capacity_ == INT_MAX) {
        return false;
    }
    const int step = std::max(kFirstCapacity, capacity_ / 2);
    const int newCapacity = capacity_ > INT_MAX - step ? INT_MAX : capacity_ + step;
    auto* grown = new (std::nothrow) KeyedListEntry[static_cast<std::size_t>(newCapacity)];
    if (grown == nullptr) {
        return false;
    }
    std::copy(entries_, entries_ + count_, grown);
    delete[] entries_;
    entries_ = grown;
    capacity_ = newCapacity;
    return true;
}

int KeyedList::Append(std::string_view key, void* object) {
    return Insert(count_, key, object);
}

int KeyedList::Insert(int position, std::string_view key, void* object) {
    position = std::clamp(position, 0, count_);
    char* copy = CopyText(UpToNul(key));
    if (copy == nullptr) {
        return -1;
    }
    if (count_ == capacity_ && !Grow()) {
        delete[] copy;
        return -1;
    }
    std::copy_backward(entries_ + position, entries_ + count_, entries_ + count_ + 1);
    entries_[position] = KeyedListEntry{copy, object};
    ++count_;
    if (position == count_ - 1) {
        IndexLast();
    } else {
        RebuildIndex();
    }
    return position;
}

void KeyedList::FreeIndex() {
    delete[] slots_;
    slots_ = nullptr;
    slotCount_ = 0;
}

void KeyedList::PlaceInIndex(std::int32_t index) {
    const char* key = entries_[index].key;
    const std::size_t mask = slotCount_ - 1;
    for (std::size_t slot = KeyHashNoCase(key) & mask;; slot = (slot + 1) & mask) {
        const std::int32_t held = slots_[slot];
        if (held < 0) {
            slots_[slot] = index;
            return;
        }
        // Entries are placed in their order, so the one held is the first of an equal key.
        if (CompareTextNoCase(entries_[held].key, key) == 0) {
            return;
        }
    }
}

void KeyedList::RebuildIndex() {
    if (count_ < kIndexFrom) {
        FreeIndex();
        return;
    }
    std::size_t wanted = kFirstSlotCount;
    while (wanted / 2 < static_cast<std::size_t>(count_)) {
        wanted *= 2;
    }
    if (wanted != slotCount_) {
        auto* slots = new (std::nothrow) std::int32_t[wanted];
        FreeIndex();
        if (slots == nullptr) {
            return;  // Find scans until the memory can be had
        }
        slots_ = slots;
        slotCount_ = wanted;
    }
    std::fill(slots_, slots_ + slotCount_, -1);
    for (std::int32_t i = 0; i < count_; ++i) {
        PlaceInIndex(i);
    }
}

void KeyedList::IndexLast() {
    if (count_ < kIndexFrom) {
        return;
    }
    if (slots_ == nullptr || static_cast<std::size_t>(count_) > slotCount_ / 2) {
        RebuildIndex();
        return;
    }
    PlaceInIndex(count_ - 1);
}

const char* KeyedList::KeyAt(int index) const {
    return (index >= 0 && index < count_) ? entries_[index].key : nullptr;
}

void* KeyedList::ObjectAt(int index) const {
    return (index >= 0 && index < count_) ? entries_[index].object : nullptr;
}

int KeyedList::Find(std::string_view text) const {
    if (slots_ != nullptr) {
        const std::size_t mask = slotCount_ - 1;
        for (std::size_t slot = KeyHashNoCase(text) & mask;; slot = (slot + 1) & mask) {
            const std::int32_t held = slots_[slot];
            if (held < 0) {
                return -1;
            }
            if (EqualNoCase(entries_[held].key, text)) {
                return held;
            }
        }
    }
    for (int i = 0; i < count_; ++i) {
        if (EqualNoCase(entries_[i].key, text)) {
            return i;
        }
    }
    return -1;
}

bool KeyedList::TryFind(std::string_view text, int& index) const {
    index = Find(text);
    return index >= 0;
}

// Compares addresses only; a null object finds the first entry that carries none.
int KeyedList::FindObject(const void* object) const {
    for (int i = 0; i < count_; ++i) {
        if (entries_[i].object == object) {
            return i;
        }
    }
    return -1;
}

void KeyedList::RemoveAt(int index) {
    if (index < 0 || index >= count_) {
        return;
    }
    delete[] entries_[index].key;
    std::copy(entries_ + index + 1, entries_ + count_, entries_ + index);
    --count_;
    if (count_ <= 0) {
        Clear();
        return;
    }
    RebuildIndex();
}

void KeyedList::Clear() {
    for (int i = 0; i < count_; ++i) {
        delete[] entries_[i].key;
    }
    delete[] entries_;
    entries_ = nullptr;
    count_ = 0;
    capacity_ = 0;
    FreeIndex();
}

void KeyedList::Sort(KeyedListComparator comparator) {
    if (comparator == nullptr || count_ < 2) {
        return;
    }
    std::sort(entries_, entries_ + count_,
              [comparator](const KeyedListEntry& a, const KeyedListEntry& b) {
                  return comparator(a, b) < 0;
              });
    RebuildIndex();
}

const char* KeyedList::ValueOf(std::string_view name) const {
    // Compared in place rather than by forming "name=" in a fixed area, so that a name of any
    // length is looked up correctly and nothing can overflow.
    for (int i = 0; i < count_; ++i) {
        const char* key = entries_[i].key;
        std::size_t n = 0;
        while (n < name.size() && key[n] != '\0' &&
               FoldCase(static_cast<unsigned char>(key[n])) ==
                   FoldCase(static_cast<unsigned char>(name[n]))) {
            ++n;
        }
        // The "=" must follow the matched name directly: for name "RATE" the key "Rate=5" gives
        // "5", while "Rates=5" is passed over because its fifth character is "s".
        if (n == name.size() && key[n] == '=') {
            return key + n + 1;
        }
    }
    return "";
}

const char* KeyedList::NamePartAt(int index) const {
    const char* key = KeyAt(index);
    if (key == nullptr) {
        namePartArea[0] = '\0';
        return namePartArea;
    }
    std::size_t n = std::strcspn(key, "=");
    n = std::min(n, sizeof(namePartArea) - 1);
    std::memcpy(namePartArea, key, n);
    namePartArea[n] = '\0';
    return namePartArea;
}

const char* KeyedList::ValuePartAt(int index) const {
    const char* key = KeyAt(index);
    if (key == nullptr) {
        return "";
    }
    const char* equals = std::strchr(key, '=');
    // Points into the stored key, so unlike NamePartAt's result it survives further calls, until
    // the entry goes.
    return equals != nullptr ? equals + 1 : key;
}

bool KeyedList::LoadLines(const std::string& path, int limit, std::size_t maxBytes) {
    // Binary mode: the files' writers read them in text mode, which turned CR LF into LF; removing
    // every trailing CR and LF below gives the same lines from files written either way.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return true;
    }
    std::string content;
    char chunk[4096];
    std::size_t got = 0;
    bool cut = false;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        if (content.size() + got > maxBytes) {
            // content never exceeds maxBytes, so the subtraction can't wrap. With a bound of 5000,
            // the first chunk brings 4096 bytes and the second adds 904. A file of exactly
            // maxBytes bytes is not cut.
            content.append(chunk, maxBytes - content.size());
            cut = true;
            break;
        }
        content.append(chunk, got);
    }
    // The error state has to be read before fclose ends the stream. After a read error the part
    // already read is dropped as a whole.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        return true;
    }
    if (cut) {
        // The line the bound went through is not whole.
        const std::size_t lastEnd = content.rfind('\n');
        // Keeps everything through the last LF; without one, not a single line is whole and
        // nothing is appended.
        content.resize(lastEnd == std::string::npos ? 0 : lastEnd + 1);
    }
    // AppendLines stands first so that the whole lines are appended even when the file was cut.
    return AppendLines(content, limit) && !cut;
}

bool KeyedList::AppendLines(std::string_view text, int limit) {
    std::string_view rest = text;
    // An LF ends a line rather than separating two, so "a\n\nb\n" gives "a", an empty key and "b",
    // with no empty entry at the end.
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = (end == std::string_view::npos) ? std::string_view() : rest.substr(end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
            line.remove_suffix(1);
        }
        // A long line arrives as several pieces, each an entry of its own.
        do {
            // Checked only when another piece is waiting, so a text with exactly limit entries
            // still returns true. The body runs before the loop's test, which is how an empty line
            // gets its entry.
            if (limit <= 0) {
                return false;
            }
            std::string_view piece = line.substr(0, kLinePiece);
            // The full piece is taken off the line before its CRs are trimmed, so no character
            // comes twice. A line of 1000 characters gives pieces of 511 and 489.
            line.remove_prefix(piece.size());
            while (!piece.empty() && piece.back() == '\r') {
                piece.remove_suffix(1);
            }
            // Entries appended before a failure stay in the list.
            if (Append(piece) < 0) {
                return false;
            }
            --limit;
        } while (!line.empty());
    }
    return true;
}
