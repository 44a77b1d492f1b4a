// Every text a user reads in the forms comes from the language table: with a
// table whose every entry is "#<index>", no form shows a word of its own.
// Data (the product's code, names and numbers the user or the project gave)
// is not a text of the forms and is left out.

#include "gui/shell/TFVelmoranFirmWare.h"
#include "gui_test_support.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QTabBar>
#include <QtTest>

using namespace velmoran;
using namespace velmoran::gui;

class FormTextsTest : public QObject {
    Q_OBJECT

    // A text with a word in it must hold a table entry.
    static bool fromTable(const QString &text) {
        static const QRegularExpression word("[A-Za-z]{2,}");
        return text.contains('#') || !text.contains(word);
    }

    static QString where(const QWidget *w) {
        QStringList path;
        for (const QObject *o = w; o; o = o->parent())
            path.prepend(o->objectName().isEmpty() ? o->metaObject()->className() : o->objectName());
        return path.join('/');
    }

private slots:
    void everyVisibleTextComesFromTheLanguageTable() {
        test::TempProject app(23);
        TFVelmoranFirmWare w(*app.ctx);
        // After the window has read its language, as a language change would.
        for (int i = 0; i < shell::LanguageTable::kSize; ++i)
            app.ctx->lang.set(i, "#" + std::to_string(i));
        app.ctx->changeLanguage();
        w.createDialogs();

        QStringList untranslated;
        auto check = [&](const QWidget *widget, const QString &text) {
            if (!fromTable(text) && !widget->property("dataText").toBool())
                untranslated << where(widget) + ": \"" + text + "\"";
        };
        QList<QWidget *> all = w.findChildren<QWidget *>();
        all.prepend(&w);
        for (QWidget *widget : all) {
            if (widget->isWindow())
                check(widget, widget->windowTitle());
            check(widget, widget->toolTip());
            if (auto *label = qobject_cast<QLabel *>(widget))
                check(label, label->text());
            else if (auto *button = qobject_cast<QAbstractButton *>(widget))
                check(button, button->text());
            else if (auto *group = qobject_cast<QGroupBox *>(widget))
                check(group, group->title());
            else if (auto *tabs = qobject_cast<QTabBar *>(widget))
                for (int t = 0; t < tabs->count(); ++t)
                    check(tabs, tabs->tabText(t));
        }
        untranslated.removeDuplicates();
        for (const QString &u : untranslated)
            qWarning("%s", qPrintable(u));
        QVERIFY2(untranslated.isEmpty(), "texts not taken from the language table (listed above)");
    }
};

QTEST_MAIN(FormTextsTest)
#include "form_texts_test.moc"
