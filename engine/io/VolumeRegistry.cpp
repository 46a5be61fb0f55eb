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

CVolumeDevice* CVolumeRegistry::Get(char letter, VolumeKind kind, bool dropCache, Factory make) {
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    const auto found = m_volumes.find(letter);
    if (found != m_volumes.end()) {
        if (found->second.kind != kind) return nullptr;
        if (dropCache) found->second.volume->TrimCache(0);
        return found->second.volume;
    }
    CVolumeDevice* volume = make ? make() : nullptr;
    if (!volume) return nullptr;
    if (!volume->Open(letter, true)) {
        delete volume;
        return nullptr;
    }
    m_volumes[letter] = Entry{kind, volume};
    return volume;
}

CVolumeRegistry& GetVolumeRegistry() {
    static CVolumeRegistry registry;
    return registry;
}
