// The program's entry: no command line is read.
#include "frame/startup.h"

int main() { return WinMain(nullptr, nullptr, nullptr, 1); }
