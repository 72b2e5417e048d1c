// SPDX-License-Identifier: GPL-3.0-or-later
// A Qt line edit for the input method's end-to-end test: on Return it prints its text to
// standard output and ends, as zenity --entry does. With --password it hides its text.
#include <QApplication>
#include <QLineEdit>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QLineEdit edit;
    edit.setWindowTitle(QStringLiteral("Qt target"));
    if (argc > 1 && std::strcmp(argv[1], "--password") == 0)
        edit.setEchoMode(QLineEdit::Password);
    QObject::connect(&edit, &QLineEdit::returnPressed, [&edit] {
        std::fputs(edit.text().toUtf8().constData(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        QApplication::quit();
    });
    edit.resize(400, 40);
    edit.show();
    return QApplication::exec();
}
