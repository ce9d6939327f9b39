#include "scene/chunks.h"

#include "platform/error.h"

namespace velmoran {

void WriteRecordChunk(FileWriter& file, const standobj& record) {
    file.WriteU16(record.tag);
    file.WriteU32(record.size);
    if (record.hasSubBlock())
        file.Write(record.subBlock.data(), record.subBlock.size());
    file.WriteU16(record.nameTag);
    file.WriteI32(record.nameSize);
    file.WriteCounted(record.name, CountedBytes(record.nameSize, kFramingSize));
    file.Write(record.tail.data(), record.tail.size());
}

void WriteRecordChunk(FileWriter& file, const definition& record) {
    file.WriteU16(record.tag);
    file.WriteU32(record.size);
    file.WriteU16(record.nameTag);
    file.WriteI32(record.nameSize);
    file.WriteCounted(record.name, CountedBytes(record.nameSize, kFramingSize));
    file.Write(record.tail.data(), record.tail.size());
}

void WriteRecordChunk(FileWriter& file, const UVScrolling& record) {
    file.WriteU16(record.tag);
    file.WriteU32(record.size);
    file.Write(record.params.data(), record.params.size());
    file.WriteI32(record.nameLength);
    file.WriteCounted(record.name, CountedBytes(record.nameLength));
}

void WriteRecordChunk(FileWriter& file, const initscript& record) {
    file.WriteU16(record.tag);
    file.WriteU32(record.size);
    file.WriteU8(record.flag);
    file.WriteI32(record.nameLength);
    file.WriteCounted(record.name, CountedBytes(record.nameLength));
    file.WriteI32(record.dataLength);
    file.WriteCounted(record.data, CountedBytes(record.dataLength));
}

void ReadChunkHead(FileReader& file, standobj& r) {
    r = standobj{};
    r.tag = file.ReadU16();
    r.size = file.ReadU32();
    uint16_t next = file.ReadU16();
    file.Back(2);
    if (next == kObjectSubChunkTag)
        file.Read(r.subBlock.data(), kSubBlockSize);
    r.nameTag = file.ReadU16();
    r.nameSize = file.ReadI32();
    file.ReadBytes(r.name, CountedBytes(r.nameSize, kFramingSize));
}

void ReadChunkHead(FileReader& file, definition& r) {
    r = definition{};
    r.tag = file.ReadU16();
    r.size = file.ReadU32();
    r.nameTag = file.ReadU16();
    r.nameSize = file.ReadI32();
    file.ReadBytes(r.name, CountedBytes(r.nameSize, kFramingSize));
}

void ReadChunk(FileReader& file, UVScrolling& r) {
    r = UVScrolling{};
    r.tag = file.ReadU16();
    r.size = file.ReadU32();
    file.Read(r.params.data(), kParamsSize);
    r.nameLength = file.ReadI32();
    file.ReadBytes(r.name, CountedBytes(r.nameLength));
}

void ReadChunk(FileReader& file, initscript& r) {
    r = initscript{};
    r.tag = file.ReadU16();
    r.size = file.ReadU32();
    r.flag = file.ReadU8();
    r.nameLength = file.ReadI32();
    file.ReadBytes(r.name, CountedBytes(r.nameLength));
    r.dataLength = file.ReadI32();
    if (r.dataLength < 0)
        throw Error(kRangeCheckError);
    file.ReadBytes(r.data, CountedBytes(r.dataLength));
}

// Fixed parts: tag 2 + size 4 + nameTag 2 + nameSize 4 = 12 for objects and definitions;
// tag 2 + size 4 + params 10 + nameLength 4 = 20 for UV scrolling;
// tag 2 + size 4 + flag 1 + nameLength 4 + dataLength 4 = 15 for init scripts.
uint32_t ChunkContribution(const standobj& record) {
    return static_cast<uint32_t>(12 + (record.hasSubBlock() ? kSubBlockSize : 0) +
                                 record.name.size() + record.tail.size());
}

uint32_t ChunkContribution(const definition& record) {
    return static_cast<uint32_t>(12 + record.name.size() + record.tail.size());
}

uint32_t ChunkContribution(const UVScrolling& record) {
    return static_cast<uint32_t>(20 + record.name.size());
}

uint32_t ChunkContribution(const initscript& record) {
    return static_cast<uint32_t>(15 + record.name.size() + record.data.size());
}

}  // namespace velmoran
