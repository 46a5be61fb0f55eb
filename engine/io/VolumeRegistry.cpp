#include "VolumeRegistry.h"

#include "VolumeDevice.h"

CVolumeRegistry::~CVolumeRegistry() {
    for (auto& entry : m_volumes) {
        if (!entry.second.volume) continue;
        entry.second.volume->Close();
        delete entry.second.volume;
        entry.second.volume = nullptr;
    }
    m_volumes.clear();
}

CVolumeDevice* CVolumeRegistry::Get(char letter, VolumeKind kind, VolumeRequest request, Factory make) {
    const bool dropCache = request == VolumeRequest::kDropCache;
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    const auto found = m_volumes.find(letter);
    if (found != m_volumes.end()) {
        CVolumeDevice* kept = found->second.volume;
        // A request that starts an operation (dropCache), or that asks for it,
        // reads the boot sector back; the others only ask whether the letter
        // still names the device and whether a read failed. Asked as the other
        // kind, the letter may hold a volume formatted anew: that is read back too.
        const bool sameKind = found->second.kind == kind;
        if (kept->StillAnswers(request != VolumeRequest::kKeep || !sameKind)) {
            if (!sameKind) return nullptr;
            if (dropCache) kept->TrimCache(0);
            return kept;
        }
        // The medium went away (and may be back, or another one in its place):
        // the dead device goes, and the letter is opened as if asked for the
        // first time. Records, buffers and readers that point at a device live
        // only inside the operation that asked for it, so none is left holding it.
        m_volumes.erase(found);
        kept->Close();
        delete kept;
    }
    CVolumeDevice* volume = make ? make() : nullptr;
    if (!volume) return nullptr;
    // Sector 0 is kept to tell later whether the same volume is still there.
    if (!volume->Open(letter, true) || !volume->KeepBootSector()) {
        delete volume;
        return nullptr;
    }
    m_volumes[letter] = Entry{kind, volume};
    return volume;
}

void CVolumeRegistry::ForgetFailedReads(char letter) {
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    for (auto& entry : m_volumes)
        if ((letter == 0 || entry.first == letter) && entry.second.volume) entry.second.volume->ForgetFailedReads();
}

CVolumeRegistry& GetVolumeRegistry() {
    static CVolumeRegistry registry;
    return registry;
}
