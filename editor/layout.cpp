// Lookups in the window's layout tables.

#include "editor/layout.h"

#include <iterator>

namespace velmoran {

std::optional<size_t> ControlIndex(std::string_view name) {
    for (size_t i = 0; i < kControls.size(); ++i) {
        if (kControls[i].name == name)
            return i;
    }
    return std::nullopt;
}

const ControlLayout* FindControl(std::string_view name) {
    const std::optional<size_t> index = ControlIndex(name);
    return index ? &kControls[*index] : nullptr;
}

std::string_view ControlName(Panel panel) {
    switch (panel) {
        case Panel::kLoadPanel:
            return "loadpanel";
        case Panel::kPanel1:
            return "Panel1";
        case Panel::kPanel2:
            break;
    }
    return "Panel2";
}

std::string_view ControlName(Field field) {
    switch (field) {
        case Field::kFind:
            return "find";
        case Field::kEdit1:
            return "Edit1";
        case Field::kRenpref:
            return "renpref";
        case Field::kRenpostf:
            break;
    }
    return "renpostf";
}

Command RecentSceneCommand(size_t index) {
    return static_cast<Command>(static_cast<int>(Command::kRecentScene1) + static_cast<int>(index));
}

std::optional<size_t> RecentSceneIndex(Command command) {
    const int index = static_cast<int>(command) - static_cast<int>(Command::kRecentScene1);
    if (index < 0 || command > Command::kRecentScene8)
        return std::nullopt;
    return static_cast<size_t>(index);
}

Command NameCodePageCommand(NameCodePage page) {
    for (size_t i = 0; i < std::size(kNameCodePages); ++i) {
        if (kNameCodePages[i] == page)
            return static_cast<Command>(static_cast<int>(Command::kNameCodePageSystem) +
                                        static_cast<int>(i));
    }
    return Command::kNameCodePageSystem;
}

std::optional<NameCodePage> NameCodePageOf(Command command) {
    const int index = static_cast<int>(command) - static_cast<int>(Command::kNameCodePageSystem);
    if (index < 0 || index >= static_cast<int>(std::size(kNameCodePages)))
        return std::nullopt;
    return kNameCodePages[index];
}

std::string KeyText(const KeyLayout& key) {
    return std::string(key.shift ? "Ctrl+Shift+" : "Ctrl+") + key.key;
}

std::string KeyTextOf(Command command) {
    for (const KeyLayout& key : kKeys) {
        if (key.command == command)
            return KeyText(key);
    }
    for (const ListKeyLayout& key : kListKeys) {
        if (key.command == command)
            return std::string(key.text);
    }
    return {};
}

}  // namespace velmoran
