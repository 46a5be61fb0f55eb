#include "VolumeDevice.h"

#include <algorithm>
#include <atomic>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "ByteBuffer.h"

CVolumeDevice::CVolumeDevice() = default;

CVolumeDevice::~CVolumeDevice() {
    TrimCache(0);
    while (m_spareCount > 0) delete[] m_spare[--m_spareCount];
    Close();
}

bool CVolumeDevice::Open(char letter, bool readBootSector) {
    Close();
    m_handle = platform::OpenVolume(letter);
    m_letter = letter;
    static std::atomic<uint64_t> s_openings{0};
    m_opening = ++s_openings;
    m_bootKept = false;
    if (m_handle && readBootSector && !ReadBootSector(0)) return false;
    return IsOpen();
}

void CVolumeDevice::Close() {
    if (!m_handle) return;
    platform::CloseVolume(m_handle);
    m_handle = nullptr;
}

bool CVolumeDevice::KeepBootSector() {
    uint32_t got = 0;
    m_bootKept = IsOpen() && ReadVolume(0, m_bootBytes, kSectorSize, &got) && got == kSectorSize;
    // Reads past the device's end, where the boot sector's checks look for
    // it, fail on some systems without anything being wrong.
    m_readFailed = false;
    return m_bootKept;
}

bool CVolumeDevice::StillAnswers(bool readBack) {
    if (!IsOpen() || !platform::IsVolumeOf(m_handle, m_letter)) return false;
    if (!readBack && !m_readFailed) return true;
    uint8_t sector[kSectorSize];
    uint32_t got = 0;
    if (!m_bootKept || !ReadVolume(0, sector, kSectorSize, &got) || got != kSectorSize ||
        std::memcmp(sector, m_bootBytes, kSectorSize) != 0) {
        // Reads of a medium taken out fail whatever their sectors: none of
        // those failures tells of a bad sector.
        ForgetFailedReads();
        return false;
    }
    // A damaged sector elsewhere fails its read, and the volume is still there.
    m_readFailed = false;
    return true;
}

bool CVolumeDevice::ReadVolume(uint64_t offset, void* destination, uint32_t length, uint32_t* got) {
    if (KnownToFail(offset, length)) {
        *got = 0;
        return false;
    }
    if (platform::ReadVolume(m_handle, offset, destination, length, got)) return true;
    NoteFailedRead();
    RememberFailedRead(offset, length);
    return false;
}

bool CVolumeDevice::KnownToFail(uint64_t offset, uint64_t length) const {
    if ((m_failedSectors.empty() && m_failedSpans.empty()) || length == 0) return false;
    const uint64_t end = offset <= UINT64_MAX - length ? offset + length : UINT64_MAX;
    // A bad sector's range that begins at or before the read, or inside it.
    auto after = m_failedSectors.upper_bound(offset);
    if (after != m_failedSectors.begin() && std::prev(after)->second > offset) return true;
    if (after != m_failedSectors.end() && after->first < end) return true;
    // A longer read that failed, held whole by this one.
    for (auto s = m_failedSpans.lower_bound({offset, 0}); s != m_failedSpans.end() && s->first < end; ++s)
        if (s->second <= end) return true;
    return false;
}

void CVolumeDevice::RememberFailedRead(uint64_t offset, uint64_t length) {
    if (length == 0 || offset > UINT64_MAX - length - m_sectorSize) return;
    const uint64_t begin = offset - offset % m_sectorSize;
    const uint64_t end = (offset + length + m_sectorSize - 1) / m_sectorSize * m_sectorSize;
    if (end - begin > m_sectorSize) {
        if (m_failedSpans.size() < kMaxFailedRanges) m_failedSpans.emplace(begin, end);
        return;
    }
    // One sector: joined with the ranges it touches.
    uint64_t first = begin, last = end;
    auto at = m_failedSectors.upper_bound(begin);
    if (at != m_failedSectors.begin() && std::prev(at)->second >= begin) {
        --at;
        first = at->first;
        if (at->second > last) last = at->second;
        at = m_failedSectors.erase(at);
    }
    if (at != m_failedSectors.end() && at->first <= end) {
        if (at->second > last) last = at->second;
        m_failedSectors.erase(at);
    }
    if (m_failedSectors.size() < kMaxFailedRanges) m_failedSectors[first] = last;
}

void CVolumeDevice::ForgetFailedReads() {
    m_failedSectors.clear();
    m_failedSpans.clear();
    m_salvagedEnd = UINT64_MAX;
}

uint64_t CVolumeDevice::UnitsOnDevice(uint64_t units, uint32_t unitShift) {
    if (unitShift > 62) return 0;
    // Units whose byte offset is a valid signed 64-bit file position.
    const uint64_t limit = (~uint64_t(0) >> 1) >> unitShift;
    const uint64_t total = units < limit ? units : limit;
    auto present = [&](uint64_t unit) {
        uint8_t sector[kSectorSize];
        uint32_t got = 0;
        return ReadVolume(unit << unitShift, sector, sizeof sector, &got) && got > 0;
    };
    if (total == 0 || present(total - 1)) return total;
    // Units [0, low) exist, [high, total) do not.
    uint64_t low = 0, high = total - 1;
    while (low < high) {
        const uint64_t middle = low + (high - low) / 2;
        if (present(middle))
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

uint8_t* CVolumeDevice::NewBlockMemory(uint32_t length) {
    if (length == kUnitSize && m_spareCount > 0) return m_spare[--m_spareCount];
    return new uint8_t[length];
}

void CVolumeDevice::ReleaseBlockMemory(uint8_t* memory, uint32_t length) {
    if (memory && length == kUnitSize && m_spareCount < kSpareBlocks)
        m_spare[m_spareCount++] = memory;
    else
        FreeBlockMemory(memory, length);
}

uint8_t* CVolumeDevice::ReadBlock(uint64_t start, uint32_t length, uint32_t* valid, ByteRanges* lost) {
    uint8_t* memory = NewBlockMemory(length);
    uint32_t got = 0;
    // Sectors that failed before are not asked again (nor is the volume asked
    // whether it is still there, as nothing failed now).
    const bool known = KnownToFail(start, length);
    if (!known && ReadVolume(start, memory, length, &got)) {
        *valid = got < length ? got : length;
    } else {
        // A disk fails a whole read for one bad sector: what lies around it
        // is still there, and a medium taken out is not read sector by sector.
        if (!known && !StillThereAfterFailure()) {
            ReleaseBlockMemory(memory, length);
            return nullptr;
        }
        *valid = length;
        PieceRun run;
        ReadPieces(start, memory, length, m_sectorSize, &run, [&](uint32_t at, uint32_t size, uint32_t pieceGot,
                                                                  bool failed) {
            if (failed) {
                if (!lost->empty() && lost->back().second == at)
                    lost->back().second = at + size;
                else
                    lost->emplace_back(at, at + size);
                return true;
            }
            // A piece that comes short is where the volume ends.
            *valid = at + pieceGot;
            return false;
        });
        // Where not one sector could be read nothing is kept: the next
        // request asks the volume again.
        if (lost->size() == 1 && lost->front().first == 0 && lost->front().second >= *valid) {
            lost->clear();
            ReleaseBlockMemory(memory, length);
            return nullptr;
        }
    }
    // Whatever lies beyond the end of the volume reads as zeros.
    std::memset(memory + *valid, 0, length - *valid);
    return memory;
}

void CVolumeDevice::FreeBlockMemory(uint8_t* memory, uint32_t /*length*/) { delete[] memory; }

uint8_t* CVolumeDevice::MapRange(uint64_t offset, uint32_t length) {
    const CCacheBlock* block = nullptr;
    uint8_t* bytes = MapBlock(offset, length, &block);
    if (bytes && !block->lost.empty() && block->Loses(static_cast<uint32_t>(offset - block->start), length))
        return nullptr;
    return bytes;
}

const uint8_t* CVolumeDevice::MapReadable(uint64_t offset, uint32_t length, ByteRanges* lost) {
    lost->clear();
    const CCacheBlock* block = nullptr;
    const uint8_t* bytes = MapBlock(offset, length, &block);
    if (bytes) block->LostWithin(static_cast<uint32_t>(offset - block->start), length, lost);
    return bytes;
}

bool CVolumeDevice::ReadReadable(uint64_t offset, uint32_t length, std::vector<uint8_t>* out, ByteRanges* lost) {
    lost->clear();
    if (length == 0) return false;
    // Whole sectors, as a cached block is read: a failure narrows to them.
    const uint64_t start = offset - offset % m_sectorSize;
    const uint64_t span = (offset + length - start + m_sectorSize - 1) / m_sectorSize * m_sectorSize;
    if (span > UINT32_MAX) return false;
    const uint32_t blockLength = static_cast<uint32_t>(span);
    uint32_t valid = 0;
    ByteRanges blockLost;
    uint8_t* memory = ReadBlock(start, blockLength, &valid, &blockLost);
    if (!memory) return false;
    const uint32_t delta = static_cast<uint32_t>(offset - start);
    // The range must lie in what the volume had: zeros past its end are not data.
    const bool inside = delta <= valid && length <= valid - delta;
    if (inside) {
        out->assign(memory + delta, memory + delta + length);
        RangesWithin(blockLost, delta, length, lost);
    }
    FreeBlockMemory(memory, blockLength);
    return inside;
}

uint8_t* CVolumeDevice::MapBlock(uint64_t offset, uint32_t length, const CCacheBlock** found) {
    // A hit never reorders the cache: blocks leave it in the order they came.
    for (ListNode* n = m_cache.HeadNode(); n; n = n->next) {
        CCacheBlock* block = static_cast<CCacheBlock*>(n->element);
        if (offset < block->start) continue;
        const uint64_t delta = offset - block->start;
        if (delta <= block->valid && length <= block->valid - delta) {
            *found = block;
            return block->memory + delta;
        }
    }
    // Whole units from the unit holding `offset`; a range that ends on a unit
    // boundary still gets one unit more (the block is read a little ahead).
    const uint64_t start = offset & ~static_cast<uint64_t>(kUnitSize - 1);
    const uint32_t delta = static_cast<uint32_t>(offset - start);
    const uint64_t units = ((static_cast<uint64_t>(length) + delta) >> kUnitShift) + 1;
    const uint64_t blockLength = units << kUnitShift;
    if (blockLength > UINT32_MAX) return nullptr;
    // The record is owned here until the cache holds it, so that running out of
    // memory for the block's bytes or for the cache's node leaves nothing behind.
    std::unique_ptr<CCacheBlock> block(new CCacheBlock);
    block->start = start;
    block->length = static_cast<uint32_t>(blockLength);
    block->memory = ReadBlock(start, block->length, &block->valid, &block->lost);
    // The range must lie in what the volume had: zeros past its end are not data.
    if (!block->memory || delta > block->valid || length > block->valid - delta) {
        ReleaseBlockMemory(block->memory, block->length);
        return nullptr;
    }
    try {
        m_cache.AddTail(block.get());
    } catch (...) {
        ReleaseBlockMemory(block->memory, block->length);
        throw;
    }
    *found = block.get();
    return block.release()->memory + delta;
}

void CVolumeDevice::TrimCache(uint16_t keep) {
    while (m_cache.Count() > keep) {
        ListNode* oldest = m_cache.HeadNode();
        CCacheBlock* block = static_cast<CCacheBlock*>(oldest->element);
        while (CByteBuffer* buffer = static_cast<CByteBuffer*>(block->buffers.DetachHead())) buffer->MakePrivate();
        ReleaseBlockMemory(block->memory, block->length);
        block->memory = nullptr;
        m_cache.RemoveNode(oldest);
    }
}

void CVolumeDevice::AttachBuffer(CByteBuffer* buffer) {
    if (!buffer) return;
    const uintptr_t data = reinterpret_cast<uintptr_t>(buffer->Data());
    for (ListNode* n = m_cache.HeadNode(); n; n = n->next) {
        CCacheBlock* block = static_cast<CCacheBlock*>(n->element);
        const uintptr_t memory = reinterpret_cast<uintptr_t>(block->memory);
        if (memory <= data && data - memory <= block->length) {
            block->buffers.AddTail(buffer);
            return;
        }
    }
}

uint32_t CVolumeDevice::AttachedBufferCount() const {
    uint32_t count = 0;
    for (ListNode* n = m_cache.HeadNode(); n; n = n->next) count += static_cast<CCacheBlock*>(n->element)->buffers.Count();
    return count;
}

bool CVolumeDevice::DetachBuffer(CByteBuffer* buffer) {
    if (!buffer) return false;
    for (ListNode* n = m_cache.HeadNode(); n; n = n->next) {
        CCacheBlock* block = static_cast<CCacheBlock*>(n->element);
        if (block->buffers.RemoveSame(buffer)) return true;
    }
    return false;
}

template <typename ReadChunk>
bool CVolumeDevice::StreamChunks(uint64_t offset, uint64_t length, DataChunkCallback callback, void* context,
                                 ReadChunk readChunk) {
    if (!callback) return false;
    // Sized for the range, at most one unit: a file of one-cluster runs streams
    // each run through a buffer of its own size, not a fresh 512 KiB one.
    const uint32_t first = length >= kUnitSize ? kUnitSize : static_cast<uint32_t>(length);
    // Raw volumes are read in whole sectors of the volume (a unit holds whole
    // sectors of any size a boot sector may give).
    const auto wholeSectors = [this](uint32_t bytes) {
        return (bytes + m_sectorSize - 1) / m_sectorSize * m_sectorSize;
    };
    std::vector<uint8_t> chunkBuffer(wholeSectors(first), 0);
    while (length > 0) {
        const uint32_t chunk = length >= kUnitSize ? kUnitSize : static_cast<uint32_t>(length);
        const uint32_t toRead = wholeSectors(chunk);
        if (!readChunk(offset, chunkBuffer.data(), toRead, chunk)) return false;
        if (!callback(chunkBuffer.data(), chunk, context)) {
            g_bStopRecovery = 1;
            return false;
        }
        offset += chunk;
        length -= chunk;
    }
    return true;
}

bool CVolumeDevice::StreamRange(uint64_t offset, uint64_t length, DataChunkCallback callback, void* context) {
    return StreamChunks(offset, length, callback, context,
                        [this](uint64_t at, uint8_t* out, uint32_t toRead, uint32_t chunk) {
                            uint32_t got = 0;
                            // A chunk the volume cannot give whole is a failure: stale or
                            // zero bytes must never pass as file data.
                            return ReadVolume(at, out, toRead, &got) && got >= chunk;
                        });
}

bool CVolumeDevice::StillThereAfterFailure() { return m_bootKept ? StillAnswers(true) : IsOpen(); }

template <typename Piece>
void CVolumeDevice::ReadPieces(uint64_t offset, uint8_t* destination, uint32_t length, uint32_t grain,
                               PieceRun* run, Piece piece) {
    const uint32_t sector = m_sectorSize;
    if (grain < sector || grain % sector != 0) grain = sector;
    // One read of [at, at + size) of the range: false when it failed (a read
    // known to fail is not asked again, see ReadVolume).
    const auto readOne = [&](uint32_t at, uint32_t size, uint32_t* got) {
        *got = 0;
        const bool failed = !ReadVolume(offset + at, destination + at, size, got);
        if (failed) *got = 0;
        // Bytes a short read did give are the volume's; the rest are not known.
        if (*got < size) std::memset(destination + at + *got, 0, size - *got);
        return !failed;
    };
    // A disk fails a whole read for one bad sector, and each failed read may
    // take it seconds. A piece that fails is read sector by sector, so that
    // every sector that can be read is, and a scattered bad sector costs one
    // failed read. Three sectors failing in a row are taken for a solid zone
    // (see zoneEnd below), whose sectors are not all asked; so are two where
    // the run goes on from the piece before (the zone takes two failed reads
    // a piece). Two scattered sectors side by side are no zone: they cost
    // their own reads and nothing more. The piece after one that lost bytes
    // is read sector by sector at once: a zone may go on into it, and a piece
    // that holds scattered sectors would fail whole.
    uint32_t& failedInARow = run->failedInARow;  // sectors failed (or taken for a zone) just before the next one
    // Where a zone that holds sectors [first, count) of the piece from
    // `pieceAt` ends: the number of the first sector after it. Its sectors
    // up to `first` failed. The piece's last sector is tried: when it fails
    // too the zone is taken to fill the piece (two failed reads a piece inside
    // a zone). Else its end lies inside: sectors ever farther from its start
    // are tried (1, 2, 4, ... after it) until one reads, and the span between
    // the last that failed and that one is halved down to the sector. Only
    // sectors between two that failed are taken for bad without a read of
    // their own; a sector that reads ends the zone, and the piece goes on
    // sector by sector from there.
    const auto zoneEnd = [&](uint32_t pieceAt, uint32_t pieceSize, uint32_t first, uint32_t count) {
        const auto fails = [&](uint32_t i) {
            const uint32_t at = pieceAt + i * sector;
            uint32_t got = 0;
            return !readOne(at, std::min(sector, pieceAt + pieceSize - at), &got);
        };
        const uint32_t last = count - 1;
        if (first >= last) return count;
        if (fails(last)) return count;
        uint32_t bad = first, good = last;
        for (uint32_t step = 1; bad + step < good; step *= 2) {
            if (!fails(bad + step)) {
                good = bad + step;
                break;
            }
            bad += step;
        }
        while (good - bad > 1) {
            const uint32_t middle = bad + (good - bad) / 2;
            if (fails(middle))
                bad = middle;
            else
                good = middle;
        }
        return bad + 1;
    };
    bool& afterLoss = run->afterLoss;  // the piece before lost bytes
    for (uint32_t done = 0; done < length;) {
        const uint32_t size = length - done < grain ? length - done : grain;
        const uint32_t count = (size + sector - 1) / sector;
        bool lost = false;
        if (!afterLoss || count == 1) {
            uint32_t got = 0;
            const bool failed = !readOne(done, size, &got);
            if (!failed || count == 1) {
                lost = got < size;
                failedInARow = failed ? failedInARow + 1 : 0;
                if (lost && !piece(done, size, got, failed)) return;
                afterLoss = lost;
                done += size;
                continue;
            }
        }
        for (uint32_t i = 0; i < count;) {
            const uint32_t at = done + i * sector;
            const uint32_t n = std::min(sector, done + size - at);
            uint32_t got = 0;
            if (readOne(at, n, &got)) {
                failedInARow = 0;
                if (got < n) {
                    lost = true;
                    if (!piece(at, n, got, false)) return;
                }
                ++i;
                continue;
            }
            lost = true;
            uint32_t end = i + 1;
            if (++failedInARow >= (i == 0 ? 2u : 3u)) end = zoneEnd(done, size, i, count);
            const uint32_t to = end == count ? done + size : done + end * sector;
            // Sectors taken for the zone without a read of their own hold
            // whatever a read that tried them left: zeros, as lost bytes are.
            std::memset(destination + at, 0, to - at);
            failedInARow += end - i - 1;
            if (!piece(at, to - at, 0, true)) return;
            i = end;
        }
        afterLoss = lost;
        done += size;
    }
}

bool CVolumeDevice::ReadSalvaged(uint64_t offset, uint8_t* destination, uint32_t length, uint32_t grain,
                                 uint32_t* firstLost, ByteRanges* lost) {
    *firstLost = length;
    if (lost) lost->clear();
    // Right after a range that ended in lost bytes a bad zone may go on:
    // its pieces are read at once, the first sector by sector.
    PieceRun run;
    if (offset == m_salvagedEnd) run = m_salvagedRun;
    m_salvagedEnd = UINT64_MAX;
    if (run.afterLoss) {
        // A volume taken out or replaced fails its reads too, and here none
        // has failed yet to show it.
        if (!StillThereAfterFailure()) return false;
    } else {
        uint32_t got = 0;
        const bool known = KnownToFail(offset, length);
        if (!known && ReadVolume(offset, destination, length, &got) && got >= length) return true;
        // A volume taken out or replaced fails its reads too: that ends the file,
        // while a damaged or missing part of this one only costs its own bytes.
        if (!known && !StillThereAfterFailure()) return false;
    }
    const auto note = [&](uint32_t from, uint32_t to) {
        if (!lost) return;
        if (!lost->empty() && lost->back().second == from)
            lost->back().second = to;
        else
            lost->emplace_back(from, to);
    };
    bool shortRead = false;
    ReadPieces(offset, destination, length, grain, &run, [&](uint32_t at, uint32_t size, uint32_t pieceGot,
                                                             bool failed) {
        if (*firstLost == length) *firstLost = at + pieceGot;
        if (failed) {
            note(at + pieceGot, at + size);
            return true;
        }
        // A piece that comes short is where the volume ends: nothing after
        // it is there to read.
        note(at + pieceGot, length);
        std::memset(destination + at + pieceGot, 0, length - at - pieceGot);
        shortRead = true;
        return false;
    });
    if (!shortRead && offset <= UINT64_MAX - length) {
        m_salvagedEnd = offset + length;
        m_salvagedRun = run;
    }
    return true;
}

bool CVolumeDevice::StreamRangeSalvaged(uint64_t offset, uint64_t length, uint32_t grain, DataChunkCallback callback,
                                        void* context, uint64_t* lostBytes, bool* gone) {
    return StreamChunks(offset, length, callback, context,
                        [&](uint64_t at, uint8_t* out, uint32_t toRead, uint32_t chunk) {
                            uint32_t firstLost = toRead;
                            ByteRanges lost;
                            if (!ReadSalvaged(at, out, toRead, grain, &firstLost, &lost)) {
                                if (gone) *gone = true;
                                return false;
                            }
                            if (lostBytes) *lostBytes += RangeBytesBefore(lost, chunk);
                            return true;
                        });
}
