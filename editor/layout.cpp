// Lookups in the window's layout tables, and the keyboard's rules that both windows follow.

#include "editor/layout.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace velmoran {

// Translates between the editor's enums and the constant tables of the layout, and settles what
// Enter, Esc, Tab and the arrow keys do. Commands that form a run in their enum are converted by
// their distance from the run's first member, so those runs and the tables they index must keep
// the same order. The panel key rules first climb from the focused control to its panel; the tab
// rules walk the tab order and ask the caller's predicate which stops can take the focus. Nothing
// here keeps state, so calls may come in any order.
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

// The index is not checked: 7 gives kRecentScene8, while 8 would land on the next enumerator,
// kNameCodePageSystem.
Command RecentSceneCommand(size_t index) {
    return static_cast<Command>(static_cast<int>(Command::kRecentScene1) + static_cast<int>(index));
}

std::optional<size_t> RecentSceneIndex(Command command) {
    const int index = static_cast<int>(command) - static_cast<int>(Command::kRecentScene1);
    if (index < 0 || command > Command::kRecentScene8)
        return std::nullopt;
    return static_cast<size_t>(index);
}

// Searches the table rather than casting `page`, so only the order of kNameCodePages has to match
// the commands. A page that is not in the table gives the system command.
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

// Unlike the code pages, this casts the value itself, so the values of Language must number the
// entries of kLanguages from 0.
Command LanguageCommand(Language language) {
    return static_cast<Command>(static_cast<int>(Command::kLanguageRussian) +
                                static_cast<int>(language));
}

std::optional<Language> LanguageOf(Command command) {
    const int index = static_cast<int>(command) - static_cast<int>(Command::kLanguageRussian);
    if (index < 0 || index >= static_cast<int>(kLanguages.size()))
        return std::nullopt;
    return kLanguages[static_cast<size_t>(index)];
}

std::string KeyText(const KeyLayout& key) {
    // The prefix has to become a std::string first: adding a char to a literal would move the
    // pointer instead of appending the letter.
    return std::string(key.shift ? "Ctrl+Shift+" : "Ctrl+") + key.key;
}

std::string KeyText(const ListKeyLayout& key) {
    std::string text = key.alt ? "Alt+" : "";
    switch (key.key) {
        case ListKey::kEnter:
            return text + "Enter";
        case ListKey::kDelete:
            break;
    }
    return text + "Del";
}

std::string KeyTextOf(Command command) {
    // Table order decides between several keys: kRedo gives "Ctrl+Y", since that entry stands
    // before Ctrl+Shift+Z.
    for (const KeyLayout& key : kKeys) {
        if (key.command == command)
            return KeyText(key);
    }
    for (const ListKeyLayout& key : kListKeys) {
        if (key.command == command)
            return KeyText(key);
    }
    return {};
}

namespace {

// The keys of the panel that `control` lies in (or is), if any.
const PanelKeysLayout* PanelKeysOf(std::optional<size_t> control) {
    // Climbs by parent name: from `renpref` to "Panel1", which has keys. A top-level control has
    // the parent "", which names no control, so ControlIndex returns nullopt and the loop ends.
    for (; control && *control < kControls.size();
         control = ControlIndex(kControls[*control].parent)) {
        for (const PanelKeysLayout& keys : kPanelKeys) {
            if (kControls[*control].name == keys.panel)
                return &keys;
        }
    }
    return nullptr;
}

}  // namespace

Command PanelKeyCommand(std::optional<size_t> focused, bool escape) {
    const PanelKeysLayout* keys = PanelKeysOf(focused);
    if (keys == nullptr)
        return Command::kNone;
    if (escape)
        return keys->escape;
    // A panel was found, so `focused` holds a valid index here. With Button2 focused Enter cancels
    // the rename; from `renpref` it applies it.
    const ControlLayout& control = kControls[*focused];
    return control.kind == ControlKind::kButton ? control.command : keys->enter;
}

std::optional<size_t> DefaultButton(std::optional<size_t> focused) {
    const PanelKeysLayout* keys = PanelKeysOf(focused);
    if (keys == nullptr)
        return std::nullopt;
    if (kControls[*focused].kind == ControlKind::kButton)
        return focused;
    // Only direct children of the panel are considered: for Panel1 the search ends at Button1,
    // whose command is kRenameApply.
    for (size_t i = 0; i < kControls.size(); ++i) {
        if (kControls[i].parent == keys->panel && kControls[i].kind == ControlKind::kButton &&
            kControls[i].command == keys->enter)
            return i;
    }
    return std::nullopt;
}

std::optional<Category> CategoryOfControl(size_t control) {
    if (control >= kControls.size())
        return std::nullopt;
    return CategoryOfCommand(kControls[control].command);
}

std::optional<Category> CategoryOfCommand(Command command) {
    // The category buttons' commands, in the order of Category.
    constexpr std::array kCategoryCommands = {Command::kObjects, Command::kDefinitions,
                                              Command::kInitScripts, Command::kOther};
    for (size_t i = 0; i < kCategoryCommands.size(); ++i) {
        if (kCategoryCommands[i] == command)
            return static_cast<Category>(i);
    }
    return std::nullopt;
}

size_t CategoryButton(Category category) {
    for (size_t i = 0; i < kControls.size(); ++i) {
        // Controls without a category yield nullopt, which never equals a category, so they are
        // passed over.
        if (CategoryOfControl(i) == category)
            return i;
    }
    return 0;
}

std::optional<size_t> NextTabStop(std::optional<size_t> from, bool backwards,
                                  std::optional<Category> checked,
                                  const std::function<bool(size_t)>& available) {
    const size_t count = kTabOrder.size();
    const auto at = from ? std::find(kTabOrder.begin(), kTabOrder.end(), *from) : kTabOrder.end();
    const bool placed = at != kTabOrder.end();
    const size_t position = placed ? static_cast<size_t>(at - kTabOrder.begin()) : 0;
    const size_t groupStop = CategoryButton(checked.value_or(Category::kObjects));
    for (size_t step = 1; step <= count; ++step) {
        // With no starting stop the walk covers the whole order, from the first stop forwards or
        // from the last one backwards.
        size_t i = backwards ? count - step : step - 1;
        if (placed) {
            // Adding `count` before subtracting keeps the unsigned value from wrapping below zero:
            // with 13 stops, going back from position 0 gives 12.
            i = backwards ? (position + count - step) % count : (position + step) % count;
            // A full lap has come back to the start, which is not offered as its own successor.
            if (i == position)
                break;
        }
        const size_t control = kTabOrder[i];
        // From `ListBox1` with Definitions checked, RadioButton1 is skipped and RadioButton2 is
        // the next candidate.
        if (CategoryOfControl(control) && control != groupStop)
            continue;
        if (available(control))
            return control;
    }
    return std::nullopt;
}

std::optional<Category> NextCategory(Category from, bool backwards,
                                     const std::function<bool(Category)>& enabled) {
    constexpr size_t kCount = 4;
    const auto at = static_cast<size_t>(from);
    // Stops one short of a full round, so `from` itself is never tried. Forwards from 3 the order
    // is 0, 1, 2; backwards from 0 it is 3, 2, 1.
    for (size_t step = 1; step < kCount; ++step) {
        const auto next =
            static_cast<Category>(backwards ? (at + kCount - step) % kCount : (at + step) % kCount);
        if (enabled(next))
            return next;
    }
    return std::nullopt;
}

}  // namespace velmoran
