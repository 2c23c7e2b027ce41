#pragma once
// Every file dialog, message box and web link of the desktop program goes
// through Dialogs, which each face implements with its toolkit's own boxes
// and which tests answer. Texts and paths are bytes, as the core keeps them.

#include <string>
#include <vector>

namespace ravelbox::app {

// One file dialog of the main window.
struct FileDialog {
    enum class Mode { OpenFiles, OpenFile, Save, Folder };
    std::string name;           // the widget's: odAdd, odOpen, sdSave, sdResource, sdMap, odAddFolder
    std::string id;             // what it chooses, for the folder it remembers: "add-files", "script"
    std::string filter;         // "Description|pattern|Description|pattern"
    std::string defaultSuffix;  // added to a name typed without one
    Mode mode = Mode::OpenFile;
    bool confirmOverwrite = false;
    std::string title;  // what the dialog is for, in its title bar
    // It chooses one of the project's own files (the resource, the script,
    // the project file): it opens where that file is, else in the project's
    // folder, before the folder it was last used in.
    bool startsInProject = false;
};

// The answer to a question; Escape and closing the box are Cancel, or No
// where the box has no Cancel.
enum class Answer { Yes, No, Cancel };

// How a question is asked: whether it has Cancel besides Yes and No, and
// the button that Enter presses.
struct QuestionStyle {
    bool withCancel = true;
    Answer byDefault = Answer::Yes;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // The chosen files, in the order the dialog lists them; empty when
    // cancelled. The dialog opens in folder, or where the face likes when
    // folder is empty, with name (if any) filled in as the file's name.
    virtual std::vector<std::string> chooseFiles(const FileDialog& dialog, const std::string& folder,
                                                 const std::string& name) = 0;
    // One "Warning" box with one OK button showing every line, in order.
    // A single line is the whole message; many lines may go into a
    // scrolling part of the box.
    virtual void warning(const std::vector<std::string>& lines) = 0;
    // The "Confirm" box: "&Yes", "&No" and, as style says, "Cancel"; the
    // style's button is the default.
    virtual Answer confirm(const std::string& question, const QuestionStyle& style) = 0;
    // Yes, No and Cancel, Yes the default.
    Answer confirm(const std::string& question) { return confirm(question, {}); }
    // The error box, titled with the program's name; detail is the system's
    // explanation, if any.
    virtual void error(const std::string& text, const std::string& detail) = 0;
    // Asks the desktop to open a web address with the user's default
    // handler. False when nothing could be asked to open it.
    virtual bool openUrl(const std::string& url) = 0;
    // Shows a file's folder in the system's file manager, with the file
    // selected where the file manager can. False when it could not.
    virtual bool showInFolder(const std::string& file) = 0;
};

}  // namespace ravelbox::app
