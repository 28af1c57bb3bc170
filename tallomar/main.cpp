#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("tallomar");
    QApplication::setQuitOnLastWindowClosed(false);
    return QApplication::exec();
}
