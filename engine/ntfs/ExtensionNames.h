// The names and sizes that extension records lend their base records, paired
// over a deep scan's walk. When a record outgrows itself, its $FILE_NAME and
// the first piece of its $DATA can move to extension records, which name the
// base record (number and sequence number) in their header; the walk meets the
// base record and its extension records in any order, and may not be able to
// trust the master file table to find one from the other.
//
// Only small decoded facts are kept, never whole records: per pending base
// record (one with an attribute list) its row as far as the record itself
// holds it; per base reference that extension records name, the longest name
// and the first $DATA piece they hold. The rows come out at Flush, once the
// walk has met everything.
//
// The name chosen does not depend on the order the walk meets the records in,
// and is the one the quick scan chooses following the attribute list: the
// longest; of equal length the base record's own (the first in its order),
// then the one in the extension record of the lowest number (the first in
// that record's order).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "MftRecord.h"

class CExtensionNames {
public:
    // A base record with an attribute list, read at `position`; its row takes
    // the id `id`.
    void AddBase(const NtfsScanRow& row, uint64_t position, uint64_t id);
    // An extension record, number `number` in the table: its longest name and
    // first $DATA piece go to the base record its header names.
    void AddExtension(const NtfsScanRow& row, uint64_t number);

    // Every pending base record with a name (its own, or one an extension
    // record lends it) as a complete row: insert(const NtfsFileInfo&, record
    // flags, position, id). A base record whose names are all gone gives none.
    // Everything is forgotten afterwards.
    template <typename Insert>
    void Flush(Insert insert) {
        NtfsFileInfo info;
        for (const Pending& base : m_bases) {
            if (Complete(base, &info)) insert(info, base.recordFlags, base.position, base.id);
        }
        m_bases = {};
        m_lent = {};
    }

    size_t PendingBases() const { return m_bases.size(); }
    size_t LendingBases() const { return m_lent.size(); }

private:
    // What extension records lend one base reference.
    struct Lent {
        std::wstring name;
        uint64_t nameRecord = ~uint64_t(0);  // the extension record the name is in
        uint64_t parentReference = 0;
        uint32_t flags = 0;
        uint64_t size = 0;
        int64_t firstSector = -1;  // -1: the piece maps no first cluster
        bool hasData = false;
        bool dataNamed = false;
    };
    // A base record's own facts.
    struct Pending {
        std::wstring name;
        uint64_t parentReference = 0;
        uint32_t flags = 0;
        uint64_t size = 0;
        uint64_t created = 0, modified = 0, accessed = 0;
        int64_t firstSector = 0;  // of its own $DATA, else its own sector
        uint32_t recordNumber = 0;
        uint64_t position = 0;
        uint64_t id = 0;
        uint16_t recordFlags = 0;
        uint16_t sequenceNumber = 0;
        bool hasData = false;
    };

    const Lent* LentTo(const Pending& base) const;
    bool Complete(const Pending& base, NtfsFileInfo* info) const;

    std::vector<Pending> m_bases;
    std::unordered_map<uint64_t, Lent> m_lent;  // by base reference
};
