// One raw volume, opened read-only by drive letter, with a first-in-first-out
// cache of up to 32 blocks of whole 512 KiB units. Readers map byte ranges into
// the cache; file data that are only passed on are streamed past it.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "CacheBlockList.h"
#include "Engine.h"
#include "platform/Platform.h"
#include "DataChunk.h"

class CByteBuffer;

class CVolumeDevice {
public:
    static constexpr uint32_t kUnitSize = 0x80000;  // 512 KiB
    static constexpr uint32_t kUnitShift = 19;
    static constexpr uint16_t kCachedBlocks = 32;
    static constexpr uint32_t kSectorSize = 512;

    CVolumeDevice();
    CVolumeDevice(const CVolumeDevice&) = delete;
    CVolumeDevice& operator=(const CVolumeDevice&) = delete;
    virtual ~CVolumeDevice();
    // Reads and checks the file system's boot sector at the given 512-byte sector.
    virtual bool ReadBootSector(uint64_t sector) = 0;

    bool Open(char letter, bool readBootSector);
    void Close();
    // A number no other opening of a device in the process bears (0 before the
    // first): what is worked out from a volume's bytes is kept for this
    // opening, and a device opened afresh in its place (another card, though
    // it be at the same address) has another.
    uint64_t Opening() const { return m_opening; }
    bool IsOpen() const { return m_handle != nullptr; }
    // Reads sector 0 past the cache and keeps it, for StillAnswers; false when
    // it cannot be read whole.
    bool KeepBootSector();
    // Sector 0 as KeepBootSector kept it (512 bytes); null when it kept none.
    const uint8_t* KeptBootSector() const { return m_bootKept ? m_bootBytes : nullptr; }
    // Whether the device still reads the volume it was opened on: the letter
    // still names what its handle reads, and, when `readBack` is set or a read
    // has failed since it was last asked, sector 0 still reads back as
    // KeepBootSector kept it (one read past the cache). A medium taken out
    // fails here, and so does another one put in its place.
    bool StillAnswers(bool readBack);
    // Whether a read has failed since the device was last found answering.
    bool ReadFailed() const { return m_readFailed; }
    // Tells the system that this range will be read soon (a hint; nothing where unsupported).
    void AdviseRead(uint64_t offset, uint64_t length) { platform::AdviseVolumeRead(m_handle, offset, length); }

    // Up to `length` bytes at `offset`; *got tells how many the volume had
    // (fewer at its end). False on an I/O error. A failed read is remembered:
    // a later read that meets a sector that failed alone, or that holds the
    // whole of a failed read, fails at once without asking the volume again
    // (see KnownToFail).
    virtual bool ReadVolume(uint64_t offset, void* destination, uint32_t length, uint32_t* got);
    // Whether a read of [offset, offset + length) is known to fail: it meets a
    // sector whose own read failed, or holds every sector of a longer read that
    // failed. A failing disk takes seconds for each failed read, so a bad zone
    // is asked once per scan or recovery, not once per request.
    bool KnownToFail(uint64_t offset, uint64_t length) const;
    // Forgets the failed reads: a new scan of the volume tries its sectors
    // again. The scanned identity's owner calls it (through the registry) when
    // it begins or drops the drive's record; another medium is another device.
    void ForgetFailedReads();
    // How many of the first `units` units of 2^unitShift bytes the device really
    // holds: `units` when its last one can be read, else where the device ends
    // (found by halving; a read past the end gives nothing, or fails where the
    // system refuses the position outright). Damaged boot sectors claim far
    // more than the device has, and every walk over the volume is bounded by this.
    uint64_t UnitsOnDevice(uint64_t units, uint32_t unitShift);
    // New block memory of `length` bytes read at `start`; bytes beyond the end of
    // the volume are zeros and *valid counts those that are not. A read that
    // fails is made again sector by sector: the sectors that still fail are
    // zeros and go to *lost. Null when the volume no longer answers or not one
    // sector could be read.
    uint8_t* ReadBlock(uint64_t start, uint32_t length, uint32_t* valid, ByteRanges* lost);
    static void FreeBlockMemory(uint8_t* memory, uint32_t length);

    // The bytes [offset, offset + length) in a cached block, or null when they
    // cannot be read (an I/O error, or the range runs past the end of the volume).
    // Out of memory it throws std::bad_alloc with the cache as it was.
    // A range that meets a sector the volume fails to give is unreadable: the
    // rest of its block still maps.
    uint8_t* MapRange(uint64_t offset, uint32_t length);
    // The same range with the sectors the volume fails to give as zeros, their
    // ranges (from `offset`) in *lost; null as MapRange for the rest. For
    // readers that can use what is around a bad sector.
    const uint8_t* MapReadable(uint64_t offset, uint32_t length, ByteRanges* lost);
    // MapReadable's bytes read past the cache into *out, from the sectors
    // that hold them alone: for a request that reads a few bytes of a region
    // once (one file's chain), where the cache would read a 512 KiB unit for
    // them. False where MapReadable gives null.
    bool ReadReadable(uint64_t offset, uint32_t length, std::vector<uint8_t>* out, ByteRanges* lost);
    // Drops the oldest blocks until at most `keep` remain; buffers viewing a
    // dropped block take private copies first.
    void TrimCache(uint16_t keep);
    uint32_t CachedBlockCount() const { return m_cache.Count(); }
    // The buffers viewing the cache, all blocks together.
    uint32_t AttachedBufferCount() const;

    void AttachBuffer(CByteBuffer* buffer);
    bool DetachBuffer(CByteBuffer* buffer);

    // Hands [offset, offset + length) to the callback in chunks of at most
    // 512 KiB, bypassing the cache. False on a read error or a short read, and
    // when the callback answers false (which also sets g_bStopRecovery).
    bool StreamRange(uint64_t offset, uint64_t length, DataChunkCallback callback, void* context);
    // The same for file data whose unreadable parts are damage, not the end:
    // a chunk that cannot be read whole is read again in pieces of `grain`
    // bytes (a multiple of the sector size), a piece that fails read sector
    // by sector (see ReadPieces), and what still cannot be read (an I/O error;
    // past the device's end) is handed on as zeros, counted in *lostBytes
    // (added to; so many of the range's bytes are no bytes of the volume);
    // the bytes after it follow at their places. False when the callback
    // answers false, and, with *gone set, when after a failed read the
    // device no longer reads the volume it was opened on.
    bool StreamRangeSalvaged(uint64_t offset, uint64_t length, uint32_t grain, DataChunkCallback callback,
                             void* context, uint64_t* lostBytes, bool* gone);
    // `length` bytes at `offset` into destination (a multiple of the sector
    // size), read as StreamRangeSalvaged reads a chunk: what cannot be read is
    // zeros, and so is everything after a piece that comes short (the
    // device's end). *firstLost gets the offset in the range of the first byte
    // that could not be read (`length` when none), *lost (when given) the
    // ranges that could not, in order. False, with nothing promised of the
    // bytes, when after a failed read the device no longer reads its volume.
    bool ReadSalvaged(uint64_t offset, uint8_t* destination, uint32_t length, uint32_t grain, uint32_t* firstLost,
                      ByteRanges* lost = nullptr);

private:
    // MapRange's lookup and read: the range's bytes in *block, which may have
    // lost sectors among them.
    uint8_t* MapBlock(uint64_t offset, uint32_t length, const CCacheBlock** block);
    // Whether a failed read may be taken for bad sectors: the device still
    // reads the volume it was opened on.
    bool StillThereAfterFailure();
    // Keeps a read of [offset, offset + length) that failed: widened to whole
    // sectors, one sector joins the bad sectors, more are kept as a span.
    void RememberFailedRead(uint64_t offset, uint64_t length);
    // Reads [offset, offset + length) piece by piece of `grain` bytes (a
    // multiple of the volume's sector); a piece whose read fails, and the
    // piece after one that lost bytes, are read sector by sector, except
    // where sectors failing in a row mark a solid zone, whose end is looked
    // for rather than each of its sectors asked. So every sector that
    // can be read is, a scattered bad sector costs its own bytes and about
    // one failed read, and a solid zone about two failed reads a piece. Each
    // part that is not read whole is zeros from what it gave on, and
    // piece(at, length, got, failed) hears of it, in the order of the range;
    // an answer of false ends the loop. *run says how the bytes just before
    // the range ended (a range that goes on from a loss begins sector by
    // sector) and is left saying how the range ended.
    struct PieceRun {
        bool afterLoss = false;     // the last piece lost bytes
        uint32_t failedInARow = 0;  // sectors failed (or taken for a zone) at its end
    };
    template <typename Piece>
    void ReadPieces(uint64_t offset, uint8_t* destination, uint32_t length, uint32_t grain, PieceRun* run,
                    Piece piece);
    // The chunk loop of both streams: readChunk(offset, buffer, bytes to read,
    // chunk length) fills the buffer or answers false to end the stream.
    template <typename ReadChunk>
    bool StreamChunks(uint64_t offset, uint64_t length, DataChunkCallback callback, void* context,
                      ReadChunk readChunk);

protected:
    // Marks the device for a read-back of its boot sector at the next request
    // (StillAnswers): ReadVolume does it when the system fails a read, and so
    // must a device that reads otherwise.
    void NoteFailedRead() { m_readFailed = true; }
    // The volume's sector, the least a failing read is narrowed to (512 bytes
    // until the file system's boot sector says otherwise).
    void SetSectorSize(uint32_t bytes) {
        if (bytes >= kSectorSize && bytes % kSectorSize == 0) m_sectorSize = bytes;
    }

private:
    // Block memory of one unit, kept for the next block instead of freed: a scan
    // that walks the volume replaces its oldest block with every new one, and
    // fresh memory costs the system a page fault and a cleared page per 4 KiB.
    uint8_t* NewBlockMemory(uint32_t length);
    void ReleaseBlockMemory(uint8_t* memory, uint32_t length);
    static constexpr size_t kSpareBlocks = 4;
    // At most this many ranges of each kind are kept (a few MiB): past it a
    // failing read is asked again rather than memory spent without bound.
    static constexpr size_t kMaxFailedRanges = 65536;

    platform::Handle m_handle = nullptr;
    char m_letter = 0;
    uint64_t m_opening = 0;
    // Sector 0 as KeepBootSector read it (m_bootKept), and whether
    // a read has failed since the device was last found answering.
    uint8_t m_bootBytes[kSectorSize] = {};
    bool m_bootKept = false;
    bool m_readFailed = false;
    uint32_t m_sectorSize = kSectorSize;
    CCacheBlockList m_cache;
    // Failed reads since ForgetFailedReads: sectors whose own read failed, as
    // disjoint ranges [first, second) of bytes by their first byte (joined when
    // they touch), and the longer reads that failed, whose bad sectors are
    // somewhere inside.
    std::map<uint64_t, uint64_t> m_failedSectors;
    std::set<std::pair<uint64_t, uint64_t>> m_failedSpans;
    // Where the last ReadSalvaged ended and how: a file's next chunk that
    // begins there goes on inside a bad zone without a failed read of its
    // whole first.
    uint64_t m_salvagedEnd = UINT64_MAX;
    PieceRun m_salvagedRun;
    uint8_t* m_spare[kSpareBlocks] = {};
    size_t m_spareCount = 0;
};
