// The byte buffer of the NTFS reader.
#pragma once

#include "ByteBuffer.h"
#include "Engine.h"
#include "DataChunk.h"

class CNtfsBuffer : public CByteBuffer {
public:
    ~CNtfsBuffer() override;
    // [offset, offset + n) counted from the first byte, not from the position;
    // a view of the same cache block when this buffer is a view. out's position
    // is 0; this buffer's position does not move. False, out unchanged, when out
    // is null or the range is not inside the bytes.
    bool SubBuffer(CNtfsBuffer* out, uint32_t offset, uint32_t n) const { return CutSubBuffer(out, offset, n); }
    // Hands all the bytes to the callback in one call (a resident value as file
    // data). A false answer sets g_bStopRecovery.
    bool SendWhole(DataChunkCallback callback, void* context) const;
};
