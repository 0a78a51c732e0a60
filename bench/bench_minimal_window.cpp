// The baseline: a Qt window of the same size with one label, shown.
#include <QApplication>
#include <QLabel>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QLabel w(QStringLiteral("Hello"));
    w.resize(792, 546);
    w.show();
    QTimer::singleShot(0, [] { QApplication::quit(); });
    return QApplication::exec();
}
