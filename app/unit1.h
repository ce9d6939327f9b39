#pragma once

// The editor's one window, `TForm1`, and the plain routines of its unit that reach it through
// the program-wide `Form1`: DisableControls, EnableControls and ShowObjects.
//
// Every handler is an error boundary: an exception that ends it is shown in the error box
// titled "Velmoran" and goes no further, so none crosses Qt's event loop. Nothing is rolled
// back: a panel that was shown stays shown and disabled controls stay disabled.

#include <QMainWindow>
#include <QString>

#include <exception>
#include <memory>

#include "app/dialogs.h"
#include "platform/env.h"
#include "scene/records.h"
#include "scene/scene.h"

class QAction;
class QFont;
class QButtonGroup;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;

namespace velmoran {

class TForm1 : public QMainWindow {
    Q_OBJECT

  public:
    // `dialogs` answers the file dialogs and shows the error box; `env` is the file layer.
    // Both must outlive the window.
    explicit TForm1(Dialogs* dialogs, Env* env = Env::Default(), QWidget* parent = nullptr);
    ~TForm1() override;

    // Components, in the order of the window's layout.
    QListWidget* ListBox1;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QRadioButton* RadioButton3;
    QMenuBar* MainMenu1;
    QMenu* N1;
    QRadioButton* RadioButton4;
    QStatusBar* StatusBar;
    QMenu* N2;
    QAction* scene2bin1;
    QAction* N3;
    QAction* dnc1;
    QMenu* N4;
    QFrame* loadpanel;
    QLabel* Label1;
    QProgressBar* ProgressBar;
    FileDialog* opendnc;
    QLineEdit* find;
    QAction* dnc2;
    FileDialog* SaveDialog1;
    QAction* N5;
    QAction* N6;
    FileDialog* sceneopen;
    QLabel* Label2;
    QFrame* Panel2;
    QAction* N7;
    QLineEdit* Edit1;
    QLabel* Label5;
    QPushButton* Button3;
    QFrame* Panel1;
    QLabel* Label3;
    QLabel* Label4;
    QLineEdit* renpref;
    QLineEdit* renpostf;
    QPushButton* Button1;
    QPushButton* Button2;

    // Handlers. None looks at its sender.
    void RadioButton1Click(QObject* Sender);
    void RadioButton2Click(QObject* Sender);
    void RadioButton3Click(QObject* Sender);
    void RadioButton4Click(QObject* Sender);
    void scene2bin1Click(QObject* Sender);
    void N3Click(QObject* Sender);
    void findChange(QObject* Sender);
    void dnc1Click(QObject* Sender);
    void dnc2Click(QObject* Sender);
    void N6Click(QObject* Sender);
    void Button1Click(QObject* Sender);
    void Button2Click(QObject* Sender);
    void FormCreate(QObject* Sender);
    void N7Click(QObject* Sender);
    void Button3Click(QObject* Sender);

    // Opens the scene at `path` as if it had been chosen in `sceneopen` (a path given on the
    // command line). A relative path is taken from the current folder.
    void OpenAtStart(const QString& path);

    // The open scene and its document.
    Scene& scene() { return *scene_; }
    // The text of the status bar's one panel.
    QString statusText() const;
    void setStatusText(const QString& text);
    // The decimal separator that the draw-distance panel uses.
    char decimalSeparator() const { return decimalSeparator_; }

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void CreateComponents();
    // Runs a handler's body and shows what ends it in the error box. A handler that runs
    // inside another one (a category button checked by a command) hands its error to the
    // outer one instead, which ends right after the check.
    template <typename Body>
    void Handle(Body&& body);
    // Checks `button` as a command does; its handler runs when it was unchecked, and an
    // error of that handler ends the command.
    void CheckCategory(QRadioButton* button);
    // The open command once a file name has been chosen: progress panel, reading, list.
    void OpenScene(const QString& path);
    void ReadDecimalSeparator();

    Dialogs* dialogs_;
    Env* env_;
    std::unique_ptr<Scene> scene_;
    QButtonGroup* categories_ = nullptr;
    QLabel* statusPanel_ = nullptr;
    char decimalSeparator_ = '.';
    bool handling_ = false;
    std::exception_ptr pending_;
};

// The one window; set before its creation handler runs.
extern TForm1* Form1;

// Switch off (and on) `find`, `ListBox1` and the four category buttons, in that order, and
// nothing else.
void DisableControls();
void EnableControls();

// Refills the list with the object names and sets the count text; changes no category
// button.
void ShowObjects();

// The category whose button is `index` (0 to 3) in the order of the buttons.
Category CategoryOfButton(int index);

// A stored name as the list shows it: the bytes before the first NUL, in the name code page.
QString NameToText(const Bytes& name);

// Whether every character of `font` takes the same width (Latin and Cyrillic alike).
bool IsMonospace(const QFont& font);

// A path as the file layer takes it.
std::string ToFilePath(const QString& path);

}  // namespace velmoran
