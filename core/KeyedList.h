// KeyedList: the one container of the program. An ordered, growable array of entries, each an
// owned copy of an 8-bit key text and an attached object that the list never owns. Lookups ignore
// the case of A to Z; a list of kIndexFrom entries or more finds its keys through an index of its
// own (a hash table under the run's secret key, core/KeyHash.h), so that a list a server fills is
// searched in constant time, whatever keys it sends. A few operations split keys of the form
// name=value. Touches nothing but its own storage and, for LoadLines, the file it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The first storage of a list holds this many entries; each growth adds half of what it holds, so
// that building a list takes time in proportion to its length and a small list takes little room.
inline constexpr int kFirstCapacity = 16;

// Below this many entries Find scans the keys; from this many on the list keeps its index.
inline constexpr int kIndexFrom = 32;

// One entry of a KeyedList. The key is owned by the list; the object is only pointed to.
struct KeyedListEntry {
    char* key;
    void* object;
};

// Orders two entries for KeyedList::Sort: negative, zero or positive as for strcmp.
using KeyedListComparator = int (*)(const KeyedListEntry& a, const KeyedListEntry& b);

// The comparison of KeyedList::Find, usable for ordering: A to Z are taken as a to z, then bytes
// compare as unsigned values (accented letters compare by their code). A null text counts as
// empty. Returns negative, zero or positive as strcmp does.
int CompareTextNoCase(const char* a, const char* b);

class KeyedList {
public:
    KeyedList() = default;
    // Frees the key copies and the storage; attached objects are left alone.
    ~KeyedList();

    KeyedList(const KeyedList&) = delete;
    KeyedList& operator=(const KeyedList&) = delete;
    KeyedList(KeyedList&& other) noexcept;
    KeyedList& operator=(KeyedList&& other) noexcept;

    // Appends a copy of key (up to its first NUL) with object. Returns the new index, or -1 when
    // memory runs out (the list is then unchanged).
    int Append(std::string_view key, void* object = nullptr);

    // Inserts a copy of key with object at position; a position past the end appends, one below
    // 0 inserts at the front. Returns the position used, or -1 when memory runs out (the list is
    // then unchanged).
    int Insert(int position, std::string_view key, void* object = nullptr);

    int Count() const { return count_; }
    // Room allocated, in entries: at least Count(), 0 while the list is empty.
    int Capacity() const { return capacity_; }
    // Whether Find goes through the index (the list holds kIndexFrom entries or more, and the
    // index's memory could be had; without it Find scans, with the same results).
    bool Indexed() const { return slots_ != nullptr; }

    // The stored key, or nullptr when index is out of range. Valid until the entry goes.
    const char* KeyAt(int index) const;
    // The attached object, or nullptr when index is out of range or the entry has none.
    void* ObjectAt(int index) const;

    // Index of the first entry whose key equals text without regard to case, or -1. Constant
    // time on an indexed list.
    int Find(std::string_view text) const;
    // Writes Find(text) to index (also -1) and returns whether it was found.
    bool TryFind(std::string_view text, int& index) const;
    // Index of the first entry carrying exactly this object, or -1.
    int FindObject(const void* object) const;

    // Removes the entry and frees its key (never the object). An index out of range changes
    // nothing. Removing the last entry releases the storage as Clear does. Like Insert before the
    // end and Sort, it takes time in proportion to the list's length.
    void RemoveAt(int index);
    // Frees every key copy and the storage; count and capacity become 0. Objects are left alone.
    void Clear();

    // Reorders the entries by comparator (unstable: equal entries end in no particular order).
    void Sort(KeyedListComparator comparator);

    // The text after "name=" of the first key that begins with name followed by "=", without
    // regard to case; an empty text (never nullptr) when no key matches. Valid until that entry
    // goes.
    const char* ValueOf(std::string_view name) const;

    // The key at index up to its first "=" (the whole key when it has none), in an area of 256
    // bytes shared by all lists: valid until the next call, longer names are cut to 255
    // characters. An invalid index gives an empty text.
    const char* NamePartAt(int index) const;
    // The key at index after its first "=" (the whole key when it has none). An invalid index
    // gives an empty text.
    const char* ValuePartAt(int index) const;

    // Appends every line of the file at path as a key without object, in file order: trailing CR
    // and LF are removed, an empty line gives an empty key, a line longer than 511 characters
    // gives one entry per 511-character piece. At most limit entries are appended from at most
    // maxBytes bytes of the file (a line cut by that bound is left out). Returns false when lines
    // were left out for either bound or memory ran out; true otherwise, also for a file that
    // can't be opened or read, which appends nothing.
    bool LoadLines(const std::string& path, int limit = INT32_MAX, std::size_t maxBytes = SIZE_MAX);

    // The lines of text as LoadLines appends those of a file, at most limit entries. Returns false
    // when lines were left out at the limit or memory ran out.
    bool AppendLines(std::string_view text, int limit = INT32_MAX);

private:
    bool Grow();
    // The index after entries moved (or went): made afresh, or dropped below kIndexFrom entries.
    void RebuildIndex();
    // The index after an append: the new last entry placed, the index made (larger) when due.
    void IndexLast();
    void PlaceInIndex(std::int32_t index);
    void FreeIndex();

    std::int32_t count_ = 0;
    std::int32_t capacity_ = 0;
    KeyedListEntry* entries_ = nullptr;
    // Open addressing over the keys folded to lower case: each slot -1 or the index of the first
    // entry with its key; slotCount_ a power of two, at least twice count_. None below
    // kIndexFrom entries.
    std::int32_t* slots_ = nullptr;
    std::size_t slotCount_ = 0;
};
