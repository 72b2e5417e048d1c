// SPDX-License-Identifier: GPL-3.0-or-later
#include "start_up.h"

#include <exception>

int main(int argc, char** argv) {
    try {
        return zelvano::app::RunDesktop(argc, argv);
    } catch (...) {
        return -1;
    }
}
