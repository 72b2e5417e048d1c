// SPDX-License-Identifier: GPL-3.0-or-later
// A Qt window with a line edit and a text edit for the hot-key end-to-end test: another
// program whose focused text Zelvano converts over the accessibility bus. Each change of
// either text rewrites the file named by the first argument with both texts as JSON.
#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc < 2)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Text target"));
    auto* line = new QLineEdit(&window);
    line->setAccessibleName(QStringLiteral("Line"));
    auto* text = new QPlainTextEdit(&window);
    text->setAccessibleName(QStringLiteral("Text"));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(line);
    layout->addWidget(text);
    const auto write = [&] {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return;
        const QJsonObject texts{{QStringLiteral("line"), line->text()}, {QStringLiteral("text"), text->toPlainText()}};
        file.write(QJsonDocument(texts).toJson(QJsonDocument::Compact));
        file.commit();
    };
    QObject::connect(line, &QLineEdit::textChanged, write);
    QObject::connect(text, &QPlainTextEdit::textChanged, write);
    write();
    window.resize(400, 300);
    window.show();
    return QApplication::exec();
}
