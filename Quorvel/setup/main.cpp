// quorvel-setup: run as root by pkexec with one of the fixed verbs; see SetupTool.h.
#include "Quorvel/setup/SetupTool.h"

#include <QCoreApplication>
#include <cstdlib>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments();
    arguments.removeFirst();
    return int(quorvel::SetupTool::run(arguments, std::getenv("PKEXEC_UID") != nullptr));
}
