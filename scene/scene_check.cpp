#include "scene/scene_check.h"

#include "platform/byte_order.h"
#include "scene/chunks.h"
#include "scene/scene_writer.h"

namespace velmoran {
namespace {

std::string Num(uint64_t v) {
    return std::to_string(v);
}

template <typename Record>
uint64_t ChunksLength(const std::vector<Record>& records) {
    uint64_t length = 0;
    for (const auto& r : records)
        length += ChunkContribution(r);
    return length;
}

// Checks the section framing at `offset` and returns the offset after the section.
template <typename Record>
uint64_t CheckSection(const char* name, const std::vector<Record>& records,
                      const std::string& bytes, uint64_t offset,
                      std::vector<std::string>& problems) {
    uint64_t expected = kFramingSize + ChunksLength(records);
    if (offset + kFramingSize <= bytes.size()) {
        uint32_t stored = LoadU32(reinterpret_cast<const uint8_t*>(bytes.data()) + offset + 2);
        if (stored != expected) {
            problems.push_back(std::string(name) + " section: size is " + Num(stored) +
                               " but its chunks make " + Num(expected));
        }
    } else {
        problems.push_back(std::string(name) + " section: framing missing at offset " +
                           Num(offset));
    }
    return offset + expected;
}

template <typename Record>
void CheckRecordSizes(const char* category, const std::vector<Record>& records,
                      std::vector<std::string>& problems) {
    for (size_t i = 0; i < records.size(); ++i) {
        uint32_t length = ChunkContribution(records[i]);
        if (records[i].size != length) {
            problems.push_back(std::string(category) + " " + Num(i) + ": size is " +
                               Num(records[i].size) + " but the chunk is " + Num(length) +
                               " bytes long");
        }
    }
}

}  // namespace

std::vector<std::string> CheckScene(const SceneDocument& document, const std::string& bytes) {
    std::vector<std::string> problems;
    const auto& header = document.sceneHeader;
    if (header.rootSize != bytes.size()) {
        problems.push_back("rootSize is " + Num(header.rootSize) + " but the file is " +
                           Num(bytes.size()) + " bytes long");
    }
    CheckRecordSizes("other", document.uvScrollings, problems);
    CheckRecordSizes("init-scripts", document.initScripts, problems);

    uint64_t offset = 78 + CountedBytes(header.titleSize, kFramingSize);
    offset = CheckSection("objects", document.objects, bytes, offset, problems);
    offset = CheckSection("definitions", document.definitions, bytes, offset, problems);
    if (document.hadUvScrollingSection) {
        offset = CheckSection("UV-scrolling", document.uvScrollings, bytes, offset, problems);
    }
    CheckSection("init-scripts", document.initScripts, bytes, offset, problems);

    std::string saved = SceneToBytes(document);
    if (saved != bytes) {
        size_t at = 0;
        while (at < saved.size() && at < bytes.size() && saved[at] == bytes[at])
            ++at;
        problems.push_back("a save would not give back the same bytes: it writes " +
                           Num(saved.size()) + " bytes, the file has " + Num(bytes.size()) +
                           ", first difference at offset " + Num(at));
    }
    return problems;
}

}  // namespace velmoran
