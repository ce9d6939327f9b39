#pragma once

// Helpers for the editor's tests: scripted dialogs, scene fixtures written into a temporary
// folder, clicks on category buttons, and a file layer whose save can be made to fail.

#include <QList>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

#include "app/dialogs.h"
#include "platform/env.h"
#include "scene/records.h"
#include "support/forwarding_env.h"

class QListWidget;
class QRadioButton;

namespace velmoran::apptest {

// Answers the window's file dialogs from a script and records every box it was asked for.
class ScriptedDialogs final : public Dialogs {
  public:
    struct Call {
        QString dialog;    // the dialog component's name: sceneopen, opendnc, SaveDialog1
        QString proposed;  // its file name when it was shown
    };

    // The next answers, in order; an empty list is a cancel. A dialog shown with no answer
    // left is cancelled.
    void Answer(const QStringList& files) { answers_.append(files); }
    void Cancel() { answers_.append(QStringList()); }

    QStringList RunFileDialog(QWidget* parent, const FileDialog& dialog) override;
    void ShowError(QWidget* parent, const QString& title, const QString& message) override;

    QList<Call> calls;
    QStringList errors;
    QStringList errorTitles;
    int unanswered = 0;  // dialogs shown with no answer left

  private:
    QList<QStringList> answers_;
};

// A file layer that passes everything to the real one but can refuse to put a saved scene in
// place of the old file, as a full or read-only disk would.
class FailingSaveEnv final : public testing::ForwardingEnv {
  public:
    FailingSaveEnv() : ForwardingEnv(Env::Default()) {}
    bool ReplaceFile(const std::string& from, const std::string& to) override;

    bool failSaves = false;  // then putting a saved scene in place fails, "File access denied"
};

// Record names of a fixture scene, as UTF-8 text (stored in the name code page with a NUL).
struct SceneNames {
    std::vector<std::string> objects;
    std::vector<std::string> definitions;
    std::vector<std::string> initScripts;
    std::vector<std::string> uvScrollings;
    bool uvSection = true;
};

// A well-formed scene with exactly these names (other fields from the generator).
SceneDocument MakeScene(const SceneNames& names, uint64_t seed = 7);
// A generated scene with the given numbers of records.
SceneDocument MakeScene(size_t objects, size_t definitions, size_t initScripts, size_t uvScrollings,
                        uint64_t seed = 7);

// Gives `name` (UTF-8) to a record, keeping its count field and size in step.
void SetName(standobj& record, const std::string& name);
void SetName(definition& record, const std::string& name);
void SetName(initscript& record, const std::string& name);
void SetName(UVScrolling& record, const std::string& name);

// The bytes of a saved scene and of one record's chunk.
std::string SceneFileBytes(const SceneDocument& document);
std::string ChunkBytes(const SceneDocument& document, Category category, size_t index);

void WriteFile(const QString& path, const std::string& bytes);
std::string ReadFile(const QString& path);

// What the list shows for a category of `document`, in order.
QStringList ExpectedNames(const SceneDocument& document, Category category);
// The texts of the list's items.
QStringList ListTexts(const QListWidget& list);

// Clicks a category button inside its round indicator, as a user would.
void ClickIndicator(QRadioButton* button);

}  // namespace velmoran::apptest
