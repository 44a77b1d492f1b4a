#pragma once
// Every message box, confirmation and file/folder dialog goes through this
// interface, so forms can be driven by tests. The program uses a Qt
// implementation; tests use ScriptedPrompts.

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace velmoran {

/// Front-end-neutral prompts. Called on the user-interface thread only.
class Prompts {
public:
    enum class Icon { Information, Warning, Error, Question };
    enum class Answer { Yes, No, Cancel };

    virtual ~Prompts() = default;
    /// A box with one OK button.
    virtual void message(Icon icon, const std::string &text) = 0;
    /// Yes/No question; true on Yes.
    virtual bool confirm(const std::string &text, Icon icon = Icon::Question) = 0;
    /// Yes/No/Cancel question.
    virtual Answer askYesNoCancel(const std::string &text, Icon icon = Icon::Question) = 0;
    /// File to open; nullopt when cancelled. filter uses "Name (*.ext)" entries separated by ";;".
    virtual std::optional<std::string> openFile(const std::string &caption, const std::string &dir,
                                                const std::string &filter) = 0;
    /// File to save; nullopt when cancelled.
    virtual std::optional<std::string> saveFile(const std::string &caption, const std::string &dir,
                                                const std::string &filter) = 0;
    /// Folder; nullopt when cancelled.
    virtual std::optional<std::string> pickFolder(const std::string &caption, const std::string &dir) = 0;

    void error(const std::string &text) { message(Icon::Error, text); }
    void info(const std::string &text) { message(Icon::Information, text); }
};

/// Prompts for tests: answers come from queues, every prompt is recorded.
/// An empty answer queue answers No / Cancel / nothing.
class ScriptedPrompts : public Prompts {
public:
    struct Record {
        std::string kind; ///< "message", "confirm", "ask", "open", "save", "folder"
        Icon icon;
        std::string text;
    };

    std::deque<Answer> answers;
    std::deque<std::optional<std::string>> paths;
    std::vector<Record> records;

    void message(Icon icon, const std::string &text) override { records.push_back({"message", icon, text}); }
    bool confirm(const std::string &text, Icon icon) override {
        records.push_back({"confirm", icon, text});
        return next() == Answer::Yes;
    }
    Answer askYesNoCancel(const std::string &text, Icon icon) override {
        records.push_back({"ask", icon, text});
        return next();
    }
    std::optional<std::string> openFile(const std::string &caption, const std::string &,
                                        const std::string &) override {
        return nextPath("open", caption);
    }
    std::optional<std::string> saveFile(const std::string &caption, const std::string &,
                                        const std::string &) override {
        return nextPath("save", caption);
    }
    std::optional<std::string> pickFolder(const std::string &caption, const std::string &) override {
        return nextPath("folder", caption);
    }

    /// Texts of all recorded prompts, in order.
    std::vector<std::string> texts() const {
        std::vector<std::string> t;
        for (const auto &r : records)
            t.push_back(r.text);
        return t;
    }
    std::string lastText() const { return records.empty() ? std::string() : records.back().text; }

private:
    Answer next() {
        if (answers.empty())
            return Answer::No;
        Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    std::optional<std::string> nextPath(const char *kind, const std::string &caption) {
        records.push_back({kind, Icon::Question, caption});
        if (paths.empty())
            return std::nullopt;
        auto p = paths.front();
        paths.pop_front();
        return p;
    }
};

} // namespace velmoran
