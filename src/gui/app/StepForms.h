#pragma once
// The forms behind the main window's steps. Each subsystem registers its
// editors (by the document they own) and its step actions (exports); the main
// window creates them once, in registration order, and opens what a step's
// capability row names. User-interface thread only.

#include "core/shell/capabilities.hpp"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <map>
#include <vector>

namespace velmoran::gui {

struct AppContext;
class StepForms;

/// Creates one form; may look up forms created before it (forms.find<T>()).
using FormFactory = std::function<QDialog *(AppContext &ctx, StepForms &forms, QWidget *parent)>;
/// Runs a step that is not a plain modal editor.
using StepRunner = std::function<void(AppContext &ctx, StepForms &forms)>;

class StepForms {
public:
    /// A form that others use (the template dialog); created in order.
    void addShared(FormFactory make);
    /// The editor the document's step opens modally.
    void addEditor(shell::Document document, FormFactory make);
    /// What a non-editor step does.
    void addAction(shell::StepAction action, StepRunner run);
    /// Work a subsystem starts when the main window is first shown (the catalog loader).
    void addStartup(StepRunner run);

    /// The main window's busy indicator, lent to the startup work.
    struct Indicator {
        std::function<void()> show;
        std::function<void()> hide;
        /// The indicator's text while the work runs (how far it is).
        std::function<void(const QString &text)> progress;
    };
    void setIndicator(Indicator indicator) { m_indicator = std::move(indicator); }
    const Indicator &indicator() const { return m_indicator; }
    /// Runs the startup work, once; false when there is none (or the forms were not created).
    bool runStartup();
    /// The parent of the forms (the main window).
    QWidget *parentWidget() const { return m_parent; }

    /// Creates every registered form once, in registration order.
    void createAll(AppContext &ctx, QWidget *parent);

    /// The created form of a type; nullptr when none.
    template <class T> T *find() const {
        for (const auto &f : m_created)
            if (auto *t = qobject_cast<T *>(f.data()))
                return t;
        return nullptr;
    }
    /// The document's editor; nullptr when none is registered (or not yet created).
    QDialog *editor(shell::Document document) const;

    /// Shows the document's editor modally; false when there is none.
    bool openEditor(shell::Document document);
    /// Runs the action's step; false when no subsystem registered it.
    bool run(shell::StepAction action);

private:
    struct Entry {
        std::optional<shell::Document> document;
        FormFactory make;
    };
    AppContext *m_ctx = nullptr;
    std::vector<Entry> m_entries;
    std::vector<QPointer<QDialog>> m_created;
    std::map<shell::Document, QPointer<QDialog>> m_editors;
    std::map<shell::StepAction, StepRunner> m_actions;
    std::vector<StepRunner> m_startup;
    bool m_started = false;
    Indicator m_indicator;
    QWidget *m_parent = nullptr;
};

/// Every subsystem's registrations, in the program's creation order.
void registerStepForms(StepForms &forms);

} // namespace velmoran::gui
