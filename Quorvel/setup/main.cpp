// quorvel-setup: run as root by pkexec with one of three fixed verbs and no path; see SetupTool.h.
#include "Quorvel/setup/SetupTool.h"

#include <QCoreApplication>
#include <cstdlib>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments();
    arguments.removeFirst();
    return int(quorvel::SetupTool::run(arguments, std::getenv("PKEXEC_UID") != nullptr));
}
