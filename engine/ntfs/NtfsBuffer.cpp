/*
 * Releases the buffer's bytes on destruction, and hands every byte to a caller's callback in one
 * call.
 */
#include "NtfsBuffer.h"

CNtfsBuffer::~CNtfsBuffer() { Release(); }

bool CNtfsBuffer::SendWhole(DataChunkCallback callback, void* context) const {
    // A null callback or no data gives false without calling it and without setting
    // g_bStopRecovery.
    if (!callback || !Data()) return false;
    if (!callback(Data(), Size(), context)) {
        g_bStopRecovery = 1;
        return false;
    }
    return true;
}
