/*
 * Builds scenes with known names, turns them or single records into the bytes the program would
 * write, and stands in for the user and for a failing disk. A fixture starts in the generator,
 * gets its names through SetName, which keeps each record's size fields consistent, and has its
 * root size put right last. Expected bytes come from the program's own writer, so tests compare
 * files against the same code that saves them. The scripted dialogs hand out their queued answers
 * in order and log what was asked, so a test has to queue its answers before it runs a command.
 */
#include "app_test_support.h"

#include <QFile>
#include <QListWidget>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <memory>

#include "platform/codepage.h"
#include "platform/error.h"
#include "platform/memory_env.h"
#include "scene/chunks.h"
#include "scene/file_io.h"
#include "scene/scene_writer.h"
#include "tools/scenegen/scene_generator.h"

namespace velmoran::apptest {

QStringList ScriptedDialogs::RunFileDialog(QWidget*, const FileDialog& dialog) {
    // Logged before the script is consulted, so a dialog that finds no answer still appears in
    // `calls`.
    calls.append({dialog.objectName(), dialog.FileName});
    if (answers_.isEmpty()) {
        // The empty list returned here looks just like a scripted Cancel; this counter is what
        // tells the two apart.
        ++unanswered;
        return {};
    }
    return answers_.takeFirst();
}

void ScriptedDialogs::ShowError(QWidget*, const QString& title, const QString& message) {
    errorTitles.append(title);
    errors.append(message);
}

bool FailingSaveEnv::ReplaceFile(const std::string& from, const std::string& to) {
    // Thrown before the call is forwarded, so the old file stays as it was. The flag is read at
    // each call, so a test can switch it on and off around single saves.
    if (failSaves)
        throw Error::Io(kAccessDenied);
    return ForwardingEnv::ReplaceFile(from, to);
}

namespace {

Bytes StoredName(const std::string& utf8) {
    // The NUL is built by count because appending the literal "\0" would add nothing: it reads as
    // an empty C string.
    return EncodeName(utf8) + std::string(1, '\0');
}

// The change of a name's byte count, in the 32-bit arithmetic of the size fields.
uint32_t Growth(size_t old_size, size_t new_size) {
    // A shorter name wraps around and still works when added: going from 6 bytes to 4 gives
    // 0xFFFFFFFE, and adding that to a 32-bit size takes off 2.
    return static_cast<uint32_t>(new_size) - static_cast<uint32_t>(old_size);
}

}  // namespace

void SetName(standobj& record, const std::string& name) {
    Bytes stored = StoredName(name);
    // Must come before record.name is replaced, since the growth is measured against the old name.
    record.size += Growth(record.name.size(), stored.size());
    // This count field holds 6 more than the stored bytes: "house" is stored in 6 with its NUL, so
    // nameSize becomes 12.
    record.nameSize = static_cast<int32_t>(stored.size() + 6);
    record.name = stored;
}

void SetName(definition& record, const std::string& name) {
    Bytes stored = StoredName(name);
    record.size += Growth(record.name.size(), stored.size());
    // Same bias of 6 as for a standobj.
    record.nameSize = static_cast<int32_t>(stored.size() + 6);
    record.name = stored;
}

void SetName(initscript& record, const std::string& name) {
    Bytes stored = StoredName(name);
    record.size += Growth(record.name.size(), stored.size());
    // Unlike nameSize, nameLength is the plain stored count, NUL included: "start" gives 6.
    record.nameLength = static_cast<int32_t>(stored.size());
    record.name = stored;
}

void SetName(UVScrolling& record, const std::string& name) {
    Bytes stored = StoredName(name);
    record.size += Growth(record.name.size(), stored.size());
    // Counted without a bias, as for an initscript.
    record.nameLength = static_cast<int32_t>(stored.size());
    record.name = stored;
}

SceneDocument MakeScene(size_t objects, size_t definitions, size_t initScripts, size_t uvScrollings,
                        uint64_t seed) {
    GeneratorOptions options;
    options.seed = seed;
    options.objects = objects;
    options.definitions = definitions;
    options.initScripts = initScripts;
    options.uvScrollings = uvScrollings;
    // Zero records here means no UV-scrolling section at all. The overload taking SceneNames can
    // ask for an empty section through uvSection.
    options.uvScrollingSection = uvScrollings > 0;
    return GenerateScene(options);
}

SceneDocument MakeScene(const SceneNames& names, uint64_t seed) {
    GeneratorOptions options;
    options.seed = seed;
    // The generator is asked for as many records as there are names, so the loops below can index
    // both by the same i.
    options.objects = names.objects.size();
    options.definitions = names.definitions.size();
    options.initScripts = names.initScripts.size();
    options.uvScrollings = names.uvScrollings.size();
    options.uvScrollingSection = names.uvSection;
    SceneDocument document = GenerateScene(options);
    for (size_t i = 0; i < names.objects.size(); ++i) {
        SetName(document.objects[i], names.objects[i]);
    }
    for (size_t i = 0; i < names.definitions.size(); ++i) {
        SetName(document.definitions[i], names.definitions[i]);
    }
    for (size_t i = 0; i < names.initScripts.size(); ++i) {
        SetName(document.initScripts[i], names.initScripts[i]);
    }
    for (size_t i = 0; i < names.uvScrollings.size(); ++i) {
        SetName(document.uvScrollings[i], names.uvScrollings[i]);
    }
    // SetName adjusts a record's own size but not the header's rootSize, so this has to follow the
    // last rename.
    FixRootSize(document);
    return document;
}

std::string SceneFileBytes(const SceneDocument& document) {
    return SceneToBytes(document);
}

std::string ChunkBytes(const SceneDocument& document, Category category, size_t index) {
    auto bytes = std::make_shared<std::string>();
    MemoryFile file(bytes);
    {
        // The inner scope ends the writer before the bytes are copied out.
        FileWriter out(file);
        switch (category) {
            case Category::kObjects:
                // at() throws for an index past the collection, so a mistaken index fails the test
                // and does not read foreign memory.
                WriteRecordChunk(out, document.objects.at(index));
                break;
            case Category::kDefinitions:
                WriteRecordChunk(out, document.definitions.at(index));
                break;
            case Category::kInitScripts:
                WriteRecordChunk(out, document.initScripts.at(index));
                break;
            // kOther stands for the UV-scrolling records.
            case Category::kOther:
                WriteRecordChunk(out, document.uvScrollings.at(index));
                break;
        }
        out.Flush();
    }
    return *bytes;
}

void WriteFile(const QString& path, const std::string& bytes) {
    QFile file(path);
    // Truncate matters when a test overwrites a longer file, whose end would otherwise remain.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write a fixture");
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

std::string ReadFile(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as empty, so comparing it with a chunk's bytes fails in
    // the test and needs no separate check.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

QStringList ExpectedNames(const SceneDocument& document, Category category) {
    QStringList names;
    for (size_t i = 0; i < RecordCount(document, category); ++i) {
        names.append(QString::fromStdString(DecodeName(RecordName(document, category, i))));
    }
    return names;
}

QStringList ListTexts(const QListWidget& list) {
    QStringList texts;
    for (int row = 0; row < list.count(); ++row) {
        texts.append(list.item(row)->text());
    }
    return texts;
}

void ClickIndicator(QRadioButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    // initFrom fills in only what a plain widget knows. The label is set by hand so that the style
    // has it when it lays out the button.
    option.text = button->text();
    const QRect indicator =
        button->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, button);
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, indicator.center());
}

}  // namespace velmoran::apptest
