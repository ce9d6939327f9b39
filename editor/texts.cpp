// The editor's texts with their argument, and the languages' codes in the settings.

#include "editor/texts.h"

namespace velmoran {

std::string TextIn(Text text, Language language,
                   std::initializer_list<std::string_view> arguments) {
    // One pass, so that an argument holding "%2" stays as it is.
    const std::string_view pattern = TextIn(text, language);
    std::string result;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        if (pattern[i] != '%' || next < '1' || next > '9') {
            result += pattern[i];
            continue;
        }
        const auto index = static_cast<size_t>(next - '1');
        if (index < arguments.size())
            result += *(arguments.begin() + index);
        ++i;
    }
    return result;
}

std::string_view LanguageCode(Language language) {
    return language == Language::kEnglish ? "en" : "ru";
}

std::optional<Language> LanguageFromCode(std::string_view code) {
    for (const Language language : kLanguages) {
        if (LanguageCode(language) == code)
            return language;
    }
    return std::nullopt;
}

}  // namespace velmoran
