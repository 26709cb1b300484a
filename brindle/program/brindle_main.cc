// The brindle executable.

#include "brindle/shell/app_main.h"

int main(int argc, char** argv) { return RunProgram(argc, argv, nullptr); }
