#include "scene/records.h"

#include "platform/byte_order.h"

namespace velmoran {

size_t RecordCount(const SceneDocument& document, Category category) {
    switch (category) {
        case Category::kObjects:
            return document.objects.size();
        case Category::kDefinitions:
            return document.definitions.size();
        case Category::kInitScripts:
            return document.initScripts.size();
        case Category::kOther:
            return document.uvScrollings.size();
    }
    return 0;
}

const Bytes& RecordName(const SceneDocument& document, Category category, size_t index) {
    switch (category) {
        case Category::kObjects:
            return document.objects.at(index).name;
        case Category::kDefinitions:
            return document.definitions.at(index).name;
        case Category::kInitScripts:
            return document.initScripts.at(index).name;
        case Category::kOther:
            break;
    }
    return document.uvScrollings.at(index).name;
}

float DrawDistance(const scene2params& header) {
    return BitsToFloat(header.settings[kDrawDistanceSetting].value);
}

void SetDrawDistance(scene2params& header, float value) {
    header.settings[kDrawDistanceSetting].value = FloatBits(value);
}

}  // namespace velmoran
