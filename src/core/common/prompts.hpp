#pragma once
// Every message box, confirmation and file/folder dialog goes through this
// interface, so forms can be driven by tests. The program uses a Qt
// implementation; tests use ScriptedPrompts (tests/support).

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
    /// Yes/No question whose default answer (Enter) is No: for a step that loses work.
    virtual bool confirmDefaultNo(const std::string &text, Icon icon = Icon::Question) {
        return confirm(text, icon);
    }
    /// Yes/No question over a list the user should read first (an import's changes); true on Yes.
    virtual bool confirmList(const std::string &text, const std::vector<std::string> &items) {
        std::string all = text;
        for (const std::string &item : items)
            all += "\n" + item;
        return confirm(all);
    }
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

} // namespace velmoran
