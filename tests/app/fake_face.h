#pragma once
// A face for the application layer that a test drives: each file dialog
// takes the next queued answer (none queued: cancelled), each question the
// next queued answer (none: Cancel); every box, and what the view was told,
// is recorded in order.

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/application.h"

namespace ravelbox::test {

using Lines = std::vector<std::string>;

struct FakeDialogs : app::Dialogs {
    std::vector<Lines> fileAnswers;
    std::vector<app::Answer> confirmAnswers;
    bool urlsOpen = true;
    Lines shown;  // every box in order: the file dialog's name, "Confirm", "Warning", "Error"
    std::vector<Lines> warnings;
    Lines questions;  // each confirm's text
    Lines errors;
    Lines details;  // the system's reason shown with each error
    Lines urls;
    Lines filesShown;  // by showInFolder
    std::vector<app::FileDialog> fileDialogs;
    Lines folders;                           // where each file dialog opened
    Lines names;                             // the name each file dialog offered
    std::vector<app::QuestionStyle> styles;  // each confirm's buttons and default

    Lines chooseFiles(const app::FileDialog& dialog, const std::string& folder, const std::string& name) override {
        shown.push_back(dialog.name);
        fileDialogs.push_back(dialog);
        folders.push_back(folder);
        names.push_back(name);
        if (fileAnswers.empty()) return {};
        Lines answer = fileAnswers.front();
        fileAnswers.erase(fileAnswers.begin());
        return answer;
    }
    void warning(const Lines& lines) override {
        shown.push_back("Warning");
        warnings.push_back(lines);
    }
    using app::Dialogs::confirm;
    app::Answer confirm(const std::string& question, const app::QuestionStyle& style) override {
        shown.push_back("Confirm");
        questions.push_back(question);
        styles.push_back(style);
        if (confirmAnswers.empty()) return style.withCancel ? app::Answer::Cancel : app::Answer::No;
        const app::Answer answer = confirmAnswers.front();
        confirmAnswers.erase(confirmAnswers.begin());
        return answer;
    }
    void error(const std::string& text, const std::string& detail) override {
        shown.push_back("Error");
        errors.push_back(text);
        details.push_back(detail);
    }
    bool openUrl(const std::string& url) override {
        urls.push_back(url);
        return urlsOpen;
    }
    bool showInFolder(const std::string& file) override {
        filesShown.push_back(file);
        return urlsOpen;
    }
};

struct FakeSettings : app::Settings {
    std::map<std::string, std::string> values;
    std::string value(const std::string& key) const override {
        const auto found = values.find(key);
        return found == values.end() ? std::string() : found->second;
    }
    void setValue(const std::string& key, const std::string& value) override { values[key] = value; }
    void remove(const std::string& key) override { values.erase(key); }
};

// Checks the begin/end contract as an item view relies on it: at begin the
// project still has its old rows, at end the new ones.
struct FakeView : app::MainView {
    const app::Application* app = nullptr;
    std::string title;
    std::vector<std::size_t> selection;
    int recentChanged = 0;
    bool checkAsked = false;
    app::CompileState state = app::CompileState::Idle;
    int aboutShown = 0;
    int closeAsked = 0;
    bool unsaved = false;  // as the title shows it
    Lines scriptBlocks;    // shown by Script Block
    Lines copied;          // put on the clipboard
    // A path field being edited: its text, taken before the next command as
    // the face's field would give it, and cleared when the fields are shown anew.
    std::optional<app::EditedField> edited;

    void beginResetEntries() override { open("reset", rows()); }
    void endResetEntries() override { close("reset", 0); }
    void beginInsertEntries(std::size_t first, std::size_t count) override {
        if (first != rows()) throw std::logic_error("rows inserted away from the end");
        open("insert", rows() + count);
    }
    void endInsertEntries() override { close("insert", expected_); }
    void beginRemoveEntry(std::size_t row) override {
        if (row >= rows()) throw std::logic_error("no such row to remove");
        open("remove", rows() - 1);
    }
    void endRemoveEntry() override { close("remove", expected_); }
    void entriesChanged(std::size_t first, std::size_t last) override {
        if (pending_ || first > last || last >= rows()) throw std::logic_error("rows changed out of range");
    }
    void selectionChanged(const std::vector<std::size_t>& rows) override { selection = rows; }
    void commandsChanged() override {}
    void recentProjectsChanged() override { ++recentChanged; }
    void statusChanged() override {}
    void checkPending() override { checkAsked = true; }
    void fieldsChanged() override { edited.reset(); }
    std::optional<app::EditedField> editedField() const override { return edited; }
    void titleChanged(const std::string& text) override {
        title = text;
        unsaved = app->unsaved();
    }
    void compileStateChanged(app::CompileState s) override { state = s; }
    void showAbout() override { ++aboutShown; }
    void closeWindow() override { ++closeAsked; }
    void showScriptBlock(const std::string& text) override { scriptBlocks.push_back(text); }
    void copyText(const std::string& text) override { copied.push_back(text); }

private:
    std::size_t rows() const { return app->project().entries().size(); }
    void open(const char* what, std::size_t expected) {
        if (pending_) throw std::logic_error("begin inside another change");
        pending_ = what;
        expected_ = expected;
    }
    void close(const char* what, std::size_t expected) {
        if (!pending_ || std::string(pending_) != what) throw std::logic_error("end without its begin");
        if (std::string(what) != "reset" && rows() != expected) throw std::logic_error("row count differs");
        pending_ = nullptr;
    }
    const char* pending_ = nullptr;
    std::size_t expected_ = 0;
};

// The progress window: keeps the log; onStep runs inside the run after each
// step, as events a face processes while the run goes on.
struct FakeProgress : CompileLog {
    std::string text;
    bool shown = false;
    bool okEnabled = false;
    std::function<void()> onStep;

    RunKind kind = RunKind::Compile;

    void runStarted(RunKind k) override {
        kind = k;
        shown = true;
        okEnabled = false;
        text.clear();
    }
    void append(const std::string& t) override { text += t; }
    void stepLogged() override {
        if (onStep) std::exchange(onStep, nullptr)();
    }
    void runFinished(RunEnd) override { okEnabled = true; }
};

// The whole fake face with an application on it.
struct FakeFace {
    FakeDialogs dialogs;
    FakeSettings settings;
    FakeView view;
    FakeProgress progress;
    // Where the program runs from, for finding its guide.
    std::string programFolder;
    app::Application app{dialogs, settings, view, progress, [this] { return programFolder; }};
    FakeFace() { view.app = &app; }
    // Runs a pending check of the resource to its end, as an idle window would.
    void finishCheck() {
        view.checkAsked = false;
        while (app.continueCheck()) {}
    }
};

}  // namespace ravelbox::test
