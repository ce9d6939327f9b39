#pragma once

// Random editing sessions: a stream of bytes is read as a user's events (clicks on every
// control and menu item, typed texts, selections, keys, answers to the file dialogs and the
// questions, including cancels and files that do not exist, compares with other scenes,
// deleting records, importing them from another scene through its dialog, applying another
// scene's changes to its original through the apply-mod dialog (each conflict on either side,
// or cancelled), exporting them into a
// folder (with faults of the file layer half-way), another program changing the scene on disk
// or holding its lock during a save, faults of the file layer during saves, and faults armed
// for whatever comes next: locks, the backup copies of a save in place, opens and reads), the
// record view of the row with the caret or the first selected one, and what the window does
// around the editor: keeping the recent scenes and the name code page in a settings store that
// fails or is damaged now and then, starting again from it, opening a recent scene or one
// named at the start, reading its command line (a scene, an exchange file to import into a
// scene asked for, options right and wrong), placing its frame on a screen, a new decimal
// separator. They drive
// an editor over the fake window with its files in memory; after every event the session
// checks:
//   - the list shows the checked category's names;
//   - undoing the whole history on a copy gives the bytes of the scene as it was opened;
//   - "*" is in the title whenever the document differs from what was last saved or opened,
//     and without it the document is exactly that;
//   - the list controls are on exactly when no panel waits (once a command has switched them
//     on at all), and the loading panel is gone;
//   - the focus is on a control that can take it whenever one can;
//   - a command that ended in an error box left the document and the history as they were;
//   - the status bar shows the editor's status;
//   - the recent scenes are at most eight, each file once, with captions that tell them
//     apart, and a list the store kept whole comes back from it as it was;
//   - a code page's folding table folds each letter once and for all; a window frame lies on
//     the screen, moved only when it had to be;
//   - a compare with another scene changes no scene and selects exactly the records of the
//     category shown that the other does not hold byte for byte;
//   - the record view opens exactly when there is a record to show, with a title, its
//     properties and a row for each 16 bytes of the record's chunk;
//   - a usage error of the command line ends with the usage;
//   - an apply-mod that was cancelled or whose sources were not read changes nothing;
//   - the scene's recovery journal (kept with the files in memory), replayed by another
//     document as after a crash, gives the scene the window has, modified or not alike.
// The tests run seeded sessions; a fuzz target decodes its input into one.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace velmoran::testing {

class RandomSession {
  public:
    RandomSession();
    ~RandomSession();
    RandomSession(const RandomSession&) = delete;
    RandomSession& operator=(const RandomSession&) = delete;

    // Plays the events that `input` spells, checking after each one. Returns what broke
    // first, with the events that led to it, or an empty string.
    std::string Run(std::string_view input);

    // The number of events played so far.
    int events() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace velmoran::testing
