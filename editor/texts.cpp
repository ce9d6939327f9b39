// The editor's texts with their argument, and the languages' codes in the settings.

#include "editor/texts.h"

namespace velmoran {

std::string TextIn(Text text, Language language, std::string_view argument) {
    std::string result(TextIn(text, language));
    const size_t at = result.find("%1");
    if (at != std::string::npos)
        result.replace(at, 2, argument);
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
