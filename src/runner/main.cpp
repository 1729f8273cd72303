#include "app_main.h"

#include <QGuiApplication>

int main(int argc, char **argv) {
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Quorvalin"));
    QGuiApplication::setOrganizationName(QStringLiteral("Quorvalin"));
    vintorra::AppHost host;
    return vintorra::appMain(argc, argv, host);
}
