/*
 * Passes the command line to HostMain and returns its exit code.
 */
#include "server/host_main.h"

int main(int argc, char** argv) { return orva::HostMain(argc, argv); }
