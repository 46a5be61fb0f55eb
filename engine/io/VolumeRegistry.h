// The process-wide registry of open volumes: one volume object per drive letter,
// created and opened on the first request and kept while it answers, so that its
// handle and block cache serve every later operation on that letter. A device
// whose medium went away (a card or stick taken out, perhaps put back, perhaps
// another one in its place) is closed and destroyed when a request finds it so,
// and the letter is opened afresh. While its volume stays, a letter stays the
// kind it was first opened as: asking for it as the other kind gives none.
#pragma once

#include <map>

class CVolumeDevice;

enum class VolumeKind { Ntfs, Fat32 };

// How a request treats the kept volume: kKeep only asks whether the letter
// still names its device and whether a read failed; kReadBack also reads its
// boot sector back; kDropCache reads it back and empties its block cache.
enum class VolumeRequest { kKeep, kReadBack, kDropCache };

class CVolumeRegistry {
public:
    using Factory = CVolumeDevice* (*)();

    CVolumeRegistry() = default;
    CVolumeRegistry(const CVolumeRegistry&) = delete;
    CVolumeRegistry& operator=(const CVolumeRegistry&) = delete;
    // Closes and destroys every volume, in letter order.
    ~CVolumeRegistry();

    // The letter's volume when it was opened as `kind`, its cache emptied for
    // kDropCache. Not yet opened, or the kept one no longer answers (see
    // CVolumeDevice::StillAnswers; for kReadBack and kDropCache its boot sector
    // is read back): a new object from `make` is opened with its boot sector
    // read and kept; null (nothing kept) when it cannot be opened. Null when
    // the letter holds a volume still answering that was opened as the other
    // kind. Letters in either case name one volume.
    CVolumeDevice* Get(char letter, VolumeKind kind, VolumeRequest request, Factory make);
    // The letter's kept volume forgets the reads that failed on it (see
    // CVolumeDevice::ForgetFailedReads); letter 0: every kept volume. Opens nothing.
    void ForgetFailedReads(char letter);

private:
    struct Entry {
        VolumeKind kind;
        CVolumeDevice* volume;
    };
    std::map<char, Entry> m_volumes;
};

// The process's registry, made on first use and torn down at exit.
CVolumeRegistry& GetVolumeRegistry();

// GetFat32Volume and GetNtfsVolume, declared with their volume classes beside
// the factories NewFat32Volume and NewNtfsVolume, ask this registry for a
// letter as their kind.
