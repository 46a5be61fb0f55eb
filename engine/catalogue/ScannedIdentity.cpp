/*
 * Keeps each drive's CScannedIdentity, and the readers' CScannedDerived beside it, in a static
 * table of 256 slots keyed by the drive letter folded to upper case. It also runs an identity's
 * two phases. While a scan runs, the Add methods append packed sequence numbers and gathered reads
 * in arrival order, and they store directory entries in blocks of kEntriesPerBlock slots. Seal
 * then sorts and deduplicates, so that SequenceAt and GatheredAt can binary-search, and trims the
 * reserve. Every slot reset drops the derived record before the identity.
 */
#include "ScannedIdentity.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>


namespace {

// Only 'a'..'z' are folded; any other char, digits included, keys a slot of its own as given.
char DriveKey(char drive) { return drive >= 'a' && drive <= 'z' ? static_cast<char>(drive - 'a' + 'A') : drive; }

// A drive's record and the readers' record kept with it, which goes first.
struct Slot {
    std::unique_ptr<CScannedIdentity> identity;
    std::unique_ptr<CScannedDerived> derived;

    void Reset(CScannedIdentity* fresh) {
        // The derived record goes first, so it never outlives the identity it was worked out from.
        derived.reset();
        identity.reset(fresh);
    }
};

// One slot per drive letter; A..Z and whatever else a caller names a drive by.
std::array<Slot, 256>& Slots() {
    static std::array<Slot, 256> slots;
    return slots;
}

// The cast through unsigned char sends a negative char to slots 128..255 rather than below the
// array.
Slot& SlotOf(char drive) { return Slots()[static_cast<unsigned char>(DriveKey(drive))]; }

}  // namespace

CScannedIdentity::CScannedIdentity(const uint8_t* bootSector) {
    std::memcpy(m_bootSector, bootSector, kBootSectorBytes);
}

void CScannedIdentity::AddSequence(uint64_t position, uint16_t sequence) {
    // Beyond 48 bits lies no record of a volume that can be made; nothing is
    // remembered there, as for a row the scan listed no record for.
    if (m_sealed || position > kLargestPosition) return;
    // Position in the high 48 bits, sequence in the low 16: position 3 with sequence 7 packs to
    // 0x30007.
    m_sequences.push_back(position << kPositionShift | sequence);
}

void CScannedIdentity::AddEntry(uint64_t record, uint64_t place, const uint8_t* bytes) {
    if (m_sealed || record == 0 || place == 0 || !bytes) return;
    // Records between the last slot and this one get slots marked empty by place 0. With
    // m_entryCount 2 and record 5, slots 3..5 are made and 3 and 4 stay empty. A record at or
    // below m_entryCount overwrites its slot.
    while (m_entryCount < record) {
        if (m_entryCount % kEntriesPerBlock == 0) {
            m_entryBlocks.emplace_back(new Entry[kEntriesPerBlock]);
            m_lastBlockSize = kEntriesPerBlock;
        }
        m_entryBlocks.back()[m_entryCount % kEntriesPerBlock].place = 0;
        ++m_entryCount;
    }
    // Records count from 1, so record 4097 lands in block 1 at index 0.
    Entry& entry = m_entryBlocks[(record - 1) / kEntriesPerBlock][(record - 1) % kEntriesPerBlock];
    entry.place = place;
    std::memcpy(entry.bytes, bytes, kEntryBytes);
}

void CScannedIdentity::AddGathered(uint64_t position, uint32_t first, uint64_t rest) {
    if (m_sealed) return;
    // Unsorted until Seal, which orders the list by position.
    m_gathered.push_back({position, rest, first});
}

void CScannedIdentity::Seal() noexcept {
    if (m_sealed) return;
    m_sealed = true;
    // Mostly appended in order already; a position listed twice was read twice
    // by one scan, the same bytes.
    if (!std::is_sorted(m_sequences.begin(), m_sequences.end())) std::sort(m_sequences.begin(), m_sequences.end());
    // Only equal packed values collapse. A position seen with two different sequence numbers keeps
    // both, and SequenceAt then finds the smaller.
    m_sequences.erase(std::unique(m_sequences.begin(), m_sequences.end()), m_sequences.end());
    // A record read twice by one scan keeps what it was read as first.
    std::stable_sort(m_gathered.begin(), m_gathered.end(),
                     [](const Gathered& a, const Gathered& b) { return a.position < b.position; });
    // Sorting is done before this point, so a failed allocation still leaves the lookups
    // searchable.
    try {
        m_sequences.shrink_to_fit();
        m_gathered.shrink_to_fit();
        // A count that is a multiple of kEntriesPerBlock means the last block is full and stays as
        // it is; otherwise it is cut to its used slots, and m_lastBlockSize tells HeapBytes so.
        const size_t used = static_cast<size_t>(m_entryCount % kEntriesPerBlock);
        if (used != 0) {
            std::unique_ptr<Entry[]> exact(new Entry[used]);
            std::copy(m_entryBlocks.back().get(), m_entryBlocks.back().get() + used, exact.get());
            m_entryBlocks.back() = std::move(exact);
            m_lastBlockSize = used;
        }
        m_entryBlocks.shrink_to_fit();
    } catch (const std::bad_alloc&) {
    }
}

bool CScannedIdentity::SequenceAt(uint64_t position, uint16_t* sequence) const {
    if (position > kLargestPosition) return false;
    // The key is the position with sequence 0, the smallest packed value for it, so lower_bound
    // lands on the position's first entry if there is one.
    const uint64_t key = position << kPositionShift;
    const auto at = std::lower_bound(m_sequences.begin(), m_sequences.end(), key);
    if (at == m_sequences.end() || (*at >> kPositionShift) != position) return false;
    if (sequence) *sequence = static_cast<uint16_t>(*at);
    return true;
}

const uint8_t* CScannedIdentity::EntryOf(uint64_t record, uint64_t* place) const {
    if (record == 0 || record > m_entryCount) return nullptr;
    const Entry& entry = m_entryBlocks[(record - 1) / kEntriesPerBlock][(record - 1) % kEntriesPerBlock];
    // A gap slot filled by AddEntry for a later record.
    if (entry.place == 0) return nullptr;
    if (place) *place = entry.place;
    return entry.bytes;
}

bool CScannedIdentity::GatheredAt(uint64_t position, uint32_t* first, uint64_t* rest) const {
    // lower_bound finds the earliest of equal positions, which stable_sort left as the first one
    // added.
    const auto at = std::lower_bound(m_gathered.begin(), m_gathered.end(), position,
                                     [](const Gathered& g, uint64_t p) { return g.position < p; });
    if (at == m_gathered.end() || at->position != position) return false;
    if (first) *first = at->first;
    if (rest) *rest = at->rest;
    return true;
}

size_t CScannedIdentity::HeapBytes() const {
    size_t bytes = m_sequences.capacity() * sizeof(uint64_t) + m_gathered.capacity() * sizeof(Gathered) +
                   m_entryBlocks.capacity() * sizeof(std::unique_ptr<Entry[]>);
    if (!m_entryBlocks.empty())
        bytes += ((m_entryBlocks.size() - 1) * kEntriesPerBlock + m_lastBlockSize) * sizeof(Entry);
    return bytes;
}

CScannedIdentity* BeginScannedIdentity(char drive, const uint8_t* bootSector) {
    Slot& slot = SlotOf(drive);
    // The old record and its derived one are freed before the new one is allocated; a null boot
    // sector leaves the slot empty.
    slot.Reset(nullptr);
    if (bootSector) slot.Reset(new CScannedIdentity(bootSector));
    return slot.identity.get();
}

CScannedIdentity* ScannedIdentityToWrite(char drive) { return SlotOf(drive).identity.get(); }

const CScannedIdentity* ScannedIdentityOf(char drive) { return SlotOf(drive).identity.get(); }

const uint8_t* ScannedVolumeOf(char drive) {
    const CScannedIdentity* identity = ScannedIdentityOf(drive);
    return identity ? identity->BootSector() : nullptr;
}

CScannedDerived* ScannedDerivedOf(char drive) { return SlotOf(drive).derived.get(); }

void KeepScannedDerived(char drive, std::unique_ptr<CScannedDerived> derived) {
    Slot& slot = SlotOf(drive);
    // Without an identity, the derived record is destroyed with the argument.
    if (slot.identity) slot.derived = std::move(derived);
}

void ForgetScannedIdentities() {
    for (Slot& slot : Slots()) slot.Reset(nullptr);
}
