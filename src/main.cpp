/*
 * Hands the command line to lib::run and exits with its status.
 */
#include "app/lib/lib.h"

int main(int argc, char** argv) { return lib::run(argc, argv); }
