// What the recovery works out once per scanned volume and keeps for the many
// requests after it (a folder of thousands of files is recovered one entry
// point call at a time): who owns the clusters of a FAT32 volume's rows, the
// runs of an NTFS volume's $Bitmap, the row last read by its record and the names a
// folder holds more than once. They live in the drive's CScannedIdentity and
// are forgotten with it (a new scan, the table dropped, the catalogue opened
// anew), and when the letter no longer holds the scanned volume. What is read
// from the volume's bytes is kept for one opening of its device as well
// (CVolumeDevice::Opening): a card swapped for a clone whose boot sector is
// the same is opened afresh, and its chains are walked anew.
//
// Threading: as the identity's derived record (see ScannedIdentity.h), made,
// read and dropped only by the entry points on the main thread, one at a time;
// no lock.
#pragma once

#include <cstdint>
#include <memory>

#include "ScannedIdentity.h"

class CRecoveryCaches : public CScannedDerived {
public:
    // One kept thing of the recovery's, of a type its user defines.
    class Slot {
    public:
        virtual ~Slot() = default;
    };
    enum Kind { kClusterOwners, kBitmapRuns, kRowByRecord, kSharedNames, kKinds };

    // The kind's slot as T, made (empty) on first use. Each kind is kept as
    // one type, its user's.
    template <typename T>
    T& Get(Kind kind) {
        if (!m_slots[kind]) m_slots[kind].reset(new T);
        return static_cast<T&>(*m_slots[kind]);
    }

private:
    std::unique_ptr<Slot> m_slots[kKinds];
};

// The drive's caches, made on first use; null when no scanned identity is
// kept for the drive (its rows, if any, were not read by a scan since the
// catalogue was opened): its callers then work out what they need afresh.
CRecoveryCaches* RecoveryCachesOf(char drive);
// Forgets the drive's caches, the identity staying (the letter found holding
// another volume: the scanned one may be put back, but nothing worked out
// meanwhile is kept).
void ForgetRecoveryCaches(char drive);
// The drive's kept slot of the kind, or `scratch` (its caller's, empty) where
// the drive keeps no caches; *kept (when asked) tells which.
template <typename T>
T& KeptOr(char drive, CRecoveryCaches::Kind kind, T* scratch, bool* kept = nullptr) {
    CRecoveryCaches* caches = RecoveryCachesOf(drive);
    if (kept) *kept = caches != nullptr;
    return caches ? caches->Get<T>(kind) : *scratch;
}
