#pragma once

#include <QByteArray>
#include <QGuiApplication>

namespace talvorn::fuzz {

// The application of a fuzz program that draws text or decodes pictures through Qt Gui: made at the
// first input on the offscreen platform and never destroyed. As a function's static it would be
// destroyed at exit after the globals Qt Gui makes on first use (the per-thread FreeType library and
// faces, the font cache), since those are made later; its teardown then finds their per-thread data with
// no destructor left to run, and LeakSanitizer reports all of it at exit. Alive to the end, it keeps
// that data reachable, as it is for the whole run of any Qt program.
inline void startGuiApplication(const char* program) {
    static int argc = 1;
    static QByteArray name(program);
    static char* argv[] = {name.data(), nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication* const application = new QGuiApplication(argc, argv);
    (void)application;
}

} // namespace talvorn::fuzz
