#pragma once
// The test double of the prompts: answers come from queues, every prompt is
// recorded. Used by the core, form and benchmark programs; never by the product.

#include "core/common/prompts.hpp"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace velmoran {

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
    std::optional<std::string> pickFolder(const std::string &caption, const std::string &dir) override {
        lastFolderStart = dir;
        return nextPath("folder", caption);
    }
    /// Where the last folder picker started.
    std::string lastFolderStart;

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
