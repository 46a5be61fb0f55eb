// The runs of a non-resident attribute, decoded from its mapping pairs, and the
// reading of its value from the volume: streamed chunk by chunk, or whole.
#pragma once

#include <cstdint>

#include "DataRun.h"
#include "Engine.h"
#include "NodeList.h"
#include "DataChunk.h"

class CByteBuffer;
class CNtfsBuffer;
class CNtfsBootSector;
class CNtfsVolume;

class CDataRunList : public CNodeList {
public:
    // ReadAll gathers at most this much (1.5 GiB), and a run at most 1 GiB.
    static constexpr uint64_t kMaxReadAll = 0x60000000;
    static constexpr uint64_t kMaxReadAllRun = 0x40000000;

    CDataRunList() { m_ownsElements = true; }
    CDataRunList(const CDataRunList&) = delete;
    CDataRunList& operator=(const CDataRunList&) = delete;
    ~CDataRunList() override { RemoveAll(); }
    void DeleteElement(void* element) override {
        if (m_ownsElements) delete static_cast<DataRun*>(element);
    }

    // Mapping pairs from the buffer's position. False at a malformed run
    // header; the runs before it stay.
    bool Decode(CByteBuffer* buffer);
    // The first `size` bytes of the value to the callback. A run outside the
    // volume, and clusters inside it that cannot be read, are handed on as
    // zeros and the rest follows at its places; that sets *damaged (when
    // given) and makes the result false. False at once when the callback
    // stops (which also sets g_bStopRecovery), and, with *gone set, when the
    // volume is gone or changed meanwhile (see
    // CVolumeDevice::StreamRangeSalvaged); false when the runs cover less.
    // *lostBytes (when given) is added the bytes handed on as zeros for
    // what the volume does not give (runs outside it, clusters that cannot be
    // read); holes are the value's own zeros, added to *holeBytes (when given).
    bool Stream(CNtfsVolume* volume, uint64_t size, DataChunkCallback callback, void* context,
                bool* damaged = nullptr, bool* gone = nullptr, uint64_t* lostBytes = nullptr,
                uint64_t* holeBytes = nullptr);
    // The same for a compressed value: each unit of 2^unitShift clusters is
    // stored raw (all clusters present), compressed with LZNT1 (clusters
    // followed by a hole) or not at all (a hole: zeros). A unit that cannot be
    // read (clusters outside the volume, no runs left) is handed on as one
    // unit of zeros and the next follows; it sets *damaged and makes the
    // result false. So does a unit some of whose clusters cannot be read (a
    // raw one keeps those that can at their places, a compressed one the
    // chunks that lie whole in what was read), one that does not decompress,
    // one whose stream ends before the unit's bytes of the value do, and one
    // with a chunk stored uncompressed but short of 4096 bytes. A
    // volume gone or changed meanwhile ends the stream with *gone set.
    // Nothing is handed on for a unit size NTFS does not write
    // (IsCompressionUnitSound). *lostBytes (when given) is added the bytes
    // the volume does not give: a unit that cannot be read whole, the
    // clusters of a raw unit that cannot be read, and of a compressed unit
    // some of whose stored bytes cannot be read, what its readable chunks do
    // not stand for. *holeBytes (when given) is added the bytes of units that
    // are holes.
    bool StreamCompressed(CNtfsVolume* volume, uint64_t size, uint32_t unitShift, DataChunkCallback callback,
                          void* context, bool* damaged = nullptr, bool* gone = nullptr,
                          uint64_t* lostBytes = nullptr, uint64_t* holeBytes = nullptr);
    // `length` zeros to the callback in pieces of at most 512 KiB; false (and
    // g_bStopRecovery set) when it answers false.
    static bool SendZeros(uint64_t length, DataChunkCallback callback, void* context);
    // Whether NTFS writes compressed values in units of 2^unitShift clusters
    // of this volume: 16 clusters of at most 4 KiB.
    static bool IsCompressionUnitSound(uint32_t unitShift, const CNtfsBootSector& g);
    static constexpr uint32_t kCompressionUnitShift = 4;
    static constexpr uint32_t kMaxCompressedCluster = 4096;
    // The first `size` bytes into out: a view of the cache for a single run;
    // several runs are read past the cache into out's own memory, so that the
    // value is held once.
    bool ReadAll(CNtfsVolume* volume, CNtfsBuffer* out, uint64_t size, uint16_t flags);

    uint64_t FirstLcn();
    bool FirstRun(uint64_t* lcn, uint64_t* length);
    bool NextRun(uint64_t* lcn, uint64_t* length);
    // The same, also telling whether the run is sparse.
    const DataRun* FirstDataRun();
    const DataRun* NextDataRun();
    void Add(uint64_t vcn, uint64_t length);
    void CopyRuns(const CDataRunList& other);
    void AppendRebased(const CDataRunList& other);
    // Appends copies of other's runs as the clusters from `vcn` on, at most
    // `most` of them (the run crossing the bound is cut); returns the clusters
    // appended.
    uint64_t AppendAt(const CDataRunList& other, uint64_t vcn, uint64_t most);
    // Clusters covered by all runs (saturating).
    uint64_t TotalClusters() const;

    // True when the run's clusters lie inside the volume.
    static bool InsideVolume(const DataRun& run, const CNtfsBootSector& geometry);
};
