// velmoran-cli dump SCENE: the whole document as JSON. Byte strings are lower-case hex;
// titleSize, nameSize, nameLength and dataLength are signed, every other integer unsigned.

#include <nlohmann/json.hpp>
#include <ostream>

#include "cli/command.h"
#include "ops/draw_distance.h"
#include "scene/scene.h"

namespace velmoran::cli {
namespace {

using Json = nlohmann::ordered_json;

template <typename Container>
std::string Hex(const Container& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (auto b : bytes) {
        auto v = static_cast<uint8_t>(b);
        out += kDigits[v >> 4];
        out += kDigits[v & 15];
    }
    return out;
}

Json HeaderJson(const scene2params& h) {
    Json settings = Json::array();
    for (const auto& s : h.settings) {
        settings.push_back({{"tag", s.tag}, {"lead", s.lead}, {"value", s.value}});
    }
    return {{"rootTag", h.rootTag},     {"rootSize", h.rootSize},   {"titleTag", h.titleTag},
            {"titleSize", h.titleSize}, {"title", Hex(h.title)},    {"blockATag", h.blockATag},
            {"blockA", h.blockA},       {"blockBTag", h.blockBTag}, {"blockB", h.blockB},
            {"settings", settings},     {"trailer", h.trailer}};
}

Json DocumentJson(const SceneDocument& d) {
    Json objects = Json::array();
    for (const auto& o : d.objects) {
        objects.push_back({{"tag", o.tag},
                           {"size", o.size},
                           {"nameTag", o.nameTag},
                           {"nameSize", o.nameSize},
                           {"subBlock", Hex(o.subBlock)},
                           {"name", Hex(o.name)},
                           {"tail", Hex(o.tail)}});
    }
    Json definitions = Json::array();
    for (const auto& r : d.definitions) {
        definitions.push_back({{"tag", r.tag},
                               {"size", r.size},
                               {"nameTag", r.nameTag},
                               {"nameSize", r.nameSize},
                               {"name", Hex(r.name)},
                               {"tail", Hex(r.tail)}});
    }
    Json uv_scrollings = Json::array();
    for (const auto& r : d.uvScrollings) {
        uv_scrollings.push_back({{"tag", r.tag},
                                 {"size", r.size},
                                 {"params", Hex(r.params)},
                                 {"nameLength", r.nameLength},
                                 {"name", Hex(r.name)}});
    }
    Json init_scripts = Json::array();
    for (const auto& r : d.initScripts) {
        init_scripts.push_back({{"tag", r.tag},
                                {"size", r.size},
                                {"flag", r.flag},
                                {"nameLength", r.nameLength},
                                {"name", Hex(r.name)},
                                {"dataLength", r.dataLength},
                                {"data", Hex(r.data)}});
    }
    return {{"header", HeaderJson(d.sceneHeader)},
            {"drawDistance", FormatDrawDistance(DrawDistance(d.sceneHeader), '.')},
            {"objects", objects},
            {"definitions", definitions},
            {"uvScrollings", uv_scrollings},
            {"initScripts", init_scripts}};
}

}  // namespace

void AddDumpCommand(CLI::App& app, Action& action) {
    auto* command = app.add_subcommand("dump", "Print the whole scene as JSON");
    auto scene_path = std::make_shared<std::string>();
    command->add_option("SCENE", *scene_path, "Scene file")->required();
    command->callback([&action, scene_path] {
        action = [scene_path](Context& context) {
            return Guard(context, *scene_path, [&] {
                Scene scene(context.env);
                scene.Open(*scene_path);
                context.out << DocumentJson(scene.document()).dump(2) << '\n';
                return kExitOk;
            });
        };
    });
}

}  // namespace velmoran::cli
