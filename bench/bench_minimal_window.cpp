// The baseline: a Qt window of the same size with one label, shown.
#include <QApplication>
#include <QLabel>
#include <QTimer>

#include "QuitOnFirstPaint.h"

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QLabel w(QStringLiteral("Hello"));
    QuitOnFirstPaint quit(&w);
    w.resize(792, 546);
    w.show();
    return QApplication::exec();
}
