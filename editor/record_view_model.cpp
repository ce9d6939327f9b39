// The record view's properties, made once; the dump's rows, made when painted.

#include "editor/record_view_model.h"

#include <cstdio>

#include "editor/layout.h"

namespace velmoran {
namespace {

// The caption of the category's button.
std::string_view CategoryCaption(Category category) {
    auto command =
        static_cast<Command>(static_cast<int>(Command::kObjects) + static_cast<int>(category));
    for (const auto& control : kControls)
        if (control.kind == ControlKind::kRadioButton && control.command == command)
            return control.text;
    return {};
}

std::string OffsetText(uint64_t offset) {
    char text[48];
    std::snprintf(text, sizeof text, "0x%08llX (%llu)", static_cast<unsigned long long>(offset),
                  static_cast<unsigned long long>(offset));
    return text;
}

// The fields of a kind besides tag and size and the byte runs the dump shows whole.
bool IsKindField(const std::string& name) {
    return name != "tag" && name != "size" && name != "name" && name != "tail" && name != "data";
}

}  // namespace

RecordViewModel::RecordViewModel(const SceneDocument& document, Category category, size_t index,
                                 NameCodePage page, Language language)
    : view_(document, category, index, page), language_(language) {
    const auto say = [language](Text text) { return std::string(TextIn(text, language)); };
    const std::string caption(CategoryCaption(category));
    std::optional<uint64_t> offset = WithCollection(
        document, category, [&](const auto& records) { return records.at(index).offset.get(); });
    std::string size = std::to_string(view_.size());
    if (view_.sizeDisagrees())
        size += " (" + say(Text::kSizeDisagrees) + ")";
    char tag[8];
    std::snprintf(tag, sizeof tag, "0x%04X", static_cast<unsigned>(view_.tag()));
    // A long name: its first bytes (three characters of hex each) and how many there are.
    std::string nameHex = view_.nameHex();
    if (nameHex.size() > kShownNameBytes * 3) {
        nameHex.resize(kShownNameBytes * 3 - 1);
        nameHex +=
            " ... (" +
            TextIn(Text::kByteCount, language, {std::to_string((view_.nameHex().size() + 1) / 3)}) +
            ")";
    }

    properties_ = {
        {say(Text::kCategoryLabel), caption},
        {say(Text::kIndexLabel), std::to_string(index)},
        {say(Text::kOffsetLabel), offset ? OffsetText(*offset) : say(Text::kNotSaved)},
        {say(Text::kLengthLabel), std::to_string(view_.length())},
        {"tag", tag},
        {"size", size},
        {say(Text::kNameLabel), view_.nameText()},
        {say(Text::kNameBytesLabel), nameHex},
    };
    if (category == Category::kObjects && view_.fields().at(2).name != "subBlock")
        properties_.push_back({"subBlock", say(Text::kNoSubBlock)});
    for (const auto& field : view_.fields())
        if (IsKindField(field.name))
            properties_.push_back({field.name, field.value});

    title_ = view_.nameText().empty() ? caption + " " + std::to_string(index) : view_.nameText();
}

std::string RecordViewModel::PropertiesText() const {
    std::string text;
    for (const auto& p : properties_)
        text.append(p.label).append(": ").append(p.value).append("\n");
    return text;
}

std::string RecordViewModel::RowText(size_t row) const noexcept {
    try {
        return view_.Row(row);
    } catch (...) {
        return {};  // no memory for the row: it is painted empty
    }
}

}  // namespace velmoran
