// The sample scene in samples/: the generator's default scene, consistent throughout.

#include <gtest/gtest.h>

#include "platform/env.h"
#include "platform/memory_env.h"
#include "scene/scene_check.h"
#include "scene/scene_reader.h"
#include "scene/scene_writer.h"
#include "tools/scenegen/scene_generator.h"

namespace velmoran {
namespace {

// The committed sample is what the generator makes with its default options, so that it can
// always be made again (velmoran-scenegen samples/scene2.bin).
TEST(Sample, IsTheGeneratorsDefaultSceneAndFullyConsistent) {
    std::string bytes = ReadWholeFile(*Env::Default(), VELMORAN_SOURCE_DIR "/samples/scene2.bin");
    SceneDocument d = ReadSceneFromBytes(bytes);
    EXPECT_EQ(d, GenerateScene(GeneratorOptions{}));
    MemoryFile file(bytes);
    EXPECT_TRUE(CheckSceneFile(file).empty());

    bool with_sub = false, without_sub = false, cyrillic = false;
    for (const auto& o : d.objects) {
        (o.hasSubBlock() ? with_sub : without_sub) = true;
        for (unsigned char c : o.name)
            cyrillic = cyrillic || c >= 0xC0;
    }
    EXPECT_TRUE(with_sub && without_sub && cyrillic);
    EXPECT_FALSE(d.definitions.empty() || d.uvScrollings.empty() || d.initScripts.empty());
}

}  // namespace
}  // namespace velmoran
