// What the FAT32 tests share: the fixture's tables, an independent reader of the
// image files, a collector of the chunks a read hands on, and a volume that
// overlays a few patched bytes on a real image.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Fat32Volume.h"
#include "Fixtures.h"
#include "Sha256.h"

namespace fat32test {

// One image's geometry as minfo reported it.
struct Geometry {
    uint32_t bytesPerSector = 0, sectorsPerCluster = 0, reservedSectors = 0, fats = 0, fatSectors = 0;
    uint32_t totalSectors = 0, rootCluster = 0;
    uint64_t FirstDataSector() const { return reservedSectors + uint64_t(fats) * fatSectors; }
    uint32_t ClusterSize() const { return bytesPerSector * sectorsPerCluster; }
    uint64_t ClusterSector(uint32_t cluster) const { return (cluster - 2ull) * sectorsPerCluster + FirstDataSector(); }
    uint64_t ClusterOffset(uint32_t cluster) const { return ClusterSector(cluster) * bytesPerSector; }
    // Byte offset of FAT `index` (0: the first).
    uint64_t FatOffset(uint32_t index) const {
        return (reservedSectors + uint64_t(index) * fatSectors) * bytesPerSector;
    }
};

inline uint32_t U32(const std::string& s) { return static_cast<uint32_t>(std::strtoul(s.c_str(), nullptr, 10)); }

inline Geometry ImageGeometry(const std::string& image) {
    const fixtures::Table t = fixtures::ReadTable("fat32/images.tsv");
    Geometry g;
    g.bytesPerSector = U32(t.Find("image", image, "bytesPerSector"));
    g.sectorsPerCluster = U32(t.Find("image", image, "sectorsPerCluster"));
    g.reservedSectors = U32(t.Find("image", image, "reservedSectors"));
    g.fats = U32(t.Find("image", image, "fats"));
    g.fatSectors = U32(t.Find("image", image, "fatSectors"));
    g.totalSectors = U32(t.Find("image", image, "totalSectors"));
    g.rootCluster = U32(t.Find("image", image, "rootCluster"));
    return g;
}

struct Entry {
    std::string path;
    uint32_t size = 0;
    std::string sha256;
    bool deleted = false;
    bool overwritten = false;  // deleted, and its clusters taken by a later file
    bool isDir = false;
    uint32_t firstCluster = 0;
    std::vector<uint32_t> chain;  // every cluster, in order
};

inline std::vector<Entry> Entries(const std::string& image) {
    const fixtures::Table t = fixtures::ReadTable("fat32/manifest.tsv");
    std::map<std::string, size_t> column;
    for (size_t i = 0; i < t.columns.size(); ++i) column[t.columns[i]] = i;
    std::vector<Entry> out;
    for (const auto& row : t.rows) {
        if (row.size() < t.columns.size() || row[column["image"]] != image) continue;
        Entry e;
        e.path = row[column["path"]];
        e.size = U32(row[column["size"]]);
        e.sha256 = row[column["sha256"]];
        e.deleted = row[column["deleted"]] == "1";
        e.isDir = row[column["isDir"]] == "1";
        e.overwritten = column["overwritten"] < row.size() && row[column["overwritten"]] == "1";
        e.firstCluster = U32(row[column["firstCluster"]]);
        const std::string chain = row[column["chain"]];
        size_t at = 0;
        while (at < chain.size()) {
            size_t end = chain.find(',', at);
            if (end == std::string::npos) end = chain.size();
            const std::string span = chain.substr(at, end - at);
            const size_t dash = span.find('-');
            for (uint32_t c = U32(span.substr(0, dash)); c <= U32(span.substr(dash + 1)); ++c) e.chain.push_back(c);
            at = end + 1;
        }
        out.push_back(e);
    }
    return out;
}

inline Entry Find(const std::string& image, const std::string& path) {
    for (const Entry& e : Entries(image))
        if (e.path == path) return e;
    return Entry();
}

inline uint64_t ImageSize(const std::string& image) {
    std::ifstream in(fixtures::Path("fat32/" + image), std::ios::binary | std::ios::ate);
    return static_cast<uint64_t>(in.tellg());
}

// Reads an image file straight from the fixture folder, past the engine.
inline std::vector<uint8_t> ImageBytes(const std::string& image, uint64_t offset, uint32_t length) {
    std::vector<uint8_t> bytes(length, 0);
    std::ifstream in(fixtures::Path("fat32/" + image), std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(reinterpret_cast<char*>(bytes.data()), length);
    return bytes;
}

// The chunks a read hands on.
struct Chunks {
    std::vector<uint32_t> lengths;
    std::vector<uint8_t> bytes;
    fixtures::Sha256 sha;
    bool keepBytes = true;
    int refuseAt = -1;
    static bool Take(const void* data, uint32_t length, void* context) {
        Chunks* c = static_cast<Chunks*>(context);
        c->lengths.push_back(length);
        c->sha.Update(data, length);
        if (c->keepBytes)
            c->bytes.insert(c->bytes.end(), static_cast<const uint8_t*>(data),
                            static_cast<const uint8_t*>(data) + length);
        return static_cast<int>(c->lengths.size()) - 1 != c->refuseAt;
    }
};

// The chunk lengths of a read of `size` bytes over the first n clusters given:
// runs of consecutive clusters of at most 512 KiB.
inline std::vector<uint32_t> RunLengths(const std::vector<uint32_t>& clusters, size_t n, uint32_t clusterSize,
                                 uint64_t size) {
    std::vector<uint32_t> lengths;
    const uint32_t limit = 0x80000 / clusterSize ? 0x80000 / clusterSize : 1;
    uint32_t runCount = 0;
    for (size_t i = 0; i < n && i < clusters.size(); ++i) {
        if (runCount && clusters[i] == clusters[i - 1] + 1 && runCount < limit) {
            ++runCount;
            continue;
        }
        if (runCount) lengths.push_back(runCount * clusterSize);
        runCount = 1;
    }
    if (runCount) lengths.push_back(runCount * clusterSize);
    if (!lengths.empty()) lengths.back() -= static_cast<uint32_t>(uint64_t(n) * clusterSize - size);
    return lengths;
}

// A real image with a few bytes replaced as they are read, reads of a byte
// range that can be made to fail, and a device that can be made to end early.
class PatchedVolume : public CFat32Volume {
public:
    void Patch32(uint64_t offset, uint32_t value) {
        for (int i = 0; i < 4; ++i) patches[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    }
    bool ReadVolume(uint64_t offset, void* destination, uint32_t length, uint32_t* got) override {
        if (failFrom < failTo && offset < failTo && offset + length > failFrom) return false;
        if (!CFat32Volume::ReadVolume(offset, destination, length, got)) return false;
        // A device that ends at deviceEnd: reads come back short there.
        if (offset >= deviceEnd)
            *got = 0;
        else if (offset + *got > deviceEnd)
            *got = static_cast<uint32_t>(deviceEnd - offset);
        for (auto it = patches.lower_bound(offset); it != patches.end() && it->first < offset + *got; ++it)
            static_cast<uint8_t*>(destination)[it->first - offset] = it->second;
        return true;
    }
    std::map<uint64_t, uint8_t> patches;
    uint64_t failFrom = 0, failTo = 0;
    uint64_t deviceEnd = ~uint64_t(0);
};

}  // namespace fat32test
