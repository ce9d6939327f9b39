// Checking a scene file in one walk: sizes against the bytes, and a save's bytes compared with
// the file's as the walk passes them.

#include "scene/scene_check.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "platform/byte_order.h"
#include "platform/error.h"
#include "scene/chunks.h"
#include "scene/scene_reader.h"
#include "scene/scene_writer.h"

namespace velmoran {
namespace {

std::string Num(uint64_t v) {
    return std::to_string(v);
}

// Compares what is written with the bytes expected at each position, and remembers the first
// offset where they differ.
class ComparingSink final : public ByteSink {
  public:
    // The next writes are expected to give `expected`, which stands at `offset` in the file.
    void Expect(uint64_t offset, std::string_view expected) {
        // The view is kept without a copy, so the bytes behind it must stay valid until Finish.
        offset_ = offset;
        expected_ = expected;
        position_ = 0;
    }
    // Call after the writes for the expected bytes: a shorter or longer write differs too.
    void Finish() {
        // With 6 bytes expected, 4 written differ at position 4, where the expected bytes go on
        // alone, and 10 written differ at position 6, the first byte with nothing to match.
        if (position_ != expected_.size())
            Differ(std::min<uint64_t>(position_, expected_.size()));
    }
    std::optional<uint64_t> firstDifference() const { return first_difference_; }

    void Write(const void* data, size_t n) override {
        const char* bytes = static_cast<const char*>(data);
        // Only the part that overlaps the expected bytes is compared here; what runs past them
        // just moves position_ on, and Finish turns the surplus into a difference.
        size_t comparable =
            position_ < expected_.size()
                ? static_cast<size_t>(std::min<uint64_t>(n, expected_.size() - position_))
                : 0;
        const char* expected = expected_.data() + position_;
        // The quick comparison settles the usual equal case, and the search for the exact byte
        // runs only after it fails.
        if (comparable != 0 && std::memcmp(bytes, expected, comparable) != 0) {
            auto mismatch = std::mismatch(bytes, bytes + comparable, expected);
            Differ(position_ + static_cast<uint64_t>(mismatch.first - bytes));
        }
        position_ += n;
    }

  private:
    // The smallest offset wins, not the first reported: a section's framing is compared after its
    // chunks, so a difference at offset 102 can arrive after one at 150.
    void Differ(uint64_t at) {
        uint64_t offset = offset_ + at;
        if (!first_difference_ || offset < *first_difference_)
            first_difference_ = offset;
    }

    std::string_view expected_;
    uint64_t offset_ = 0;
    uint64_t position_ = 0;
    std::optional<uint64_t> first_difference_;
};

// Each piece of the file is written again from its parsed fields through out_ into compare_, which
// holds the file's own bytes for that piece. The views handed over die with the callback, so each
// comparison is finished before the callback returns. Problems is to be called after the walk.
class SceneChecker : public SceneVisitor {
  public:
    explicit SceneChecker(uint64_t file_length) : file_length_(file_length) {}

    void OnHeader(const scene2params& header, std::string_view bytes) override {
        if (header.rootSize != file_length_) {
            root_problem_ = "rootSize is " + Num(header.rootSize) + " but the file is " +
                            Num(file_length_) + " bytes long";
        }
        save_length_ = HeaderLength(header);
        compare_.Expect(0, bytes);
        WriteHeader(out_, header);
        Compared();
    }

    void OnSectionStart(Section, uint64_t offset, std::string_view framing) override {
        // The framing can only be compared at the section's end, when the sum of its chunks is
        // known, and its view is gone by then, so its bytes are copied.
        section_offset_ = offset;
        framing_length_ = framing.size();
        std::copy(framing.begin(), framing.end(), framing_.begin());
        // A section's size counts its own framing: chunks of 40 and 60 bytes make 106.
        section_length_ = kFramingSize;
    }

    void OnSectionEnd(Section section, uint64_t) override {
        // Both tables are indexed by the value of Section and must keep its order.
        static const char* const kNames[] = {"objects", "definitions", "UV-scrolling",
                                             "init-scripts"};
        static const uint16_t kTags[] = {kObjectsSectionTag, kDefinitionsSectionTag,
                                         kUvScrollingSectionTag, kInitScriptsSectionTag};
        auto index = static_cast<size_t>(section);
        std::string_view framing(framing_.data(), framing_length_);
        // A framing cut short by the end of the file has no whole size field to load.
        if (framing.size() == kFramingSize) {
            uint32_t stored = LoadU32(reinterpret_cast<const uint8_t*>(framing.data()) + kTagSize);
            if (stored != section_length_) {
                section_problems_.push_back(std::string(kNames[index]) + " section: size is " +
                                            Num(stored) + " but its chunks make " +
                                            Num(section_length_));
            }
        } else {
            section_problems_.push_back(std::string(kNames[index]) +
                                        " section: framing missing at offset " +
                                        Num(section_offset_));
        }
        // A full framing is written even where the file holds only part of one, so Finish then
        // marks the difference where the file's bytes stop.
        compare_.Expect(section_offset_, framing);
        out_.WriteU16(kTags[index]);
        out_.WriteU32(static_cast<uint32_t>(section_length_));
        Compared();
        // A UV-scrolling section that the file lacks brings no call, so it adds nothing to the
        // save's length.
        save_length_ += section_length_;
    }

    // Objects and definitions get no size check of their own, since the walk ends their chunks
    // where their size says.
    void OnObject(const standobj& r, uint64_t offset, std::string_view chunk) override {
        CompareRecord(r, offset, chunk);
    }
    void OnDefinition(const definition& r, uint64_t offset, std::string_view chunk) override {
        CompareRecord(r, offset, chunk);
    }
    void OnUvScrolling(const UVScrolling& r, uint64_t offset, std::string_view chunk) override {
        // The index counts from 0 in file order within its own category.
        CheckSize("other", uv_count_++, r, uv_problems_);
        CompareRecord(r, offset, chunk);
    }
    void OnInitScript(const initscript& r, uint64_t offset, std::string_view chunk) override {
        CheckSize("init-scripts", init_count_++, r, init_problems_);
        CompareRecord(r, offset, chunk);
    }

    std::vector<std::string> Problems() {
        std::vector<std::string> problems;
        if (!root_problem_.empty())
            problems.push_back(root_problem_);
        for (auto* list : {&uv_problems_, &init_problems_, &section_problems_})
            problems.insert(problems.end(), list->begin(), list->end());
        auto difference = compare_.firstDifference();
        if (difference || save_length_ != file_length_) {
            // If no compared byte differed but the lengths do, the shorter length is the offset:
            // 120 bytes to write against 126 in the file gives 120.
            uint64_t at = difference.value_or(std::min(save_length_, file_length_));
            problems.push_back("a save would not give back the same bytes: it writes " +
                               Num(save_length_) + " bytes, the file has " + Num(file_length_) +
                               ", first difference at offset " + Num(at));
        }
        return problems;
    }

  private:
    template <typename Record>
    void CompareRecord(const Record& r, uint64_t offset, std::string_view chunk) {
        section_length_ += ChunkLength(r);
        compare_.Expect(offset, chunk);
        WriteRecordChunk(out_, r);
        Compared();
    }

    template <typename Record>
    static void CheckSize(const char* category, size_t index, const Record& r,
                          std::vector<std::string>& problems) {
        uint32_t length = ChunkContribution(r);
        if (r.size != length) {
            problems.push_back(std::string(category) + " " + Num(index) + ": size is " +
                               Num(r.size) + " but the chunk is " + Num(length) + " bytes long");
        }
    }

    void Compared() {
        // The writer buffers, so without the flush Finish would count too few bytes, and the rest
        // would be compared with the next piece.
        out_.Flush();
        compare_.Finish();
    }

    uint64_t file_length_;
    uint64_t save_length_ = 0;
    ComparingSink compare_;
    // Declared after compare_, which it writes to, so that it is built later and destroyed first.
    FileWriter out_{compare_, 64 * 1024};

    uint64_t section_offset_ = 0;
    std::array<char, kFramingSize> framing_{};
    size_t framing_length_ = 0;
    uint64_t section_length_ = 0;

    size_t uv_count_ = 0;
    size_t init_count_ = 0;
    std::string root_problem_;
    std::vector<std::string> uv_problems_;
    std::vector<std::string> init_problems_;
    std::vector<std::string> section_problems_;
};

}  // namespace

std::vector<std::string> CheckSceneFile(File& file) {
    // The length is taken once, before the walk, and serves both the rootSize check and the final
    // length check. If the walk throws, the problems found so far are lost with the checker.
    SceneChecker checker(file.Size());
    WalkSceneFile(file, checker);
    return checker.Problems();
}

}  // namespace velmoran
