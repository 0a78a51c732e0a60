// Says where a program running from the folder given would find the parts of
// its install, by the rules the program itself uses: one "name: value" a line.
#include "platform/linux/InstallPlaces.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tw_install_probe PROGRAM-FOLDER\n");
        return 2;
    }
    const tw::InstallPlaces p = tw::FindInstallPlaces(QString::fromLocal8Bit(argv[1]));
    std::printf("installed: %d\nprefix: %s\nlauncher: %s\nmodules: %s\nshared: %s\n",
                p.installed ? 1 : 0, qPrintable(p.prefix), qPrintable(p.launcherFolder),
                qPrintable(p.moduleFolder), qPrintable(p.sharedDataFolder));
    return 0;
}
